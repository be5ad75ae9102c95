// conversion_fuzzer: the whole conversion, in-process, on any bytes taken
// as FASTECHO.CFG: tolvane's (revision 5) and tolvane6's (revision 6), each
// once in four-part and once in five-part mode on a fresh image, with
// SQUISH.CFG kept in memory.
//
// What each run must come to is worked out a second time here, straight
// from the bytes and the layouts, without the readers' views: for tolvane,
// which stop (the numbered check, or the refusal and its words) or else the
// exact text of SQUISH.CFG; for tolvane6, whether the file can be laid out
// (the words of the first stops too), then the refusal or the exact text.
// Every SQUISH.CFG must also be one Squish reads line for line: CR LF line
// ends, no CR, LF or Ctrl-Z inside a line, no line longer than one read.
// Any difference, any other exception and anything the sanitizers see ends
// the process.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "expect.h"
#include "fastecho/checks.h"
#include "fastecho/loader.h"
#include "fastecho/revision5.h"
#include "fastecho/revision6.h"
#include "fastecho/source.h"
#include "squish/address_text.h"
#include "squish/config_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"

namespace {

using tolvane::AddressMode;
using tolvane::Stop;

constexpr std::string_view kArgv0 = "tolvane";
constexpr std::string_view kArgv6 = "tolvane6";
constexpr std::string_view kName = "FASTECHO.CFG";

// ---- FASTECHO.CFG as plain bytes -------------------------------------------

constexpr std::size_t kHeaderSize = 4644;
constexpr std::size_t kNodeSize = 306;
constexpr std::size_t kAreaSize = 164;
constexpr std::size_t kAkaSize = 42;

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t size() const { return bytes_.size(); }
  std::uint16_t u16(std::size_t at) const {
    return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8));
  }
  std::uint32_t u32(std::size_t at) const {
    return std::uint32_t{u16(at)} | (std::uint32_t{u16(at + 2)} << 16);
  }
  unsigned u8(std::size_t at) const { return bytes_[at]; }
  // A text field: up to its first NUL, or all of it.
  std::string_view text(std::size_t at, std::size_t size) const {
    const char* start = reinterpret_cast<const char*>(bytes_.data() + at);
    return {start, strnlen(start, size)};
  }
  std::span<const std::uint8_t> piece(std::size_t at, std::size_t size) const {
    return bytes_.subspan(at, size);
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

bool samePiece(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// What SQUISH.CFG is made of, as read here from either revision.
struct PlainAka {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string_view domain;
};

struct PlainArea {
  std::string_view tag, path, description;
  unsigned type = 0, storage = 0, aka = 0, group = 0;
  bool exported() const { return storage == 1 || storage == 2; }
};

struct Plain {
  std::vector<PlainAka> akas;  // as many as the table holds
  // Revision 5: the AKA table's bytes in the extension data and the length
  // its head gives, when that is more.
  std::optional<std::pair<std::size_t, std::size_t>> cut;
  bool binkPoint = false;
  std::string_view netmail, netFile, outbound, noArc, origin;
  std::vector<PlainArea> areas;
};

PlainAka akaAt(const Bytes& in, std::size_t at) {
  return {in.u16(at), in.u16(at + 2), in.u16(at + 4), in.u16(at + 6), in.text(at + 8, 34)};
}

// ---- revision 5: what loading must come to, and where the pieces lie -------

struct Expected5 {
  enum class Outcome { Assertion, Loaded } outcome = Outcome::Assertion;
  int line = 0;  // of a failed numbered check
  std::uint32_t offset = 0;
  std::size_t akas = 0;  // in junk
  std::size_t akasLength = 0;
  std::size_t akasBytes = 0;
  std::size_t nodesAt = 0, nodeCnt = 0;
  std::size_t areasAt = 0, areaCnt = 0;
  std::size_t tailAt = 0, left = 0;
  Plain plain;
};

Expected5 failing(Expected5 e, const tolvane::Assertion& check) {
  e.outcome = Expected5::Outcome::Assertion;
  e.line = check.line;
  return e;
}

// The 16-bit DOS memory rules: one block holds at most 65535 bytes and a
// request for none is granted nothing; the allocator takes 16-bit lengths.
bool granted(std::uint64_t bytes) {
  return bytes != 0 && bytes <= 65535;
}

Plain plainOf5(const Bytes& in, const Expected5& e) {
  Plain p;
  const std::size_t count = std::min<std::size_t>(e.akasBytes / kAkaSize, 16);
  for (std::size_t i = 0; i < count; ++i) {
    p.akas.push_back(akaAt(in, kHeaderSize + e.akas + i * kAkaSize));
  }
  if (e.akasBytes < e.akasLength) {
    p.cut = std::pair(e.akasBytes, e.akasLength);
  }
  p.binkPoint = (in.u32(2) & 0x40) != 0;
  p.netmail = in.text(12, 112);
  p.netFile = in.text(124, 56);
  p.outbound = in.text(180, 168);
  p.origin = in.text(348, 800);
  p.noArc = in.text(1148, 3492);
  for (std::size_t i = 0; i < e.areaCnt; ++i) {
    const std::size_t at = e.areasAt + i * kAreaSize;
    p.areas.push_back({in.text(at, 41), in.text(at + 66, 56), in.text(at + 122, 42), in.u8(at + 41),
                       in.u8(at + 47) & 0x07u, in.u8(at + 47) >> 4u, in.u8(at + 46) >> 3u});
  }
  return p;
}

Expected5 expectLoad(const Bytes& in) {
  Expected5 e;
  if (in.size() < kHeaderSize) {
    return failing(e, tolvane::checks::kHeaderRead);
  }
  if (in.u16(0) != 5) {
    return failing(e, tolvane::checks::kRevision);
  }
  e.offset = in.u32(4640);
  if (e.offset == 0) {
    return failing(e, tolvane::checks::kOffsetSet);
  }
  if (!granted(e.offset & 0xFFFF)) {
    return failing(e, tolvane::checks::kJunkGranted);
  }
  if (e.offset > 65535 || in.size() - kHeaderSize < e.offset) {
    return failing(e, tolvane::checks::kJunkRead);
  }
  // Extension blocks: every head ending before the end of junk counts, the
  // last type-7 one wins.
  bool hasAkas = false;
  for (std::uint64_t at = 0; at + 6 < e.offset; at += 6 + in.u16(kHeaderSize + at + 2)) {
    if (in.u16(kHeaderSize + at) == 7) {
      hasAkas = true;
      e.akas = at + 6;
      e.akasLength = in.u16(kHeaderSize + at + 2);
      e.akasBytes = std::min<std::size_t>(in.u16(kHeaderSize + at + 2), e.offset - e.akas);
    }
  }
  if (!hasAkas) {
    return failing(e, tolvane::checks::kAkasFound);
  }
  e.nodesAt = kHeaderSize + e.offset;
  e.nodeCnt = in.u16(6);
  if (!granted(e.nodeCnt * kNodeSize)) {
    return failing(e, tolvane::checks::kNodesGranted);
  }
  if (in.size() - e.nodesAt < e.nodeCnt * kNodeSize) {
    return failing(e, tolvane::checks::kNodesRead);
  }
  e.areasAt = e.nodesAt + e.nodeCnt * kNodeSize;
  e.areaCnt = in.u16(8);
  if (!granted(e.areaCnt * kAreaSize)) {
    return failing(e, tolvane::checks::kAreasGranted);
  }
  if (in.size() - e.areasAt < e.areaCnt * kAreaSize) {
    return failing(e, tolvane::checks::kAreasRead);
  }
  e.tailAt = e.areasAt + e.areaCnt * kAreaSize;
  e.left = in.size() - e.tailAt;
  if (e.left != 0 && !granted(e.left & 0xFFFF)) {
    return failing(e, tolvane::checks::kTailGranted);
  }
  if (e.left > 65535) {
    return failing(e, tolvane::checks::kTailRead);
  }
  e.outcome = Expected5::Outcome::Loaded;
  e.plain = plainOf5(in, e);
  return e;
}

// ---- revision 6: whether the file can be laid out ---------------------------

struct Expected6 {
  // The stop's words where they are fixed by the first bytes alone: the
  // revision word and the header's length.
  bool laidOut = false;
  std::optional<std::string> words;
  std::size_t nodeCnt = 0;
  Plain plain;
};

std::string shortHeader(std::size_t size) {
  return "FASTECHO.CFG: the file holds " + std::to_string(size) +
         " bytes, less than its 4644-byte header";
}

// The extension chain, the record sizes, the tables and the conference
// numbers, as FastEcho 1.42 to 1.46 lay them out; fills `e.plain` as far as
// SQUISH.CFG needs it. Whether the file is laid out whole.
bool layOut6(const Bytes& in, Expected6& e) {
  const std::uint64_t end = kHeaderSize + std::uint64_t{in.u32(4640)};
  if (end > in.size()) {
    return false;
  }
  std::optional<std::pair<std::size_t, std::size_t>> akas, origins;
  for (std::uint64_t at = kHeaderSize; at < end;) {
    if (at + 6 > end) {
      return false;
    }
    const std::uint16_t type = in.u16(at);
    const std::uint64_t body = at + 6;
    const std::uint64_t length = in.u32(at + 2);
    if (body + length > end) {
      return false;
    }
    if (type == 7) {
      akas = std::pair(body, length);
    } else if (type == 8) {
      origins = std::pair(body, length);
    }
    at = body + length;
  }
  if (!akas) {
    return false;
  }
  Plain& p = e.plain;
  for (std::size_t i = 0; i < std::min<std::size_t>(akas->second / kAkaSize, 32); ++i) {
    p.akas.push_back(akaAt(in, akas->first + i * kAkaSize));
  }
  if (origins && origins->second >= 62) {
    p.origin = in.text(origins->first, 62);
  }
  p.binkPoint = (in.u16(3818) & 0x10) != 0;
  p.netmail = in.text(12, 56);
  p.netFile = in.text(124, 56);
  p.outbound = in.text(180, 56);
  p.noArc = in.text(1148, 56);

  e.nodeCnt = in.u16(6);
  const std::size_t areaCnt = in.u16(8);
  const std::size_t areaSize = in.u16(4630);
  const std::size_t maxAreas = in.u16(4634);
  const std::size_t nodeSize = in.u16(4638);
  if ((e.nodeCnt != 0 && nodeSize < 95 + (maxAreas + 7) / 8) || (areaCnt != 0 && areaSize < 190) ||
      (areaCnt != 0 && maxAreas == 0)) {
    return false;
  }
  const std::uint64_t areasAt = end + std::uint64_t{e.nodeCnt} * nodeSize;
  if (areasAt > in.size() || areasAt + std::uint64_t{areaCnt} * areaSize > in.size()) {
    return false;
  }
  for (std::size_t i = 0; i < areaCnt; ++i) {
    const std::size_t at = areasAt + i * areaSize;
    if (in.u16(at + 54) >= maxAreas) {
      return false;
    }
    p.areas.push_back({in.text(at, 52), in.text(at + 82, 56), in.text(at + 138, 52),
                       in.u8(at + 62) >> 4u, in.u8(at + 62) & 0x0Fu, in.u8(at + 60),
                       in.u8(at + 61)});
  }
  return true;
}

Expected6 expect6(const Bytes& in) {
  Expected6 e;
  if (in.size() < 2) {
    e.words = shortHeader(in.size());
  } else if (in.u16(0) == 5) {
    e.words = "FASTECHO.CFG is revision 5 (FastEcho 1.41): convert it with tolvane";
  } else if (in.u16(0) != 6) {
    e.words =
        "FASTECHO.CFG is revision " + std::to_string(in.u16(0)) + ", not 6 (FastEcho 1.42 to 1.46)";
  } else if (in.size() < kHeaderSize) {
    e.words = shortHeader(in.size());
  } else {
    e.laidOut = layOut6(in, e);
  }
  return e;
}

// ---- the refusals, in their order ------------------------------------------

bool breaks(std::string_view text) {
  return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

std::string_view shortDomain(const PlainAka& aka) {
  return aka.domain.substr(0, aka.domain.find('.'));
}

// The first thing the conversion cannot write: a cut AKA table; an area of
// a Type without keyword, or written on an AKA the table does not hold;
// then a CR, LF or Ctrl-Z in a text SQUISH.CFG would hold: the header's
// texts, the domains written, each written area's tag and path.
std::optional<std::string> expectedRefusal(const Plain& p) {
  if (p.cut) {
    return "AKA table has " + std::to_string(p.cut->first) + " of its " +
           std::to_string(p.cut->second) + " bytes";
  }
  for (std::size_t i = 0; i < p.areas.size(); ++i) {
    const PlainArea& a = p.areas[i];
    const std::string name = "area " + std::to_string(i + 1) + " (" + std::string(a.tag) + ")";
    if (a.type > 4) {
      return name + " has type " + std::to_string(a.type) + ", not 0 to 4";
    }
    if (a.exported() && a.aka >= p.akas.size()) {
      return name + " uses AKA " + std::to_string(a.aka) + ", but the AKA table holds " +
             std::to_string(p.akas.size());
    }
  }
  constexpr std::string_view kBreaks = " holds CR, LF or Ctrl-Z";
  const std::pair<std::string_view, std::string_view> fields[] = {{"origin", p.origin},
                                                                  {"netmail path", p.netmail},
                                                                  {"NetFile path", p.netFile},
                                                                  {"outbound path", p.outbound},
                                                                  {"NoArc path", p.noArc}};
  for (const auto& [name, text] : fields) {
    if (breaks(text)) {
      return "the " + std::string(name) + std::string(kBreaks);
    }
  }
  for (std::size_t k = 0; k < p.akas.size(); ++k) {
    const bool written = k == 0 || p.akas[k].net != 0 ||
                         std::any_of(p.areas.begin(), p.areas.end(), [k](const PlainArea& a) {
                           return a.exported() && a.aka == k;
                         });
    if (written && breaks(shortDomain(p.akas[k]))) {
      return "the AKA " + std::to_string(k) + "'s domain" + std::string(kBreaks);
    }
  }
  for (std::size_t i = 0; i < p.areas.size(); ++i) {
    const PlainArea& a = p.areas[i];
    if (!a.exported()) {
      continue;
    }
    for (const auto& [name, text] : {std::pair{"tag", a.tag}, std::pair{"path", a.path}}) {
      if (breaks(text)) {
        return "area " + std::to_string(i + 1) + ": its " + name + std::string(kBreaks);
      }
    }
  }
  return std::nullopt;
}

// ---- SQUISH.CFG as it must be ----------------------------------------------

enum class LineKind { Address, Fixed, Outbound, Area };

struct Line {
  LineKind kind;
  std::string text;         // without its CR LF
  std::size_t address = 0;  // area lines: length of the address at the end
};

// An entry the table does not hold is all zeros with no domain.
std::string addressOf(const Plain& p, std::size_t i, AddressMode mode) {
  const PlainAka aka = i < p.akas.size() ? p.akas[i] : PlainAka{};
  std::string text = std::to_string(aka.zone) + ":" + std::to_string(aka.net) + "/" +
                     std::to_string(aka.node) + "." + std::to_string(aka.point);
  if (mode == AddressMode::FiveD) {
    text += "@";
    text += shortDomain(aka);
  }
  return text;
}

std::vector<Line> expectLines(const Plain& p, const tolvane::AreaList& alist, AddressMode mode) {
  std::vector<Line> lines;
  auto fixed = [&lines](std::string text) { lines.push_back({LineKind::Fixed, std::move(text)}); };

  for (std::size_t i = 0; i < p.akas.size(); ++i) {
    if (p.akas[i].net != 0) {
      lines.push_back({LineKind::Address, "Address " + addressOf(p, i, mode)});
    }
  }
  if (p.binkPoint) {
    fixed("BinkPoint");
  }
  fixed("Compress compress.cfg");
  fixed("NetFile " + std::string(p.netFile));
  if (!p.noArc.empty()) {
    fixed("NetFile NoArc " + std::string(p.noArc));
  }
  fixed("Origin " + std::string(p.origin));
  fixed("OutBound " + std::string(p.outbound));
  if (mode == AddressMode::FiveD) {
    const std::size_t backslash = p.outbound.rfind('\\');
    const std::string prefix =
        backslash == std::string_view::npos ? "" : std::string(p.outbound.substr(0, backslash + 1));
    for (std::size_t i = 1; i < p.akas.size(); ++i) {
      const std::string_view shortened = shortDomain(p.akas[i]);
      if (p.akas[i].net != 0 && !shortened.empty()) {
        lines.push_back({LineKind::Outbound, "Outbound " + prefix + std::string(shortened) + " " +
                                                 std::to_string(p.akas[i].zone)});
      }
    }
  }
  auto areaLine = [&lines](std::string_view keyword, std::string_view tag, std::string_view path,
                           char storage, const std::string& address) {
    std::string text(keyword);
    text += " ";
    text += tag;
    text += " ";
    text += path;
    text += " -";
    text += storage;
    text += " -p";
    text += address;
    lines.push_back({LineKind::Area, std::move(text), address.size()});
  };
  areaLine("NetArea", "FastEcho_Netmail_Directory", p.netmail, 'f', addressOf(p, 0, mode));
  static constexpr std::string_view kKeywords[] = {"EchoArea", "NetArea", "EchoArea", "BadArea",
                                                   "DupeArea"};
  for (const std::size_t i : alist) {
    const PlainArea& a = p.areas[i];
    if (a.exported()) {
      areaLine(kKeywords[a.type], a.tag, a.path, a.storage == 1 ? 'f' : '$',
               addressOf(p, a.aka, mode));
    }
  }
  return lines;
}

std::string joined(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) {
    text += line.text;
    text += "\r\n";
  }
  return text;
}

// The lines that must read the same in both modes: all but the addresses and
// the per-domain Outbound directories.
std::string modeFree(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) {
    if (line.kind == LineKind::Fixed) {
      text += line.text;
    } else if (line.kind == LineKind::Area) {
      text.append(line.text, 0, line.text.size() - line.address);
    } else {
      continue;
    }
    text += '\n';
  }
  return text;
}

// Shows a stretch of text with CR, LF and other control bytes spelt out.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code == '\r') {
      out += "\\r";
    } else if (code == '\n') {
      out += "\\n";
    } else if (code < 0x20 || code >= 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", code);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out;
}

