// tolvane-check's run: its own option loop, reading the checked file and
// looking up the files beside it, the report and the status.

#include "cmd/tolvane-check/check_run.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/options.h"
#include "check/check.h"
#include "platform/platform.h"
#include "squishcfg/files.h"

namespace tolvane::check_program {

namespace {

namespace fs = std::filesystem;
using tolvane::check::Port;

constexpr std::string_view kUsage = "Usage: tolvane-check [--unix] [FILE]\n";

constexpr std::string_view kHelp =
    "Reads a Squish configuration, FILE or SQUISH.CFG in the current directory,\n"
    "with the files it includes and its routing file, the way Squish 1.12 reads\n"
    "them, and reports one finding a line as FILE:LINE: error|warning|note: message,\n"
    "then a summary.\n"
    "  error    Squish crashes, stops or sets mail aside\n"
    "  warning  Squish reads the line differently from what it says, or ignores it\n"
    "  note     what the sysop should know\n"
    "\n"
    "  --unix     check for the Unix port of Squish, which keeps the CR of CR LF,\n"
    "             reads past a Ctrl-Z, makes few of the folders it needs and\n"
    "             runs archivers only by their full path: those folders and\n"
    "             programs are looked up on this machine, relative ones beside FILE\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "Exit status: 0 nothing but notes, 1 warnings or errors, 2 the file cannot be\n"
    "read or the command line is wrong.\n";

int usageError(std::string_view what, std::string_view word) {
  std::string text(kName);
  text += ": ";
  text += what;
  text += word;
  text += '\n';
  text += kUsage;
  write(stderr, text);
  return 2;
}

// The checked file, as every file beside it is read: a plain file of at
// most 2 MiB, which another user has not put in a shared folder; or why it
// cannot be had.
std::optional<std::string> readChecked(const std::string& name, std::string& why) {
  platform::FileBytes found = platform::readPlainFile(name.c_str(), squishcfg::kMostFileBytes);
  if (found.state == platform::FileBytes::State::TooLarge) {
    why = "more than the 2 MiB that tolvane-check reads";
    return std::nullopt;
  }
  if (found.state != platform::FileBytes::State::Read) {
    why = found.why;
    return std::nullopt;
  }
  return std::move(found.bytes);
}

}  // namespace

int runCheck(int argc, char** argv) {
  // One file at a time: the second is refused before any word after it is
  // looked at, so `tolvane-check a b --help` is a wrong command line.
  static constexpr std::string_view kFlags[] = {"--unix"};
  const CommandLine line = readCommandLine(argc, argv, {kFlags, 1});
  switch (line.outcome) {
    case CommandLine::Outcome::Help:
      write(stdout, kUsage);
      write(stdout, kHelp);
      return 0;
    case CommandLine::Outcome::Version:
      write(stdout, versionLine(kName));
      return 0;
    case CommandLine::Outcome::UnknownOption:
    case CommandLine::Outcome::MissingValue:  // tolvane-check takes no value
      return usageError("unknown option ", line.word);
    case CommandLine::Outcome::ExtraFile:
      return usageError("one file at a time: ", line.word);
    case CommandLine::Outcome::Run:
      break;
  }

  tolvane::check::CheckOptions check;
  check.port = line.given("--unix") ? Port::Unix : Port::Dos;
  check.fileName = line.files.empty() ? std::string("SQUISH.CFG") : std::string(line.files[0]);
  std::string why;
  const std::optional<std::string> bytes = readChecked(check.fileName, why);
  if (!bytes) {
    write(stderr, std::string(kName) + ": cannot read " + check.fileName + ": " + why + "\n");
    return 2;
  }
  const std::string shownDir = fs::path(check.fileName).parent_path().generic_string();
  const squishcfg::DiskFiles files(shownDir, shownDir);
  check.files = &files;
  std::error_code ignored;
  check.fileKey = fs::weakly_canonical(check.fileName, ignored).string();

  const tolvane::check::CheckResult result = tolvane::check::checkSquishConfig(*bytes, check);
  for (const tolvane::check::Finding& finding : result.findings) {
    write(stdout, tolvane::check::findingLine(result, finding));
  }
  write(stdout, tolvane::check::summaryLine(result));
  return result.status();
}

}  // namespace tolvane::check_program
