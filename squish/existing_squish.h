#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "squish/text_pieces.h"
#include "squishcfg/configuration.h"

namespace tolvane {

using squishcfg::sameLetters;

// What the SQUISH.CFG found in the current directory says that the text of
// NODES.CFG depends on, read as Squish 1.12 reads it (squishcfg/): with the
// files it includes read in place, but for the NODES.CFG that the run
// replaces, or alone.
struct ExistingSquish {
  // LF when its lines end in LF (as after the README's sed for the Unix
  // port): some line does and none ends in CR LF. Else CR LF. SQUISH.CFG's
  // own lines, before any Ctrl-Z.
  LineEnd lineEnd = LineEnd::CrLf;
  // How many Secure statements Squish reads: an odd count turns secure mode
  // on.
  std::size_t secureLines = 0;
  bool binkPoint = false;
  // The first OutBound statement's folder: the main outbound. The folders
  // and names are views of the bytes read, which must outlive these facts.
  std::optional<std::string_view> mainOutbound;
  // Every later OutBound statement: a folder and the zone it takes (0, for
  // every zone, when none is given), in Squish's order.
  struct ZoneOutbound {
    std::uint16_t zone;
    std::string_view path;
  };
  std::vector<ZoneOutbound> zoneOutbounds;
  // An Include naming NODES.CFG: exactly, or only in another case.
  enum class Include : std::uint8_t { None, Exact, OtherCase };
  Include include = Include::None;
  // Whether SQUISH.CFG's text before the Include's place ends with a line
  // end (an empty one counts as ended).
  bool ended = true;
  // Where "Include NODES.CFG" goes: before SQUISH.CFG's first Ctrl-Z, which
  // ends the file for DOS, OS/2 and Windows Squish; npos: at its end.
  std::size_t includeAt = std::string_view::npos;
  // Whether some file has a LogFile statement; the file the last Compress
  // statement names; the last DefaultPacker after a Compress statement
  // (before one Squish knows no packer).
  bool logFile = false;
  std::optional<std::string_view> compressFile;
  std::optional<std::string_view> defaultPacker;

  // The later OutBound line whose folder Squish fills with the mail of
  // `zone`: the last one of that zone or of zone 0; none for the main
  // outbound. Zones 4096 to 65534 always take the main outbound.
  const ZoneOutbound* outboundFor(std::uint16_t zone) const;
};

// The facts of `bytes` alone, read as DOS Squish reads them: an Include
// other than of NODES.CFG is not looked into. They view `bytes`, which must
// outlive them.
ExistingSquish readExistingSquish(std::string_view bytes);

// Why an Include of SQUISH.CFG, or of a file it includes, was not read.
struct IncludeProblem {
  enum class Kind : std::uint8_t {
    Warning,  // not read, and so not counted: missing, not looked up, or a loop
    Stop,     // there but not to be read: the run writes nothing
  };
  Kind kind = Kind::Warning;
  std::string file;  // the file the Include stands in, as the lookup names it
  std::size_t line = 0;
  std::string name;   // the file it names, as written
  std::string found;  // Stop: the file as the lookup names it
  std::string why;
};

// The whole reading: the facts, what kept an Include from being read, and
// the files read besides SQUISH.CFG, whose bytes the facts view.
struct SquishReading {
  ExistingSquish facts;
  std::vector<IncludeProblem> problems;
  squishcfg::Configuration files;

  // The first problem that stops the run, if any.
  const IncludeProblem* stop() const;
};

// The facts of SQUISH.CFG's `bytes` (viewed: they must outlive the result)
// as the `port`'s Squish reads them, with the files it includes found
// through `includes`, but for NODES.CFG; each file as tolvane-check reads
// it, within the same limits.
SquishReading readSquishWithIncludes(std::string_view bytes, const squishcfg::FileLookup& includes,
                                     squishcfg::Port port = squishcfg::Port::Dos);

// SQUISH.CFG with "Include NODES.CFG" in its own line ends, after a line
// end when the text before it has none: at its end, or before its first
// Ctrl-Z; every other byte as it was. The Unix port, to which Ctrl-Z is a
// byte like any other, reads the line the same.
class IncludedSquish final : public platform::FileText {
 public:
  IncludedSquish(std::string_view old, const ExistingSquish& facts) : old_(old), facts_(facts) {}
  bool writeTo(platform::TextSink& sink) override;

 private:
  std::string_view old_;
  const ExistingSquish& facts_;
};

}  // namespace tolvane