void reportDifference(const std::string& got, const std::string& wanted) {
  const auto [g, w] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
  const std::size_t at = static_cast<std::size_t>(g - got.begin());
  std::fprintf(stderr, "SQUISH.CFG differs at byte %zu of %zu (%zu wanted)\n", at, got.size(),
               wanted.size());
  const std::size_t from = at > 60 ? at - 60 : 0;
  std::fprintf(stderr, "got:    %s\nwanted: %s\n", shown(got.substr(from, 120)).c_str(),
               shown(wanted.substr(from, 120)).c_str());
}

// ---- one run -----------------------------------------------------------------

struct Run {
  std::unique_ptr<tolvane::ConfigImage> image = std::make_unique<tolvane::ConfigImage>();
  bool stopped = false;
  Stop::Kind kind = Stop::Kind::Assertion;
  int assertionLine = 0;
  std::string errorText;
  std::string reason;
  int status = 0;
  tolvane::AreaList alist;
  std::string text;
};

// tolvane's stages, or tolvane6's, but for the files: loading, the
// refusals, ordering and the text of SQUISH.CFG.
Run convert(std::span<const std::uint8_t> data, AddressMode mode, bool revision6) {
  Run run;
  const std::string_view argv0 = revision6 ? kArgv6 : kArgv0;
  try {
    tolvane::MemorySource source(data);
    if (revision6) {
      tolvane::readRevision6(source, {argv0, kName}, *run.image);
    } else {
      tolvane::loadImage(source, *run.image);
    }
    tolvane::refuseUnconvertible(*run.image, argv0);
    run.alist = tolvane::orderAreas(*run.image);
    tolvane::AddressText addrText;
    run.text = tolvane::squishText(*run.image, run.alist, addrText, mode);
  } catch (const Stop& stop) {
    run.stopped = true;
    run.kind = stop.kind();
    run.assertionLine = stop.assertionLine();
    run.errorText = stop.errorText();
    run.reason = stop.reason();
    run.status = stop.status();
  }
  return run;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void checkAssertion(const Run& run, int line) {
  EXPECT(run.stopped && run.status == 3);
  EXPECT(run.kind == Stop::Kind::Assertion);
  EXPECT(run.assertionLine == line);
  const std::string end =
      ", file tolvane, line " + std::to_string(line) + "\nAbnormal program termination\r\n";
  EXPECT(run.errorText.starts_with("Assertion failed: "));
  EXPECT(endsWith(run.errorText, end));
}

void checkRefusal(const Run& run, std::string_view argv0, const std::string& what) {
  EXPECT(run.stopped && run.status == 3);
  EXPECT(run.kind == Stop::Kind::Refusal);
  EXPECT(run.assertionLine == 0);
  const std::string wanted = std::string(argv0) + ": " + what + ", exiting.\n";
  if (run.errorText != wanted) {
    std::fprintf(stderr, "got:    %s\nwanted: %s\n", shown(run.errorText).c_str(),
                 shown(wanted).c_str());
    broken("run.errorText == wanted", __FILE__, __LINE__);
  }
}

// A file tolvane6 cannot lay out: its stop names the input and says why.
void checkLayout(const Run& run, const std::optional<std::string>& words) {
  EXPECT(run.stopped && run.status == 3);
  EXPECT(run.kind == Stop::Kind::Layout);
  EXPECT(run.assertionLine == 0);
  EXPECT(!run.reason.empty());
  const std::string what = words ? *words : "FASTECHO.CFG: " + run.reason;
  EXPECT(run.errorText == "tolvane6: " + what + ", exiting.\n");
}

// The loader holds what was read, where it was read from, and the
// conversion changes none of it.
void checkImage(const Run& run, const Bytes& in, const Expected5& e) {
  const tolvane::Revision5File& file = *run.image->revision5File;
  EXPECT(file.hasAkas);
  EXPECT(file.akas == e.akas);
  EXPECT(file.akasLength == e.akasLength);
  EXPECT(file.akasBytes == e.akasBytes);
  EXPECT(file.akaCount() == e.plain.akas.size());
  EXPECT(samePiece(file.config, in.piece(0, kHeaderSize)));
  EXPECT(samePiece(file.junk.span(), in.piece(kHeaderSize, e.offset)));
  EXPECT(samePiece(file.nodes.span(), in.piece(e.nodesAt, e.nodeCnt * kNodeSize)));
  EXPECT(file.areaCount() == e.areaCnt);
  EXPECT(samePiece(file.areas.span(), in.piece(e.areasAt, e.areaCnt * kAreaSize)));
  EXPECT(file.left == e.left);
  EXPECT(samePiece(file.tail.span(), in.piece(e.tailAt, e.left)));
  EXPECT(run.image->nodes.size() == e.nodeCnt);
}

void checkImage6(const Run& run, const Bytes& in, const Expected6& e) {
  const tolvane::ConfigImage& image = *run.image;
  EXPECT(image.revision == 6 && image.revision5File == nullptr);
  EXPECT(samePiece(image.revision6File->bytes(), in.piece(0, in.size())));
  EXPECT(image.akas.size() == e.plain.akas.size());
  EXPECT(image.nodes.size() == e.nodeCnt);
  EXPECT(image.areas.size() == e.plain.areas.size());
}

// FastEcho's order of two areas: by the first letter of the keyword,
// descending (types 0 and 2 are both "E"), then the group, then the
// description as unsigned bytes with only a to z folded, a prefix first.
int fastEchoOrder(const PlainArea& a, const PlainArea& b) {
  static constexpr char kLetters[] = "ENEBD";
  if (a.type != b.type) {
    return kLetters[b.type] - kLetters[a.type];
  }
  if (a.group != b.group) {
    return static_cast<int>(a.group) - static_cast<int>(b.group);
  }
  auto folded = [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 'a' && code <= 'z' ? code - 0x20 : code;
  };
  for (std::size_t i = 0; i < a.description.size() && i < b.description.size(); ++i) {
    if (folded(a.description[i]) != folded(b.description[i])) {
      return folded(a.description[i]) - folded(b.description[i]);
    }
  }
  return static_cast<int>(a.description.size()) - static_cast<int>(b.description.size());
}

int sign(int value) {
  return (value > 0) - (value < 0);
}

// The sorted list is every area once, in FastEcho's order for every pair,
// and areas of one Type that compare equal keep their order in the file.
// compareAreas must agree with the order worked out here on every pair.
void checkOrder(const Run& run, const Plain& p) {
  const tolvane::ConfigImage& image = *run.image;
  const tolvane::AreaList& alist = run.alist;
  EXPECT(alist.size() == p.areas.size() && image.areas.size() == p.areas.size());
  std::vector<bool> seen(alist.size(), false);
  for (const std::size_t i : alist) {
    EXPECT(i < alist.size() && !seen[i]);
    seen[i] = true;
  }
  for (std::size_t i = 0; i < alist.size(); ++i) {
    const tolvane::AreaRecord& first = image.areas[alist[i]];
    for (std::size_t j = i + 1; j < alist.size(); ++j) {
      const tolvane::AreaRecord& second = image.areas[alist[j]];
      const int order = tolvane::compareAreas(first, second);
      EXPECT(order <= 0);
      EXPECT(sign(order) == sign(fastEchoOrder(p.areas[alist[i]], p.areas[alist[j]])));
      if (order == 0 && first.type == second.type) {
        EXPECT(alist[i] < alist[j]);
      }
    }
  }
}

// Squish reads each line whole and as one statement: ended by CR LF, with no
// CR, LF or Ctrl-Z before its end, in one read of at most 4095 bytes.
void checkLines(const std::string& text) {
  EXPECT(endsWith(text, "\r\n"));
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT(end != std::string::npos);
    const std::string_view line = std::string_view(text).substr(at, end - at);
    EXPECT(!breaks(line));
    EXPECT(line.size() + 2 <= 4095);
    at = end + 2;
  }
}

