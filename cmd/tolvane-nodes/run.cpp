#include "cmd/tolvane-nodes/run.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/options.h"
#include "base/path_buffer.h"
#include "base/stop.h"
#include "base/version.h"
#include "fastecho/check_words.h"
#include "fastecho/nodes.h"
#include "fastecho/read_any.h"
#include "fastecho/revision5.h"
#include "fastecho/shown_text.h"
#include "fastecho/source.h"
#include "platform/platform.h"
#include "squish/existing_squish.h"
#include "squish/folders.h"
#include "squish/nodes_text.h"
#include "squish/ordering.h"
#include "squish/output_file.h"
#include "squish/refusals.h"
#include "squish/unix_paths.h"
#include "squish/unix_squish.h"
#include "squishcfg/files.h"

namespace tolvane {
namespace {

constexpr std::string_view kName = "tolvane-nodes";

constexpr std::string_view kHelp =
    "Usage: tolvane-nodes [--unix FROM=TO]... [--create-folders] [FILE]\n"
    "Reads the FastEcho configuration FILE, or $FE/FASTECHO.CFG, and writes in the\n"
    "current directory ROUTE.CFG (a Send line for every node), then NODES.CFG (the\n"
    "Routing statement, LogFile when SQUISH.CFG names none, packet passwords,\n"
    "packers and every echo area's links), then puts \"Include NODES.CFG\" into the\n"
    "SQUISH.CFG that tolvane wrote there. Warnings go to standard error; a summary,\n"
    "with the folders Squish does not make itself, to standard output.\n"
    "\n"
    "  --unix FROM=TO    turn the whole set for the Unix port of Squish: LF line\n"
    "                    ends in SQUISH.CFG, NODES.CFG and ROUTE.CFG, SQUISH.CFG cut\n"
    "                    at its first Ctrl-Z, and every DOS path that begins with\n"
    "                    FROM (C:\\FD\\, in any case; the longest wins) made TO (a\n"
    "                    Unix folder, /srv/fido/) with slashes; a DOS path no FROM\n"
    "                    covers as the Unix port turns it. Give it for each folder.\n"
    "  --create-folders  with --unix: make the folders Squish does not make itself\n"
    "  --help            show this help and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Exit status: 0 written (warnings allowed); 1 the converter would stop at one of\n"
    "its numbered checks or refuse the file, and nothing is written; 2 wrong usage,\n"
    "or the file cannot be opened; 3 a file cannot be read or written (the files not\n"
    "yet written keep their old bytes).\n";

constexpr std::string_view kUsage =
    "Usage: tolvane-nodes [--unix FROM=TO]... [--create-folders] [FILE]; tolvane-nodes --help "
    "tells more.";

bool write(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

int usageError(const std::string& what) {
  std::string text(kName);
  text += ": " + what + "\n" + std::string(kUsage) + "\n";
  write(stderr, text);
  return 2;
}

// The command line: the name of the input and how the set is turned, or the
// status to end with at once.
struct Arguments {
  std::string name;
  std::optional<int> status;
  std::optional<std::vector<PathMap>> unix;  // --unix given: its FROM=TO
  bool createFolders = false;
};

Arguments ending(int status) {
  Arguments arguments;
  arguments.status = status;
  return arguments;
}

constexpr std::string_view kFlags[] = {"--create-folders"};
constexpr std::string_view kValued[] = {"--unix"};

Arguments readArguments(int argc, const char* const* argv, const char* fe) {
  const CommandLine line = readCommandLine(argc, argv, {kFlags, std::size_t(-1), kValued});
  switch (line.outcome) {
    case CommandLine::Outcome::Help:
      return ending(write(stdout, kHelp) ? 0 : 2);
    case CommandLine::Outcome::Version:
      return ending(write(stdout, versionLine(kName)) ? 0 : 2);
    case CommandLine::Outcome::UnknownOption:
      return ending(usageError("unknown option " + std::string(line.word)));
    case CommandLine::Outcome::MissingValue:
      return ending(usageError(std::string(line.word) + " takes FROM=TO"));
    case CommandLine::Outcome::ExtraFile:  // every file is taken, then counted
    case CommandLine::Outcome::Run:
      break;
  }
  if (line.files.size() > 1) {
    return ending(usageError("one file at most"));
  }
  Arguments arguments;
  for (const CommandLine::Valued& given : line.values) {
    std::string why;
    const std::optional<PathMap> map = readPathMap(given.value, why);
    if (!map) {
      return ending(usageError(why));
    }
    if (!arguments.unix) {
      arguments.unix.emplace();
    }
    arguments.unix->push_back(*map);
  }
  arguments.createFolders = line.given("--create-folders");
  if (arguments.createFolders && !arguments.unix) {
    return ending(usageError("--create-folders makes the folders of --unix: give --unix FROM=TO"));
  }
  if (arguments.createFolders && !platform::foldersCanBeMade()) {
    return ending(usageError("--create-folders makes folders only on POSIX hosts"));
  }
  if (!line.files.empty()) {
    arguments.name = std::string(line.files.front());
  } else if (fe != nullptr) {
    arguments.name = std::string(fe) + "/FASTECHO.CFG";
  } else {
    return ending(usageError("no file given, and FE is not set"));
  }
  return arguments;
}

// Of ROUTE.CFG only what tells whether tolvane-nodes wrote it is read, its
// first line and a line end; of SQUISH.CFG at most what tolvane-check reads
// of a file (squishcfg::kMostFileBytes).
constexpr std::size_t kRouteHeadBytes = kRouteFirstLine.size() + 2;

// What the permission bits of the files written or read here open to
// others, one warning a file: Squish runs a routing file's Dos lines and
// loads the library a configuration's Feature32 names, so only the owner may
// write them, and NODES.CFG holds the packet passwords.
std::vector<std::string> modeWarnings() {
  const auto bits = [](const char* name) { return platform::permissionBits(name).value_or(0); };
  std::vector<std::string> warnings;
  for (const std::string route : {"ROUTE.CFG", "ROUTE.NEW"}) {
    if ((bits(route.c_str()) & 022) != 0) {
      warnings.push_back(route +
                         " may be written by its group or others, and Squish runs the Dos lines "
                         "of a routing file: chmod go-w " +
                         route);
    }
  }
  const std::uint32_t nodes = bits("NODES.CFG");
  if ((nodes & 044) != 0) {
    warnings.push_back(
        "NODES.CFG may be read by its group or others, and it holds the packet passwords: chmod "
        "600 NODES.CFG");
  } else if ((nodes & 022) != 0) {
    warnings.push_back(
        "NODES.CFG may be written by its group or others, and Squish reads it as part of "
        "SQUISH.CFG: chmod 600 NODES.CFG");
  }
  if ((bits("SQUISH.CFG") & 022) != 0) {
    warnings.push_back(
        "SQUISH.CFG may be written by its group or others, and Squish loads the library a "
        "Feature32 line names: chmod go-w SQUISH.CFG");
  }
  return warnings;
}

std::string count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : ", ") + shownText(item);
  }
  return text;
}

