// conversion_fuzzer: the whole conversion, in-process, on any bytes taken as
// FASTECHO.CFG, once in four-part and once in five-part mode, each on a fresh
// image, with SQUISH.CFG kept in memory.
//
// What the run must come to is worked out a second time here, straight from
// the bytes and the layout, without the loader's record views: which stop
// (the numbered check, or a refusal), or else the exact text of SQUISH.CFG.
// Any difference, any other exception and anything the sanitizers see ends
// the process.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.h"
#include "expect.h"
#include "fastecho/checks.h"
#include "fastecho/loader.h"
#include "fastecho/source.h"
#include "squish/address_text.h"
#include "squish/config_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"

namespace {

using tolvane::AddressMode;
using tolvane::Stop;

constexpr std::string_view kArgv0 = "tolvane";

// ---- FASTECHO.CFG as plain bytes -------------------------------------------

constexpr std::size_t kHeaderSize = 4644;
constexpr std::size_t kNodeSize = 306;
constexpr std::size_t kAreaSize = 164;
constexpr std::size_t kAkaSize = 42;
constexpr std::size_t kMaxAkas = 16;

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
  std::uint8_t u8(std::size_t at) const { return bytes_[at]; }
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

// What loading must come to, and where the pieces lie.
struct Expected {
  enum class Outcome { Assertion, Refusal, Loaded } outcome = Outcome::Assertion;
  int line = 0;  // of a failed numbered check
  std::uint32_t offset = 0;
  bool hasAkas = false;
  std::size_t akas = 0;  // in junk
  std::size_t akasLength = 0;
  std::size_t akasBytes = 0;
  std::size_t akaCount = 0;  // whole records held, at most 16
  std::size_t nodesAt = 0, nodeCnt = 0;
  std::size_t areasAt = 0, areaCnt = 0;
  std::size_t tailAt = 0, left = 0;
};

Expected failing(Expected e, const tolvane::Assertion& check) {
  e.outcome = Expected::Outcome::Assertion;
  e.line = check.line;
  return e;
}

// The 16-bit DOS memory rules: one block holds at most 65535 bytes and a
// request for none is granted nothing; the allocator takes 16-bit lengths.
bool granted(std::uint64_t bytes) {
  return bytes != 0 && bytes <= 65535;
}

Expected expectLoad(const Bytes& in) {
  Expected e;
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
  for (std::uint64_t at = 0; at + 6 < e.offset; at += 6 + in.u16(kHeaderSize + at + 2)) {
    if (in.u16(kHeaderSize + at) == 7) {
      e.hasAkas = true;
      e.akas = at + 6;
      e.akasLength = in.u16(kHeaderSize + at + 2);
      e.akasBytes = std::min<std::size_t>(in.u16(kHeaderSize + at + 2), e.offset - e.akas);
    }
  }
  if (!e.hasAkas) {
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
  e.akaCount = std::min(e.akasBytes / kAkaSize, kMaxAkas);
  e.outcome = Expected::Outcome::Refusal;
  if (e.akasBytes < e.akasLength) {
    return e;
  }
  for (std::size_t i = 0; i < e.areaCnt; ++i) {
    const std::size_t at = e.areasAt + i * kAreaSize;
    const unsigned storage = in.u8(at + 47) & 0x07;
    if (in.u8(at + 41) > 4 ||
        ((storage == 1 || storage == 2) && (in.u8(at + 47) >> 4) >= e.akaCount)) {
      return e;
    }
  }
  e.outcome = Expected::Outcome::Loaded;
  return e;
}

// ---- SQUISH.CFG as it must be ----------------------------------------------

enum class LineKind { Address, Fixed, Outbound, Area };

struct Line {
  LineKind kind;
  std::string text;         // without its CR LF
  std::size_t address = 0;  // area lines: length of the address at the end
};

// An entry the table does not hold is all zeros with no domain.
std::string addressOf(const Bytes& in, const Expected& e, std::size_t i, AddressMode mode) {
  if (i >= e.akaCount) {
    return mode == AddressMode::FiveD ? "0:0/0.0@" : "0:0/0.0";
  }
  const std::size_t at = kHeaderSize + e.akas + i * kAkaSize;
  std::string text = std::to_string(in.u16(at)) + ":" + std::to_string(in.u16(at + 2)) + "/" +
                     std::to_string(in.u16(at + 4)) + "." + std::to_string(in.u16(at + 6));
  if (mode == AddressMode::FiveD) {
    const std::string_view domain = in.text(at + 8, 34);
    text += "@";
    text += domain.substr(0, domain.find('.'));
  }
  return text;
}

std::vector<Line> expectLines(const Bytes& in, const Expected& e, const tolvane::AreaList& alist,
                              AddressMode mode) {
  std::vector<Line> lines;
  auto fixed = [&lines](std::string text) { lines.push_back({LineKind::Fixed, std::move(text)}); };
  auto aka = [&](std::size_t i) { return kHeaderSize + e.akas + i * kAkaSize; };

  for (std::size_t i = 0; i < e.akaCount; ++i) {
    if (in.u16(aka(i) + 2) != 0) {
      lines.push_back({LineKind::Address, "Address " + addressOf(in, e, i, mode)});
    }
  }
  if ((in.u32(2) & 0x40) != 0) {
    fixed("BinkPoint");
  }
  fixed("Compress compress.cfg");
  fixed("NetFile " + std::string(in.text(124, 56)));
  if (!in.text(1148, 3492).empty()) {
    fixed("NetFile NoArc " + std::string(in.text(1148, 3492)));
  }
  fixed("Origin " + std::string(in.text(348, 800)));
  const std::string_view outbound = in.text(180, 168);
  fixed("OutBound " + std::string(outbound));
  if (mode == AddressMode::FiveD) {
    const std::size_t backslash = outbound.rfind('\\');
    const std::string prefix =
        backslash == std::string_view::npos ? "" : std::string(outbound.substr(0, backslash + 1));
    for (std::size_t i = 1; i < e.akaCount; ++i) {
      const std::string_view domain = in.text(aka(i) + 8, 34);
      const std::string_view shortened = domain.substr(0, domain.find('.'));
      if (in.u16(aka(i) + 2) != 0 && !shortened.empty()) {
        lines.push_back({LineKind::Outbound, "Outbound " + prefix + std::string(shortened) + " " +
                                                 std::to_string(in.u16(aka(i)))});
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
  areaLine("NetArea", "FastEcho_Netmail_Directory", in.text(12, 112), 'f',
           addressOf(in, e, 0, mode));
  static constexpr std::string_view kKeywords[] = {"EchoArea", "NetArea", "EchoArea", "BadArea",
                                                   "DupeArea"};
  for (std::size_t i = 0; i < alist.size(); ++i) {
    const std::size_t at = e.areasAt + std::size_t{alist[i]} * kAreaSize;
    const unsigned storage = in.u8(at + 47) & 0x07;
    if (storage == 1 || storage == 2) {
      areaLine(kKeywords[in.u8(at + 41)], in.text(at, 41), in.text(at + 66, 56),
               storage == 1 ? 'f' : '$', addressOf(in, e, in.u8(at + 47) >> 4, mode));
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
  int status = 0;
  tolvane::AreaList alist;
  std::string text;
};

Run convert(std::span<const std::uint8_t> data, AddressMode mode) {
  Run run;
  try {
    tolvane::MemorySource source(data);
    tolvane::loadImage(source, *run.image);
    tolvane::refuseUnconvertible(*run.image, kArgv0);
    tolvane::orderAreas(*run.image, run.alist);
    tolvane::AddressText addrText;
    run.text = tolvane::buildSquishText(*run.image, run.alist, addrText, mode);
  } catch (const Stop& stop) {
    run.stopped = true;
    run.kind = stop.kind();
    run.assertionLine = stop.assertionLine();
    run.errorText = stop.errorText();
    run.status = stop.status();
  }
  return run;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void checkStop(const Run& run, const Expected& e) {
  EXPECT(run.stopped);
  EXPECT(run.status == 3);
  if (e.outcome == Expected::Outcome::Assertion) {
    EXPECT(run.kind == Stop::Kind::Assertion);
    EXPECT(run.assertionLine == e.line);
    const std::string end =
        ", file tolvane, line " + std::to_string(e.line) + "\nAbnormal program termination\r\n";
    EXPECT(run.errorText.starts_with("Assertion failed: "));
    EXPECT(endsWith(run.errorText, end));
    return;
  }
  EXPECT(run.kind == Stop::Kind::Refusal);
  EXPECT(run.assertionLine == 0);
  EXPECT(run.errorText.starts_with(std::string(kArgv0) + ": "));
  EXPECT(endsWith(run.errorText, ", exiting.\n"));
}

// The image holds what was read, where it was read from.
void checkImage(const Run& run, const Bytes& in, const Expected& e) {
  const tolvane::ConfigImage& image = *run.image;
  EXPECT(image.hasAkas);
  EXPECT(image.akas == e.akas);
  EXPECT(image.akasLength == e.akasLength);
  EXPECT(image.akasBytes == e.akasBytes);
  EXPECT(image.akaCount() == e.akaCount);
  EXPECT(image.junk.size() == e.offset);
  EXPECT(image.nodes.size() == e.nodeCnt * kNodeSize);
  EXPECT(samePiece(image.nodes.span(), in.piece(e.nodesAt, e.nodeCnt * kNodeSize)));
  EXPECT(image.areaCount() == e.areaCnt);
  EXPECT(samePiece(image.areas.span(), in.piece(e.areasAt, e.areaCnt * kAreaSize)));
  EXPECT(image.left == e.left);
  EXPECT(samePiece(image.tail.span(), in.piece(e.tailAt, e.left)));
}

// FastEcho's order of two areas, read from their records: by the first
// letter of the keyword, descending (types 0 and 2 are both "E"), then
// OrderKey, then OrderText as unsigned bytes with only a to z folded, a
// prefix first.
int fastEchoOrder(const Bytes& in, std::size_t a, std::size_t b) {
  static constexpr char kLetters[] = "ENEBD";
  const std::uint8_t typeA = in.u8(a + 41);
  const std::uint8_t typeB = in.u8(b + 41);
  if (typeA != typeB) {
    return kLetters[typeB] - kLetters[typeA];
  }
  const int keyA = in.u8(a + 46) >> 3;
  const int keyB = in.u8(b + 46) >> 3;
  if (keyA != keyB) {
    return keyA - keyB;
  }
  auto folded = [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code >= 'a' && code <= 'z' ? code - 0x20 : code;
  };
  const std::string_view textA = in.text(a + 122, 42);
  const std::string_view textB = in.text(b + 122, 42);
  for (std::size_t i = 0; i < textA.size() && i < textB.size(); ++i) {
    if (folded(textA[i]) != folded(textB[i])) {
      return folded(textA[i]) - folded(textB[i]);
    }
  }
  return static_cast<int>(textA.size()) - static_cast<int>(textB.size());
}

int sign(int value) {
  return (value > 0) - (value < 0);
}

// The sorted list is every area once, in FastEcho's order for every pair,
// and areas of one Type that compare equal keep their order in the file.
// compareAreas must agree with the order worked out here on every pair.
void checkOrder(const Run& run, const Bytes& in, const Expected& e) {
  const tolvane::ConfigImage& image = *run.image;
  const tolvane::AreaList& alist = run.alist;
  EXPECT(alist.size() == image.areaCount());
  std::vector<bool> seen(alist.size(), false);
  for (std::size_t i = 0; i < alist.size(); ++i) {
    EXPECT(alist[i] < alist.size() && !seen[alist[i]]);
    seen[alist[i]] = true;
  }
  for (std::size_t i = 0; i < alist.size(); ++i) {
    const tolvane::AreaRecord first = image.area(alist[i]);
    const std::size_t firstAt = e.areasAt + std::size_t{alist[i]} * kAreaSize;
    for (std::size_t j = i + 1; j < alist.size(); ++j) {
      const tolvane::AreaRecord second = image.area(alist[j]);
      const int order = tolvane::compareAreas(first, second);
      EXPECT(order <= 0);
      EXPECT(sign(order) ==
             sign(fastEchoOrder(in, firstAt, e.areasAt + std::size_t{alist[j]} * kAreaSize)));
      if (order == 0 && first.type() == second.type()) {
        EXPECT(alist[i] < alist[j]);
      }
    }
  }
}

void checkText(const Run& run, const std::vector<Line>& lines, std::size_t areaCnt,
               AddressMode mode) {
  EXPECT(lines.size() >= 5);
  EXPECT(lines.size() <= 16 + 1 + 5 + 15 + 1 + areaCnt);
  const auto outbound = std::count_if(lines.begin(), lines.end(),
                                      [](const Line& l) { return l.kind == LineKind::Outbound; });
  EXPECT(mode == AddressMode::FiveD || outbound == 0);
  EXPECT(endsWith(run.text, "\r\n"));
  const std::string wanted = joined(lines);
  if (run.text != wanted) {
    reportDifference(run.text, wanted);
    broken("run.text == wanted", __FILE__, __LINE__);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Bytes in(bytes);
  const Expected e = expectLoad(in);

  const Run four = convert(bytes, AddressMode::FourD);
  const Run five = convert(bytes, AddressMode::FiveD);

  if (e.outcome != Expected::Outcome::Loaded) {
    checkStop(four, e);
    checkStop(five, e);
    // Loading does not depend on the mode.
    EXPECT(four.errorText == five.errorText);
    return 0;
  }
  EXPECT(!four.stopped && !five.stopped);
  checkImage(four, in, e);
  checkOrder(four, in, e);
  EXPECT(std::equal(four.alist.span().begin(), four.alist.span().end(), five.alist.span().begin(),
                    five.alist.span().end()));

  // Four-part mode edits nothing in the header; five-part mode at most ends
  // OutboundPath early.
  EXPECT(samePiece(four.image->config, in.piece(0, kHeaderSize)));
  std::size_t edits = 0;
  for (std::size_t i = 0; i < kHeaderSize; ++i) {
    if (five.image->config[i] != in.u8(i)) {
      EXPECT(i >= 180 && i < 180 + 168 && five.image->config[i] == 0);
      ++edits;
    }
  }
  EXPECT(edits <= 1);

  const std::vector<Line> fourLines = expectLines(in, e, four.alist, AddressMode::FourD);
  const std::vector<Line> fiveLines = expectLines(in, e, five.alist, AddressMode::FiveD);
  checkText(four, fourLines, e.areaCnt, AddressMode::FourD);
  checkText(five, fiveLines, e.areaCnt, AddressMode::FiveD);
  EXPECT(modeFree(fourLines) == modeFree(fiveLines));
  return 0;
}