void checkText(const Run& run, const std::vector<Line>& lines, const Plain& p, AddressMode mode) {
  EXPECT(lines.size() >= 5);
  EXPECT(lines.size() <= 2 * p.akas.size() + 7 + p.areas.size());
  const auto outbound = std::count_if(lines.begin(), lines.end(),
                                      [](const Line& l) { return l.kind == LineKind::Outbound; });
  EXPECT(mode == AddressMode::FiveD || outbound == 0);
  checkLines(run.text);
  const std::string wanted = joined(lines);
  if (run.text != wanted) {
    reportDifference(run.text, wanted);
    broken("run.text == wanted", __FILE__, __LINE__);
  }
}

// Both modes of one loaded image: refused alike, or each its exact text.
void checkConversion(const Run& four, const Run& five, const Plain& p, std::string_view argv0) {
  if (const std::optional<std::string> refusal = expectedRefusal(p)) {
    checkRefusal(four, argv0, *refusal);
    checkRefusal(five, argv0, *refusal);
    return;
  }
  EXPECT(!four.stopped && !five.stopped);
  checkOrder(four, p);
  EXPECT(four.alist == five.alist);
  const std::vector<Line> fourLines = expectLines(p, four.alist, AddressMode::FourD);
  const std::vector<Line> fiveLines = expectLines(p, five.alist, AddressMode::FiveD);
  checkText(four, fourLines, p, AddressMode::FourD);
  checkText(five, fiveLines, p, AddressMode::FiveD);
  EXPECT(modeFree(fourLines) == modeFree(fiveLines));
}