// Reads the input with the reader its revision chooses and lists the areas
// in FASTECHO.CFG's order (Squish joins a tag's links to its area wherever
// they come, so NODES.CFG needs no sort); where the converter would stop or
// refuse, the words tolvane-show gives, for a message.
std::optional<std::string> load(FileSource& in, std::string_view name, ConfigImage& image,
                                AreaList& alist) {
  const ReadOutcome outcome = readAnyRevision(in, kName, name, image);
  if (outcome.layoutStop) {
    return *outcome.layoutStop;
  }
  std::optional<int> check = outcome.check;
  if (!check) {
    // The bytes after the area table only count for the loader's checks.
    if (image.revision5File != nullptr) {
      image.revision5File->tail = {};
    }
    const std::vector<Refusal> refusals = findRefusals(image);
    if (!refusals.empty()) {
      return std::string(image.converter) +
             " refuses this file and writes no SQUISH.CFG: " + shownText(refusals.front().what);
    }
    try {
      alist = listAreas(image);
    } catch (const Stop& stop) {
      if (stop.kind() != Stop::Kind::Assertion) {
        throw;
      }
      check = stop.assertionLine();
    }
  }
  if (check) {
    return checkWords(*check, *image.revision5File, outcome.progress) + " (check " +
           std::to_string(*check) + ")";
  }
  return std::nullopt;
}

// The folders of the set that Squish does not make itself: one a line, or
// for the Unix port one mkdir -p line, said made when they were.
std::string folderLines(std::span<const std::string_view> folders, bool unix, bool made) {
  if (folders.empty()) {
    return {};
  }
  std::string text = std::string(made ? "made these folders" : "create these folders") +
                     ", which Squish does not make itself:\n";
  if (unix) {
    return text + mkdirLine(folders) + "\n";
  }
  std::size_t size = text.size();
  for (const std::string_view folder : folders) {
    size += folder.size() + 1;
  }
  text.reserve(size);  // more when a folder's name is escaped
  for (const std::string_view folder : folders) {
    appendShownText(text, folder);
    text += '\n';
  }
  return text;
}

