#include "squish/existing_squish.h"

#include <algorithm>
#include <array>
#include <utility>

namespace tolvane {
namespace {

constexpr std::string_view kSquishName = "SQUISH.CFG";
constexpr std::string_view kNodesName = "NODES.CFG";

// The first bytes of the lines whose statements tell a fact: a blank, tab
// or backspace before the keyword, or the first letter of BinkPoint,
// OutBound, LogFile, Compress or DefaultPacker in either case. The walk
// itself reads every Include and Secure.
constexpr std::array<bool, 256> kLooked = [] {
  std::array<bool, 256> looked{};
  for (const char c : {' ', '\t', '\b', '\n', 'B', 'O', 'L', 'C', 'D', 'b', 'o', 'l', 'c', 'd'}) {
    looked[static_cast<unsigned char>(c)] = true;
  }
  return looked;
}();

class FactsReader {
 public:
  explicit FactsReader(ExistingSquish& facts) : facts_(facts) {}

  bool loaded(std::size_t) { return true; }
  bool looksAt(char first) const { return kLooked[static_cast<unsigned char>(first)]; }

  // NODES.CFG is what the run replaces: it is left out, and noted.
  bool leaves(std::string_view name) {
    if (name == kNodesName) {
      facts_.include = ExistingSquish::Include::Exact;
    } else if (sameLetters(name, kNodesName)) {
      if (facts_.include == ExistingSquish::Include::None) {
        facts_.include = ExistingSquish::Include::OtherCase;
      }
    } else {
      return false;
    }
    return true;
  }

  void statement(const squishcfg::Statement& s) {
    squishcfg::Words rest = s.rest;
    if (s.is("BinkPoint")) {
      facts_.binkPoint = true;
    } else if (s.is("OutBound")) {
      outbound(rest);
    } else if (s.is("LogFile")) {
      facts_.logFile = true;
    } else if (s.is("Compress")) {
      if (const std::string_view name = rest.next(); !name.empty()) {
        facts_.compressFile = name;
      }
    } else if (s.is("DefaultPacker") && facts_.compressFile) {
      if (const std::string_view packer = rest.next(); !packer.empty()) {
        facts_.defaultPacker = packer;
      }
    }
  }

 private:
  void outbound(squishcfg::Words& rest) {
    const std::string_view path = rest.next();
    if (path.empty()) {
      return;
    }
    if (!facts_.mainOutbound) {
      facts_.mainOutbound.emplace(path);
      return;
    }
    facts_.zoneOutbounds.push_back({squishcfg::outboundZone(rest.next()), path});
  }

  ExistingSquish& facts_;
};

// Reads `files` from SQUISH.CFG's `bytes`, its first file, into facts.
ExistingSquish factsOf(squishcfg::Configuration& files, std::string_view bytes) {
  ExistingSquish facts;
  FactsReader reader(facts);
  files.read(reader);
  facts.secureLines = files.secures().size();
  // DOS text ends at the first Ctrl-Z, where the walk stopped.
  const std::size_t textEnd = files.files()[0].textEnd;
  const std::size_t ctrlZ = files.port() == squishcfg::Port::Dos
                                ? (textEnd < bytes.size() ? textEnd : std::string_view::npos)
                                : bytes.find(squishcfg::kCtrlZ);
  facts.includeAt = ctrlZ;
  const std::string_view before = bytes.substr(0, ctrlZ);
  facts.ended = before.empty() || before.back() == '\n';
  // LF when some line ends in LF alone and none in CR LF.
  const bool lfLines = before.find('\n') != std::string_view::npos;
  const bool crLfLines = before.find("\r\n") != std::string_view::npos;
  facts.lineEnd = lfLines && !crLfLines ? LineEnd::Lf : LineEnd::CrLf;
  return facts;
}

std::string_view stopWhy(squishcfg::Include::Kind kind) {
  using Kind = squishcfg::Include::Kind;
  return kind == Kind::TooLarge ? "more than the 2 MiB that tolvane-nodes reads"
                                : "past the 64 files and 8 MiB in all that tolvane-nodes reads";
}

// Why each Include that was not read was not: a warning where its lines
// are only left uncounted, a stop where a file stands there that is not to
// be read. Past the limits, the first Include says so.
std::vector<IncludeProblem> problemsOf(const squishcfg::Configuration& files) {
  using Kind = squishcfg::Include::Kind;
  std::vector<IncludeProblem> problems;
  bool pastLimits = false;
  for (const squishcfg::Include& include : files.includes()) {
    IncludeProblem problem;
    problem.file = files.files()[include.at.file].name;
    problem.line = include.at.line;
    problem.name = std::string(include.name);
    problem.found = include.found.empty() ? problem.name : include.found;
    switch (include.kind) {
      case Kind::Read:
      case Kind::Left:
        continue;
      case Kind::Missing:
        if (include.name.empty()) {
          continue;
        }
        problem.why = "there is no such file";
        break;
      case Kind::NotLookedUp:
        problem.why =
            "it names a drive or starts at the root, which tolvane-nodes does not look up";
        break;
      case Kind::Loop:
        problem.why =
            "it is already being read there, and Squish would read it within itself "
            "until it crashed";
        break;
      case Kind::Unreadable:
      case Kind::Planted:
        problem.kind = IncludeProblem::Kind::Stop;
        problem.why = include.why;
        break;
      case Kind::TooMuch:
        if (std::exchange(pastLimits, true)) {
          continue;
        }
        [[fallthrough]];
      case Kind::TooLarge:
        problem.kind = IncludeProblem::Kind::Stop;
        problem.why = stopWhy(include.kind);
        break;
    }
    problems.push_back(std::move(problem));
  }
  return problems;
}

}  // namespace

const ExistingSquish::ZoneOutbound* ExistingSquish::outboundFor(std::uint16_t zone) const {
  // The last line for the zone, or for every zone, wins.
  const auto last =
      std::find_if(zoneOutbounds.rbegin(), zoneOutbounds.rend(),
                   [zone](const auto& o) { return squishcfg::outboundTakes(o.zone, zone); });
  return last == zoneOutbounds.rend() ? nullptr : &*last;
}

ExistingSquish readExistingSquish(std::string_view bytes) {
  squishcfg::Configuration files(squishcfg::Port::Dos, nullptr);
  files.viewFirst(std::string(kSquishName), {}, bytes);
  return factsOf(files, bytes);
}

const IncludeProblem* SquishReading::stop() const {
  const auto it = std::find_if(problems.begin(), problems.end(), [](const IncludeProblem& p) {
    return p.kind == IncludeProblem::Kind::Stop;
  });
  return it == problems.end() ? nullptr : &*it;
}

SquishReading readSquishWithIncludes(std::string_view bytes, const squishcfg::FileLookup& includes,
                                     squishcfg::Port port) {
  SquishReading reading{{}, {}, squishcfg::Configuration(port, &includes)};
  reading.files.viewFirst(std::string(kSquishName), {}, bytes);
  reading.facts = factsOf(reading.files, bytes);
  reading.problems = problemsOf(reading.files);
  return reading;
}

bool IncludedSquish::writeTo(platform::TextSink& sink) {
  const std::string_view end = lineEndText(facts_.lineEnd);
  std::string added = facts_.ended ? "" : std::string(end);
  added += "Include ";
  added += kNodesName;
  added += end;
  const std::size_t at = std::min(facts_.includeAt, old_.size());
  // The old bytes a piece at a time, the line in their midst.
  return writePieces(sink, old_.substr(0, at)) && sink.write(added) &&
         writePieces(sink, old_.substr(at));
}

}  // namespace tolvane