void checkRevision5(std::span<const std::uint8_t> bytes, const Bytes& in) {
  const Expected5 e = expectLoad(in);
  const Run four = convert(bytes, AddressMode::FourD, false);
  const Run five = convert(bytes, AddressMode::FiveD, false);
  // Loading and the refusals do not depend on the mode.
  EXPECT(four.errorText == five.errorText);
  if (e.outcome != Expected5::Outcome::Loaded) {
    checkAssertion(four, e.line);
    checkAssertion(five, e.line);
    return;
  }
  checkImage(four, in, e);
  checkImage(five, in, e);
  checkConversion(four, five, e.plain, kArgv0);
}

void checkRevision6(std::span<const std::uint8_t> bytes, const Bytes& in) {
  const Expected6 e = expect6(in);
  const Run four = convert(bytes, AddressMode::FourD, true);
  const Run five = convert(bytes, AddressMode::FiveD, true);
  EXPECT(four.errorText == five.errorText);
  if (!e.laidOut) {
    checkLayout(four, e.words);
    checkLayout(five, e.words);
    return;
  }
  EXPECT(!(four.stopped && four.kind == Stop::Kind::Layout));
  checkImage6(four, in, e);
  checkConversion(four, five, e.plain, kArgv6);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Bytes in(bytes);
  checkRevision5(bytes, in);
  checkRevision6(bytes, in);
  return 0;
}
