/*
 * Runs the tolvane-show command, from the command line to the exit status. showFile answers help,
 * version and wrong usage first, then picks the file, has showConfiguration read it, and writes a
 * title and the description to standard output. Messages go to standard error, after whatever was
 * shown. runShow wraps all of this so that running out of memory also ends in a status.
 */
#include "cmd/tolvane-show/show_run.h"

#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/options.h"
#include "base/version.h"
#include "cmd/tolvane-show/show.h"
#include "description/description.h"
#include "fastecho/source.h"

namespace tolvane {
namespace {

constexpr std::string_view kName = "tolvane-show";

constexpr std::string_view kHelp =
    "Usage: tolvane-show [FILE]\n"
    "Shows the FastEcho configuration FILE, or $FE/FASTECHO.CFG, in the description\n"
    "language that mkimage reads back, with comments on what tolvane does with each\n"
    "area, on what the conversion leaves behind (origin lines, Hudson boards) and on\n"
    "what tolvane-nodes reads: the packer table, each node's flavour, packer,\n"
    "arcdest and links. Packet passwords are never shown.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 shown, also when tolvane refuses the file; 1 tolvane stops at one\n"
    "of its numbered checks (what was read is shown first); 2 wrong usage, or the\n"
    "file cannot be opened.\n";

// With an element size of 1, fwrite returns the number of bytes taken, so a partial write gives
// false. Empty text gives true.
bool write(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

int usageError(const std::string& what) {
  std::string text(kName);
  text += ": " + what + "\nUsage: tolvane-show [FILE]; tolvane-show --help tells more.\n";
  write(stderr, text);
  return 2;
}

int showFile(int argc, const char* const* argv, const char* fe) {
  const CommandLine line = readCommandLine(argc, argv, kShowOptions);
  switch (line.outcome) {
    case CommandLine::Outcome::Help:
      return write(stdout, kHelp) ? 0 : 2;
    case CommandLine::Outcome::Version:
      return write(stdout, versionLine(kName)) ? 0 : 2;
    case CommandLine::Outcome::UnknownOption:
    case CommandLine::Outcome::MissingValue:  // tolvane-show takes no value
      return usageError("unknown option " + std::string(line.word));
    case CommandLine::Outcome::ExtraFile:  // tolvane-show takes every file, then counts them
    case CommandLine::Outcome::Run:
      break;
  }
  const std::vector<std::string_view>& files = line.files;
  if (files.size() > 1) {
    return usageError("one file at most");
  }
  // A file named on the command line wins, and fe is then not looked at. Otherwise an fe of "/fe"
  // gives "/fe/FASTECHO.CFG", and a null fe, meaning that FE is not set, is wrong usage.
  std::string name;
  if (!files.empty()) {
    name = files.front();
  } else if (fe != nullptr) {
    name = std::string(fe) + "/FASTECHO.CFG";
  } else {
    return usageError("no file given, and FE is not set");
  }

  FileSource in(name.c_str());
  if (!in.isOpen()) {
    write(stderr, std::string(kName) + ": " + name + ": cannot open the file\n");
    return 2;
  }
  const Shown shown = showConfiguration(in, name);
  in.close();

  const std::string title = "# " + description::escaped(name, description::Spaces::AtEnds) +
                            ", as " + std::string(kName) + " " + std::string(kVersion) +
                            " reads it\n";
  // The flush is part of the test because buffered output may fail only when it is really written,
  // for instance on a full disk. After a failed step the later ones are not tried.
  const bool wrote = write(stdout, title) && write(stdout, shown.text) && std::fflush(stdout) == 0;
  // Tested before wrote, so a stop gives status 1 even if the output could not be written either.
  // The number is added only for a numbered check, as in "(check 50)".
  if (shown.stopped) {
    const std::string check =
        shown.check ? " (check " + std::to_string(*shown.check) + ")" : std::string();
    write(stderr, std::string(kName) + ": " + name + ": " + shown.words + check + "\n");
    return 1;
  }
  if (!wrote) {
    write(stderr, std::string(kName) + ": cannot write the output\n");
    return 2;
  }
  return 0;
}

}  // namespace

// The message for lack of memory is a fixed literal passed to fputs, since building a std::string
// at that point could fail in the same way. Text already written to standard output stays there.
int runShow(int argc, const char* const* argv, const char* fe) {
  try {
    return showFile(argc, argv, fe);
  } catch (const std::bad_alloc&) {
    // Status 2, as for a file that cannot be shown at all.
    std::fputs("tolvane-show: out of memory\n", stderr);
    return 2;
  }
}

}  // namespace tolvane
