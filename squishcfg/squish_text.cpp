#include "squishcfg/squish_text.h"

#include <algorithm>
#include <array>
#include <bit>

#include "base/byte_bits.h"
#include "base/decimal.h"

namespace tolvane::squishcfg {
namespace {

constexpr std::string_view kKeywords[] = {
    "Address",
    "AddMode",
    "AddToSeen",
    "App",
    "Application",
    "ArcmailAttach",
    "AreasBBS",
    "BadArea",
    "BatchUnarc",
    "BinkPoint",
    "Buffers",
    "BusyFlags",
    "CheckZones",
    "Compress",
    "DefaultPacker",
    "DupeArea",
    "DupeCheck",
    "DupeLongHeader",
    "Duplicates",
    "EchoArea",
    "Feature",
    "ForwardFrom",
    "ForwardTo",
    "GateRoute",
    "Include",
    "KillBlank",
    "KillDupes",
    "KillInTransit",
    "KillInTransitFile",
    "LinkMsgid",
    "LocalArea",
    "LogFile",
    "LogLevel",
    "MaxArchive",
    "MaxAttach",
    "MaxMsgs",
    "MaxPkt",
    "NetArea",
    "NetFile",
    "NoSoundex",
    "NoStomp",
    "Nuke",
    "OldArcmailExts",
    "Origin",
    "OutBound",
    "Pack",
    "Password",
    "PointNet",
    "QuietArc",
    "Remap",
    "Routing",
    "SaveControlInfo",
    "Secure",
    "Statistics",
    "StripAttributes",
    "Swap",
    "TinySeenbys",
    "TossBadMsgs",
    "Track",
    "ZoneGate",
};

// The keyword that loads a feature library: a DLL on OS/2, a shared library
// on the Unix port.
constexpr std::string_view kFeature32 = "Feature32";

// What a byte is to a statement: a blank, tab, newline or backspace between
// words, or a NUL or ";", where its text ends.
constexpr std::uint8_t kSeparator = 1;
constexpr std::uint8_t kCut = 2;
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : {' ', '\t', '\n', '\b'}) {
    kinds[static_cast<unsigned char>(c)] = kSeparator;
  }
  kinds['\0'] = kCut;
  kinds[';'] = kCut;
  return kinds;
}();

std::uint8_t kindOf(char c) {
  return kByteKinds[static_cast<unsigned char>(c)];
}

bool endsWord(char c) {
  return kindOf(c) != 0;
}

// The first byte from `at` on that ends a word, or `end`: sixteen bytes at
// a time while that many are left (the paths of a hub's OutBound lines run
// to 200 bytes), where each byte of 0x20 or below or ";" is looked at in
// turn, then one at a time.
const char* wordEnd(const char* at, const char* end) {
  for (; end - at >= 16; at += 16) {
    const words::Bytes16 b = words::load16(reinterpret_cast<const std::uint8_t*>(at));
    for (std::uint32_t maybe =
             words::byteBits16(reinterpret_cast<words::Bytes16>((b <= 0x20) | (b == ';')));
         maybe != 0; maybe &= maybe - 1) {
      const char* const found = at + std::countr_zero(maybe);
      if (endsWord(*found)) {
        return found;
      }
    }
  }
  while (at != end && !endsWord(*at)) {
    ++at;
  }
  return at;
}

bool separates(char c, Port port) {
  return c == '/' || (port == Port::Dos && c == '\\');
}

// One past the last separator of `path`, or 0 when it holds none: sixteen,
// then eight bytes at a time from its end (a path's last name is short, the
// folders before it long), each byte tested on its own, then the first few
// bytes one at a time.
std::size_t pastLastSeparator(std::string_view path, Port port) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  // The high bit of each byte of `word` that is `c`, and no other bit.
  const auto bytesOf = [](std::uint64_t word, char c) {
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & kLow7) + kLow7) | x | kLow7);
  };
  std::size_t at = path.size();
  // Sixteen bytes at a time while that many are left.
  const std::uint8_t other = port == Port::Dos ? '\\' : '/';
  for (; at >= 16; at -= 16) {
    const words::Bytes16 b =
        words::load16(reinterpret_cast<const std::uint8_t*>(path.data()) + at - 16);
    const std::uint32_t found =
        words::byteBits16(reinterpret_cast<words::Bytes16>((b == '/') | (b == other)));
    if (found != 0) {
      return at - 16 + static_cast<std::size_t>(31 - std::countl_zero(found)) + 1;
    }
  }
  for (; at >= 8; at -= 8) {
    std::uint64_t word;
    std::memcpy(&word, path.data() + at - 8, sizeof word);
    const std::uint64_t found = bytesOf(word, '/') | (port == Port::Dos ? bytesOf(word, '\\') : 0);
    if (found != 0) {
      // The last of them in memory order.
      const int last = std::endian::native == std::endian::little
                           ? (63 - std::countl_zero(found)) / 8
                           : 7 - std::countr_zero(found) / 8;
      return at - 8 + static_cast<std::size_t>(last) + 1;
    }
  }
  while (at > 0 && !separates(path[at - 1], port)) {
    --at;
  }
  return at;
}