std::string summary(const NodesPlan& plan, std::string_view routeName, bool squish,
                    ExistingSquish::Include include) {
  const NodesPlan::Counts& c = plan.counts();
  std::string text = "NODES.CFG: " + count(c.nodes, "node", "nodes") + ", " +
                     count(c.links, "link", "links") + " in " +
                     count(c.linkAreas, "area", "areas") + ", " +
                     count(c.passwords, "password", "passwords") + "\n";
  text += std::string(routeName) + ": " + count(c.nodes, "node", "nodes") + " on " +
          count(c.sendLines, "Send line", "Send lines") + "\n";
  std::vector<std::string> left;
  if (c.recordsLeftOut != 0) {
    left.push_back(count(c.recordsLeftOut, "node record", "node records") +
                   " (no node, or merged)");
  }
  if (c.passwordsLeftOut != 0) {
    left.push_back(count(c.passwordsLeftOut, "password", "passwords"));
  }
  if (c.passiveLinks != 0) {
    left.push_back(count(c.passiveLinks, "passive link", "passive links"));
  }
  if (c.linksLeftBehind != 0) {
    left.push_back(count(c.linksLeftBehind, "link", "links") + " of areas not written as EchoArea");
  }
  if (c.areasLeftOut != 0) {
    left.push_back(count(c.areasLeftOut, "area", "areas") + " with links but no line");
  }
  if (c.emptyPassthrough != 0) {
    left.push_back(count(c.emptyPassthrough, "passthrough area", "passthrough areas") +
                   " without links");
  }
  if (c.passiveOnly != 0) {
    left.push_back(count(c.passiveOnly, "area", "areas") +
                   " linked only to passive nodes (no links line)");
  }
  if (!left.empty()) {
    std::string list;
    for (const std::string& item : left) {
      list += (list.empty() ? "" : ", ") + item;
    }
    text += "left out: " + list + "\n";
  }
  if (!squish) {
    text += "SQUISH.CFG: not found; it must include NODES.CFG (a line \"Include NODES.CFG\")\n";
  } else if (include == ExistingSquish::Include::None) {
    text += "SQUISH.CFG: Include NODES.CFG appended\n";
  } else {
    text += "SQUISH.CFG: already includes NODES.CFG\n";
  }
  if (!plan.archivers().empty()) {
    text += "compress.cfg must define these Archivers: " + joined(plan.archivers()) + "\n";
  }
  return text;
}

// Squish's default packer, in words: the last DefaultPacker of SQUISH.CFG
// and its files (after their Compress), else the first Archiver of the file
// Compress names, read as tolvane-check reads it; or that none was found.
std::string defaultPackerWords(const ExistingSquish& facts, const squishcfg::FileLookup& files,
                               squishcfg::Port port) {
  if (facts.defaultPacker) {
    return "Squish's default packer, " + shownText(*facts.defaultPacker) +
           " (the DefaultPacker of SQUISH.CFG)";
  }
  if (!facts.compressFile) {
    return "Squish's default packer, of which none was found (no DefaultPacker, no Compress)";
  }
  const std::string name = shownText(*facts.compressFile);
  const squishcfg::NameParts parts = squishcfg::namePartsOf(*facts.compressFile);
  if (!parts.lookedUp) {
    return "Squish's default packer, the first Archiver of " + name + ", which is not looked up";
  }
  const squishcfg::FoundFile found =
      files.find(parts.parts, port == squishcfg::Port::Dos, squishcfg::kMostFileBytes);
  if (found.kind != squishcfg::FoundFile::Kind::Found) {
    return "Squish's default packer, of which none was found (no DefaultPacker, and " + name +
           " cannot be read)";
  }
  std::optional<std::string> first;
  squishcfg::forEachLine(squishcfg::textOf(found.bytes, port), [&](const squishcfg::Line& line) {
    squishcfg::Words words(line.readBytes(port));  // its words end at a NUL or ";"
    if (!first && squishcfg::sameLetters(words.next(), "Archiver")) {
      const std::string_view archiver = words.next();
      if (!archiver.empty()) {
        first = std::string(archiver);
      }
    }
  });
  if (!first) {
    return "Squish's default packer, of which none was found (no DefaultPacker, and no Archiver "
           "in " +
           name + ")";
  }
  return "Squish's default packer, " + shownText(*first) + " (the first Archiver of " + name + ")";
}

