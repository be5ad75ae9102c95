#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "squish/text_pieces.h"

namespace tolvane {

// A letter a to z as its capital, any other byte as it is; and whether two
// words are the same to Squish, which ignores the case of a to z in
// keywords, tags and paths.
inline char upperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return upperLetter(x) == upperLetter(y);
         });
}

// What the SQUISH.CFG found in the current directory says that the text of
// NODES.CFG depends on, read as Squish 1.12 reads its lines: 4096 bytes at a
// time (a longer line goes on as a statement of its own), CR LF a line end,
// a statement's text ending at a NUL and then at its first ";", words split
// at blanks, tabs and backspaces, keywords in any case. Included files are
// not looked into.
struct ExistingSquish {
  // LF when its lines end in LF (as after the README's sed for the Unix
  // port): some line does and none ends in CR LF. Else CR LF.
  LineEnd lineEnd = LineEnd::CrLf;
  // How many Secure statements it has: an odd count turns secure mode on.
  std::size_t secureLines = 0;
  bool binkPoint = false;
  // The first OutBound statement's folder: the main outbound. The folders
  // are views of the bytes read, which must outlive these facts.
  std::optional<std::string_view> mainOutbound;
  // Every later OutBound statement: a folder and the zone it takes (0, for
  // every zone, when none is given), in file order.
  struct ZoneOutbound {
    std::uint16_t zone;
    std::string_view path;
  };
  std::vector<ZoneOutbound> zoneOutbounds;
  // An Include naming NODES.CFG: exactly, or only in another case.
  enum class Include : std::uint8_t { None, Exact, OtherCase };
  Include include = Include::None;
  // Whether its last line ends with a line end (an empty file counts as
  // ended).
  bool ended = true;

  // The later OutBound line whose folder Squish fills with the mail of
  // `zone`: the last one of that zone or of zone 0; none for the main
  // outbound. Zones 4096 to 65534 always take the main outbound.
  const ZoneOutbound* outboundFor(std::uint16_t zone) const;
};

// The facts of `bytes`, which they view: `bytes` must outlive them.
ExistingSquish readExistingSquish(std::string_view bytes);

// Whether a zone can have a later OutBound line of its own.
inline bool takesZoneOutbound(std::uint16_t zone) {
  return zone < 4096 || zone == 65535;
}

// SQUISH.CFG with "Include NODES.CFG" appended in its own line ends, after
// a line end when its last line has none; every other byte as it was.
class IncludedSquish final : public platform::FileText {
 public:
  IncludedSquish(std::string_view old, const ExistingSquish& facts) : old_(old), facts_(facts) {}
  bool writeTo(platform::TextSink& sink) override;

 private:
  std::string_view old_;
  const ExistingSquish& facts_;
};

}  // namespace tolvane