// "/", "\", or a drive ("C:", "C:\").
bool isRoot(std::string_view folder) {
  return folder == "/" || folder == "\\" || (folder.size() == 2 && folder[1] == ':') ||
         (folder.size() == 3 && folder[1] == ':' && (folder[2] == '\\' || folder[2] == '/'));
}

}  // namespace

std::size_t textEnd(std::string_view bytes, Port port) {
  // An empty view may hold no pointer, which memchr must not take.
  if (port == Port::Unix || bytes.empty()) {
    return bytes.size();
  }
  const void* const z = std::memchr(bytes.data(), kCtrlZ, bytes.size());
  return z == nullptr ? bytes.size()
                      : static_cast<std::size_t>(static_cast<const char*>(z) - bytes.data());
}

Cut cutOf(std::string_view text) {
  Cut cut;
  cut.nul = text.find('\0');
  const std::string_view beforeNul = text.substr(0, cut.nul);
  cut.semicolon = beforeNul.find(';');
  cut.kept = beforeNul.substr(0, cut.semicolon);
  return cut;
}

std::string_view Words::next() {
  while (at_ != end_ && kindOf(*at_) == kSeparator) {
    ++at_;
  }
  if (at_ == end_ || kindOf(*at_) == kCut) {
    end_ = at_;
    return {};
  }
  const char* const start = at_;
  at_ = wordEnd(at_, end_);
  const std::string_view word(start, static_cast<std::size_t>(at_ - start));
  if (at_ != end_ && kindOf(*at_) == kCut) {
    end_ = at_;
  }
  return word;
}

std::string upperCased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
  return out;
}

std::span<const std::string_view> keywords() {
  return kKeywords;
}

bool isKeyword(std::string_view word, Port port) {
  return std::any_of(std::begin(kKeywords), std::end(kKeywords),
                     [word](std::string_view k) { return sameLetters(k, word); }) ||
         (port == Port::Unix && sameLetters(word, kFeature32));
}

bool anyBuildKnows(std::string_view word) {
  return isKeyword(word, Port::Unix);
}

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

std::string_view heldPath(std::string_view path, Port port) {
  if (port == Port::Unix) {
    if (path.ends_with('\\')) {
      path.remove_suffix(1);
    }
    if (path.ends_with('/')) {
      path.remove_suffix(1);
    }
    return path;
  }
  const bool driveRoot = path.size() == 3 && path[1] == ':' && path[2] == '\\';
  if (path.ends_with('\\') && !driveRoot) {
    path.remove_suffix(1);
  }
  return path;
}

std::optional<std::string_view> namedFolder(std::string_view path, Port port) {
  // Most paths end in a name: longer than any root, they name themselves.
  if (path.size() > 3 && !separates(path.back(), port)) {
    return path;
  }
  while (path.size() > 1 && separates(path.back(), port) && !isRoot(path)) {
    path.remove_suffix(1);
  }
  if (path.empty() || isRoot(path) || path == ".") {
    return std::nullopt;
  }
  return path;
}

std::optional<std::string_view> folderAbove(std::string_view path, Port port) {
  const std::optional<std::string_view> named = namedFolder(path, port);
  const std::size_t at = named ? pastLastSeparator(*named, port) : 0;
  // Most often one separator follows a folder longer than any root.
  if (at > 4 && !separates((*named)[at - 2], port)) {
    return named->substr(0, at - 1);
  }
  return at == 0 ? std::nullopt : namedFolder(named->substr(0, at), port);
}

std::uint16_t outboundZone(std::string_view word) {
  return atoi16(word);
}

}  // namespace tolvane::squishcfg
