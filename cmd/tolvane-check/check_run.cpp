// tolvane-check's run: its own option loop, reading the checked file and
// looking up the files beside it, the report and the status.

#include "cmd/tolvane-check/check_run.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/options.h"
#include "check/check.h"

namespace tolvane::check_program {

namespace {

namespace fs = std::filesystem;
using tolvane::check::Port;

// Twenty times tolvane's largest output, and more than a Squish configuration
// holds that keeps its areas in SQUISH.CFG; it keeps a device or a pipe that
// never ends, and a file of nothing but findings, from taking all memory.
constexpr std::size_t kMostBytes = 2u << 20;
constexpr std::string_view kUsage = "Usage: tolvane-check [--unix] [FILE]\n";

constexpr std::string_view kHelp =
    "Reads a Squish configuration, FILE or SQUISH.CFG in the current directory,\n"
    "with the files it includes and its routing file, the way Squish 1.12 reads\n"
    "them, and reports one finding a line as FILE:LINE: error|warning|note: message,\n"
    "then a summary.\n"
    "  error    Squish crashes or stops\n"
    "  warning  Squish reads the line differently from what it says, or ignores it\n"
    "  note     what the sysop should know\n"
    "\n"
    "  --unix     check for the Unix port of Squish, which keeps the CR of CR LF\n"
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

// The whole file, or the reason it cannot be read. A directory is told
// apart on every host: some open it and fail to read, others refuse it.
constexpr std::string_view kTooLarge = "more than the 2 MiB that tolvane-check reads";

std::optional<std::string> readWhole(const std::string& name, std::string& why,
                                     std::size_t mostBytes = kMostBytes) {
  std::error_code ignored;
  if (fs::is_directory(name, ignored)) {
    why = std::strerror(EISDIR);
    return std::nullopt;
  }
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) {
    why = std::strerror(errno);
    return std::nullopt;
  }
  std::string bytes;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && bytes.size() <= mostBytes) {
    bytes.append(buffer, got);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) {
    why = std::strerror(error);
    return std::nullopt;
  }
  if (bytes.size() > mostBytes) {
    why = kTooLarge;
    return std::nullopt;
  }
  return bytes;
}

// An entry of `dir` named `name`, exactly as Unix finds it, or with
// `anyCase` also one whose name differs only in the case of its letters, as
// DOS finds it. The names are compared here, so the host's own rules do not
// count.
std::optional<fs::path> entryOf(const fs::path& dir, std::string_view name, bool anyCase) {
  if (name == "." || name == "..") {
    return dir / std::string(name);
  }
  std::optional<fs::path> found;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    try {
      const std::string entry = it->path().filename().string();
      if (entry == name) {
        return it->path();
      }
      if (anyCase && !found && tolvane::check::sameLetters(entry, name)) {
        found = it->path();
      }
    } catch (const std::exception&) {
      // A name this host cannot spell in bytes is no name Squish could give.
    }
  }
  return found;
}

// The files beside the checked one, looked up one folder part at a time.
class DiskFiles : public tolvane::check::FileLookup {
 public:
  explicit DiskFiles(fs::path dir, std::string shownDir)
      : dir_(std::move(dir)), shownDir_(std::move(shownDir)) {}

  tolvane::check::FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                                 std::size_t mostBytes) const override {
    using tolvane::check::FoundFile;
    FoundFile found;
    fs::path at = dir_;
    std::string shown = shownDir_;
    std::error_code error;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::optional<fs::path> entry = entryOf(at, parts[i], anyCase);
      if (!entry || (i + 1 < parts.size() && !fs::is_directory(*entry, error))) {
        return found;
      }
      at = *entry;
      if (!shown.empty()) {
        shown += '/';
      }
      shown += entry->filename().string();
    }
    found.name = shown;
    found.key = fs::weakly_canonical(at, error).string();
    if (error) {
      found.key = at.string();
    }
    if (!fs::exists(at, error)) {
      return found;
    }
    std::string why;
    const std::optional<std::string> bytes = readWhole(at.string(), why, mostBytes);
    if (!bytes) {
      found.kind = why == kTooLarge ? FoundFile::Kind::TooLarge : FoundFile::Kind::Unreadable;
      found.why = why;
      return found;
    }
    found.kind = FoundFile::Kind::Found;
    found.bytes = *bytes;
    return found;
  }

 private:
  fs::path dir_;
  std::string shownDir_;
};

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
  const std::optional<std::string> bytes = readWhole(check.fileName, why);
  if (!bytes) {
    write(stderr, std::string(kName) + ": cannot read " + check.fileName + ": " + why + "\n");
    return 2;
  }
  const std::string shownDir = fs::path(check.fileName).parent_path().generic_string();
  const DiskFiles files(shownDir.empty() ? fs::path(".") : fs::path(shownDir), shownDir);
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