int writeNodes(int argc, const char* const* argv, const char* fe) {
  const Arguments arguments = readArguments(argc, argv, fe);
  if (arguments.status) {
    return *arguments.status;
  }
  const std::string& name = arguments.name;
  const std::string prefix = std::string(kName) + ": ";

  FileSource in(name.c_str());
  if (!in.isOpen()) {
    write(stderr, prefix + shownText(name) + ": cannot open the file\n");
    return 2;
  }
  ConfigImage image;
  AreaList alist;
  if (const auto why = load(in, shownText(name), image, alist)) {
    in.close();
    write(stderr, prefix + shownText(name) + ": " + *why + "; nothing is written\n");
    return 1;
  }
  in.close();

  using Found = platform::FileBytes::State;
  const platform::FileBytes squishFile =
      platform::readPlainFile("SQUISH.CFG", squishcfg::kMostFileBytes);
  const platform::FileBytes route =
      platform::readPlainFile("ROUTE.CFG", kRouteHeadBytes, platform::Longer::Cut);
  // A file that another user may have planted is not taken: their ROUTE.CFG
  // would have its Dos lines run when Squish packs, named by NODES.CFG.
  for (const auto& [file, found] :
       {std::pair{"SQUISH.CFG", &squishFile}, std::pair{"ROUTE.CFG", &route}}) {
    if (found->state == Found::Planted) {
      write(stderr, prefix + "cannot read " + file + ": " + found->why + "\n");
      return 3;
    }
  }
  const bool routeUnreadable = route.state == Found::Unreadable;
  const bool routeKept =
      routeUnreadable || (route.state == Found::Read && !writtenByNodes(route.bytes));
  const char* const routeName = routeKept ? "ROUTE.NEW" : "ROUTE.CFG";
  if (squishFile.state == Found::Unreadable || squishFile.state == Found::TooLarge) {
    // Its line ends, its Secure lines and whether it includes NODES.CFG are
    // unknown, and the Include cannot be appended: nothing is written, so
    // that no Routing statement or Secure goes in on a guess.
    const std::string why = squishFile.state == Found::TooLarge
                                ? "SQUISH.CFG holds more than the 2 MiB that tolvane-nodes reads"
                                : "SQUISH.CFG exists but cannot be read";
    write(stderr, prefix + why + "; not written: " + routeName + ", NODES.CFG, SQUISH.CFG\n");
    return 3;
  }
  const bool squishRead = squishFile.state == Found::Read;
  const bool unix = arguments.unix.has_value();
  const squishcfg::Port port = unix ? squishcfg::Port::Unix : squishcfg::Port::Dos;
  UnixPaths paths(unix ? *arguments.unix : std::vector<PathMap>{});
  // For the Unix port SQUISH.CFG is turned first, and read as that port
  // reads the turned text.
  std::string turnedText;
  std::string_view squishText = squishRead ? squishFile.bytes : std::string_view();
  bool linesCut = false;
  if (unix && squishRead) {
    TurnedSquish turned = turnSquish(squishFile.bytes, paths);
    turnedText = std::move(turned.text);
    squishText = turnedText;
    linesCut = turned.linesCut;
  }
  const squishcfg::DiskFiles diskFiles("", "");
  std::optional<SquishReading> reading;
  if (squishRead) {
    reading.emplace(readSquishWithIncludes(squishText, diskFiles, port));
    if (const IncludeProblem* stop = reading->stop()) {
      write(stderr, prefix + "cannot read " + stop->found + ": " + stop->why + "\n");
      return 3;
    }
  }
  const ExistingSquish* squish = reading ? &reading->facts : nullptr;
  const ExistingSquish::Include include = squish ? squish->include : ExistingSquish::Include::None;
  const bool squishChanged = squishRead && (include == ExistingSquish::Include::None ||
                                            (unix && squishText != squishFile.bytes));
  // In this order, so that a run cut short never leaves a Routing statement
  // naming a missing file. Every name is judged before the first is written.
  std::vector<const char*> files = {routeName, "NODES.CFG"};
  if (squishChanged) {
    files.push_back("SQUISH.CFG");
  }
  for (const char* file : files) {
    if (const platform::Planted planted = platform::plantedAt(file)) {
      write(stderr, prefix + "cannot write " + file + ": " + planted.why() + "\n");
      return 3;
    }
  }
  const std::string defaultPacker =
      squish ? defaultPackerWords(*squish, diskFiles, port) : std::string();
  // Made after the files are read, so that the room its building takes and
  // gives back serves the plan.
  const NodeList nodes(image);

  const NodesPlan plan(
      {image, alist, nodes, squish, name, kVersion, unix ? &paths : nullptr, defaultPacker});
  std::vector<std::string> warnings = plan.warnings();
  if (reading) {
    for (const IncludeProblem& problem : reading->problems) {
      warnings.push_back(shownText(problem.file) + ":" + std::to_string(problem.line) +
                         ": Include " + shownText(problem.name) + " is not read (" + problem.why +
                         "), so a Secure in it is not counted");
    }
  }
  if (linesCut) {
    warnings.push_back(
        "SQUISH.CFG has lines after its first Ctrl-Z, which DOS Squish never read: the turned "
        "SQUISH.CFG ends at the Ctrl-Z");
  }
  for (const std::string& uncovered : paths.uncovered()) {
    warnings.push_back("the DOS path " + shownText(uncovered) +
                       " begins with no --unix FROM: it is written as the Unix port turns it, " +
                       shownText(asThePortTurns(uncovered)));
  }
  if (routeUnreadable) {
    warnings.push_back(
        "ROUTE.CFG cannot be read and is kept: the routing lines are in ROUTE.NEW; merge them "
        "into it");
  } else if (routeKept) {
    warnings.push_back(
        "ROUTE.CFG was not written by tolvane-nodes and is kept: the routing lines are in "
        "ROUTE.NEW; merge them into it");
  }
  // The Unix port opens names exactly as written, wherever this runs.
  if (include == ExistingSquish::Include::OtherCase && (unix || platform::exactFileNames())) {
    warnings.push_back(
        "SQUISH.CFG includes NODES.CFG under another case, which the Unix port of Squish does "
        "not open: name it NODES.CFG");
  }
  for (std::string& warning : modeWarnings()) {
    warnings.push_back(std::move(warning));
  }
  std::string warningText;
  for (const std::string& warning : warnings) {
    warningText += prefix + "warning: " + warning + "\n";
  }
  write(stderr, warningText);

  PathBuffer pathBuffer;
  std::size_t done = 0;
  try {
    PlannedText routeText(plan, PlannedText::Which::Route);
    writeOutputFile(files[0], routeText, kName, pathBuffer);
    ++done;
    PlannedText nodesText(plan, PlannedText::Which::Nodes);
    // NODES.CFG holds the packet passwords: a new one is its owner's alone.
    writeOutputFile(files[1], nodesText, kName, pathBuffer, 0600);
    ++done;
    if (files.size() > 2) {
      IncludedSquish appended(squishText, *squish);
      writeOutputFile(files[2], appended, kName, pathBuffer);
      ++done;
    }
  } catch (const Stop& stop) {
    if (stop.kind() != Stop::Kind::OpenFailure) {
      throw;
    }
    std::string left;
    for (std::size_t i = done; i < files.size(); ++i) {
      left += (left.empty() ? "" : ", ") + std::string(files[i]);
    }
    write(stderr, prefix + "cannot write " + files[done] + "; not written: " + left + "\n");
    return 3;
  }

  // The folders Squish does not make itself, of the files as written.
  const std::vector<std::string_view> folders =
      foldersToMake(squishText, plan.namedFolders(), port);
  std::vector<std::string_view> made;
  if (arguments.createFolders) {
    std::string failed;
    for (const std::string_view folder : folders) {
      const std::string why = platform::makeFolders(std::string(folder));
      if (why.empty()) {
        made.push_back(folder);
      } else {
        failed += prefix + "warning: cannot make the folder " + shownText(folder) + ": " +
                  shownText(why) + "\n";
      }
    }
    write(stderr, failed);
  }
  std::string text = summary(plan, routeName, squishRead, include);
  text +=
      arguments.createFolders ? folderLines(made, false, true) : folderLines(folders, unix, false);
  const bool wrote = write(stdout, text) && std::fflush(stdout) == 0;
  if (!wrote) {
    write(stderr, prefix + "cannot write the output\n");
    return 2;
  }
  return 0;
}

}  // namespace

int runNodes(int argc, const char* const* argv, const char* fe) {
  try {
    return writeNodes(argc, argv, fe);
  } catch (const std::bad_alloc&) {
    // Status 3, as for an output that cannot be written: the input is not
    // at fault, and every file not yet replaced keeps its old bytes (a
    // replacement cut short by it leaves the old file). The message takes
    // no memory.
    std::fputs("tolvane-nodes: out of memory\n", stderr);
    return 3;
  }
}

}  // namespace tolvane
