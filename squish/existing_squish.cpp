#include "squish/existing_squish.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "base/decimal.h"
#include "squish/text_words.h"

namespace tolvane {
namespace {

constexpr std::string_view kNodesName = "NODES.CFG";
// Squish reads its configuration 4096 bytes at a time, the LF counted.
constexpr std::size_t kChunkBytes = 4096;

// What a byte is to a statement: a blank, tab or backspace between words; a
// NUL or ";", where its text ends; or the first letter of Secure, BinkPoint,
// Include or OutBound in either case, the only keywords looked at.
constexpr std::uint8_t kSeparator = 1;
constexpr std::uint8_t kCut = 2;
constexpr std::uint8_t kKeywordLetter = 4;
constexpr std::array<std::uint8_t, 256> kByteKinds = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (const char c : {' ', '\t', '\b'}) {
    kinds[static_cast<unsigned char>(c)] = kSeparator;
  }
  kinds['\0'] = kCut;
  kinds[';'] = kCut;
  for (const char c : {'S', 'B', 'I', 'O', 's', 'b', 'i', 'o'}) {
    kinds[static_cast<unsigned char>(c)] = kKeywordLetter;
  }
  return kinds;
}();

std::uint8_t kindOf(char c) {
  return kByteKinds[static_cast<unsigned char>(c)];
}

// Whether a byte ends a word: a separator or a cut.
bool endsWord(char c) {
  return (kindOf(c) & (kSeparator | kCut)) != 0;
}

// The first byte from `at` on to `end` that ends a word, or `end`.
const char* firstWordEnd(const char* at, const char* end) {
  while (at != end && !endsWord(*at)) {
    ++at;
  }
  return at;
}

// The same, sixteen bytes at a time while that many are left (the paths of
// a hub's OutBound lines run to 200 bytes): of the bytes that may end a
// word there, each is looked at in turn.
const char* wordEnd(const char* at, const char* end) {
  for (; end - at >= 16; at += 16) {
    for (std::uint32_t maybe = words::wordStopBits16(reinterpret_cast<const std::uint8_t*>(at));
         maybe != 0; maybe &= maybe - 1) {
      const char* const found = at + std::countr_zero(maybe);
      if (endsWord(*found)) {
        return found;
      }
    }
  }
  return firstWordEnd(at, end);
}

// The words of one statement, one after the other, up to its first NUL or
// ";".
class Statement {
 public:
  Statement(const char* at, const char* end) : at_(at), end_(end) {}

  // The next word; empty when there is none.
  std::string_view next() {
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

 private:
  const char* at_;
  const char* end_;
};

void take(ExistingSquish& facts, const char* at, const char* end) {
  Statement statement(at, end);
  const std::string_view keyword = statement.next();
  if (keyword.empty() || kindOf(keyword[0]) != kKeywordLetter) {
    return;
  }
  if (sameLetters(keyword, "Secure")) {
    ++facts.secureLines;
    return;
  }
  if (sameLetters(keyword, "BinkPoint")) {
    facts.binkPoint = true;
    return;
  }
  if (sameLetters(keyword, "Include")) {
    const std::string_view name = statement.next();
    if (name == kNodesName) {
      facts.include = ExistingSquish::Include::Exact;
    } else if (sameLetters(name, kNodesName) && facts.include == ExistingSquish::Include::None) {
      facts.include = ExistingSquish::Include::OtherCase;
    }
    return;
  }
  if (!sameLetters(keyword, "OutBound")) {
    return;
  }
  const std::string_view path = statement.next();
  if (path.empty()) {
    return;
  }
  if (!facts.mainOutbound) {
    facts.mainOutbound.emplace(path);
    return;
  }
  const std::string_view zone = statement.next();
  facts.zoneOutbounds.push_back({zone.empty() ? std::uint16_t{0} : atoi16(zone), path});
}

// One line, its LF taken off when `ended`: its CR too, then as many
// statements as Squish's reads of 4096 bytes make of it.
void takeLine(ExistingSquish& facts, const char* at, const char* end, bool ended) {
  if (ended && end != at && end[-1] == '\r') {
    --end;
  }
  // A line too long for one read goes on as a statement of its own.
  const std::size_t room = ended ? kChunkBytes - 1 : kChunkBytes;
  for (; static_cast<std::size_t>(end - at) > room; at += kChunkBytes) {
    take(facts, at, at + kChunkBytes);
  }
  take(facts, at, end);
}

}  // namespace

const ExistingSquish::ZoneOutbound* ExistingSquish::outboundFor(std::uint16_t zone) const {
  if (!takesZoneOutbound(zone)) {
    return nullptr;
  }
  // The last line for the zone, or for every zone, wins.
  const auto last =
      std::find_if(zoneOutbounds.rbegin(), zoneOutbounds.rend(), [zone](const auto& o) {
        return takesZoneOutbound(o.zone) && (o.zone == zone || o.zone == 0);
      });
  return last == zoneOutbounds.rend() ? nullptr : &*last;
}

ExistingSquish readExistingSquish(std::string_view bytes) {
  ExistingSquish facts;
  facts.ended = bytes.empty() || bytes.back() == '\n';
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  // Whether some line ends in LF, and some in CR LF.
  bool lfLines = false;
  bool crLfLines = false;
  // An empty first line, so that every later LF has a byte before it.
  if (at != end && *at == '\n') {
    lfLines = true;
    ++at;
  }
  while (at != end) {
    const char* const lf = static_cast<const char*>(std::memchr(at, '\n', end - at));
    if (lf == nullptr) {
      takeLine(facts, at, end, false);
      break;
    }
    lfLines = true;
    crLfLines = crLfLines || lf[-1] == '\r';
    // Most lines are passed over by their first byte: one that neither
    // separates nor begins a keyword looked at, in a line short enough to be
    // one statement.
    if ((kindOf(*at) & (kSeparator | kKeywordLetter)) != 0 ||
        static_cast<std::size_t>(lf - at) >= kChunkBytes) {
      takeLine(facts, at, lf, true);
    }
    at = lf + 1;
  }
  // LF when some line ends in LF alone and none in CR LF.
  facts.lineEnd = lfLines && !crLfLines ? LineEnd::Lf : LineEnd::CrLf;
  return facts;
}

bool IncludedSquish::writeTo(platform::TextSink& sink) {
  const std::string_view end = lineEndText(facts_.lineEnd);
  std::string added = facts_.ended ? "" : std::string(end);
  added += "Include ";
  added += kNodesName;
  added += end;
  // The old bytes a piece at a time, then the line.
  for (std::size_t at = 0; at < old_.size(); at += kPieceSize) {
    if (!sink.write(old_.substr(at, kPieceSize))) {
      return false;
    }
  }
  return sink.write(added);
}

}  // namespace tolvane
