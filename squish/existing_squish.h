#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "squish/text_pieces.h"

namespace tolvane {

// What the SQUISH.CFG found in the current directory says that the text of
// NODES.CFG depends on, read as Squish reads its lines: words split at
// blanks and tabs, a ";" ending the line's words, keywords in any case.
// Included files are not looked into.
struct ExistingSquish {
  // LF when its lines end in LF (as after the README's sed for the Unix
  // port), else CR LF.
  LineEnd lineEnd = LineEnd::CrLf;
  // How many Secure lines it has: an odd count turns secure mode on.
  std::size_t secureLines = 0;
  bool binkPoint = false;
  // The zones that have an Outbound line of their own ("Outbound <path>
  // <zone>"), and the path of the last line for each.
  struct ZoneOutbound {
    std::uint16_t zone;
    std::string path;
  };
  std::vector<ZoneOutbound> zoneOutbounds;
  // An Include naming NODES.CFG: exactly, or only in another case.
  enum class Include : std::uint8_t { None, Exact, OtherCase };
  Include include = Include::None;
  // Whether its last line ends with a line end (an empty file counts as
  // ended).
  bool ended = true;
};

ExistingSquish readExistingSquish(std::string_view bytes);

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
