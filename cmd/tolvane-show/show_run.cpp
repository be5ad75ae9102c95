/*
 * Turns the command line into a single file name, has showConfiguration read that file, and prints
 * the text it returns under a title line. Wrong usage ends the run before a file is opened. The
 * shown text goes to standard output and complaints go to standard error, so redirecting the first
 * keeps it free of the second.
 */
#include "cmd/tolvane-show/show_run.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Writes by size, so a view needs no terminating null; a short count gives false.
bool write(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

// Returns the status as well, so that a caller can report and leave in one statement.
int usageError(const std::string& what) {
  std::string text(kName);
  text += ": " + what + "\nUsage: tolvane-show [FILE]; tolvane-show --help tells more.\n";
  write(stderr, text);
  return 2;
}

}  // namespace

int runShow(int argc, const char* const* argv, const char* fe) {
  std::vector<std::string_view> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i] != nullptr ? argv[i] : "";
    if (options && word == "--help") {
      return write(stdout, kHelp) ? 0 : 2;
    }
    if (options && word == "--version") {
      const std::string version = std::string(kName) + " (tolvane) " + std::string(kVersion) + "\n";
      return write(stdout, version) ? 0 : 2;
    }
    if (options && word == "--") {
      options = false;
    } else if (options && word.size() > 1 && word[0] == '-') {
      // A lone "-" is too short to be an option and counts as a file name. After "--" every word
      // does: "-- -x" names the file "-x".
      return usageError("unknown option " + std::string(word));
    } else {
      files.push_back(word);
    }
  }
  if (files.size() > 1) {
    return usageError("one file at most");
  }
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
  const Shown shown = showConfiguration(in);
  in.close();

  const std::string title = "# " + description::escaped(name, description::Spaces::AtEnds) +
                            ", as " + std::string(kName) + " " + std::string(kVersion) +
                            " reads it\n";
  // The flush is part of the test because buffered bytes may fail only when they are pushed out.
  // It also puts the shown text out ahead of the message on standard error.
  const bool wrote = write(stdout, title) && write(stdout, shown.text) && std::fflush(stdout) == 0;
  // Tested before the write result: a stopped load gives 1 even when the output failed too.
  if (shown.check) {
    write(stderr, std::string(kName) + ": " + name + ": " + shown.words + " (check " +
                      std::to_string(*shown.check) + ")\n");
    return 1;
  }
  if (!wrote) {
    write(stderr, std::string(kName) + ": cannot write the output\n");
    return 2;
  }
  return 0;
}

}  // namespace tolvane
