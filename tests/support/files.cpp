// Reading and writing the files of a case, on any host.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "program_run.h"

namespace support {

namespace fs = std::filesystem;

#ifndef TOLVANE_EMULATOR
#error "TOLVANE_EMULATOR lists the words of the emulator the programs run under, if any"
#endif
#if !defined(TOLVANE_SHOW_PATH) || !defined(MKIMAGE_PATH) || !defined(TOLVANE_CHECK_PATH) || \
    !defined(TOLVANE_NODES_PATH) || !defined(TOLVANE6_PATH)
#error \
    "TOLVANE_SHOW_PATH, MKIMAGE_PATH, TOLVANE_CHECK_PATH and TOLVANE_NODES_PATH name the built companions"
#endif

const std::vector<std::string>& emulatorWords() {
  // The macro expands inside the braces, so an empty one gives an empty list, which command()
  // takes to mean that the program runs natively.
  static const std::vector<std::string> words{TOLVANE_EMULATOR};
  return words;
}

std::string showProgram() {
  return TOLVANE_SHOW_PATH;
}

std::string mkimageProgram() {
  return MKIMAGE_PATH;
}

std::string checkProgram() {
  return TOLVANE_CHECK_PATH;
}

Outcome runCheck(const std::filesystem::path& cwd, const std::vector<std::string>& args) {
  Invocation invocation;
  invocation.program = checkProgram();
  invocation.argv = {"tolvane-check"};
  // With args {"--unix"} the program gets {"tolvane-check", "--unix"}. fe stays unset, so on POSIX
  // the child runs without FE even when the tests' own environment has one.
  invocation.argv.insert(invocation.argv.end(), args.begin(), args.end());
  invocation.cwd = cwd;
  return runTolvane(invocation);
}

std::string nodesProgram() {
  return TOLVANE_NODES_PATH;
}

std::string tolvane6Program() {
  return TOLVANE6_PATH;
}

const std::string& emulator() {
  static const std::string line = [] {
    std::string joined;
    for (const std::string& word : emulatorWords()) {
      // The space goes before each word but the first: {"qemu", "-L"} gives "qemu -L", and no
      // words give an empty line.
      joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
  }();
  return line;
}

TempDir::TempDir() {
  const fs::path base = fs::temp_directory_path();
  std::mt19937_64 random(std::random_device{}());
  // create_directory returns false when the name is already a directory, and another name is
  // drawn; other failures, such as a missing base, throw at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The mask leaves 32 bits, so eight hex digits always suffice: 0x2A gives
    // tolvane-test-0000002a, 21 characters and the final NUL.
    char name[32];
    std::snprintf(name, sizeof name, "tolvane-test-%08llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFu));
    // Made here or already someone else's: the name decides nothing else.
    if (fs::create_directory(base / name)) {
      path_ = base / name;
      // Open to the unprivileged runs too; the tests decide what the program
      // may write inside.
      fs::permissions(path_, fs::perms::all);
      return;
    }
  }
  throw std::runtime_error("no fresh directory in " + base.string());
}

TempDir::~TempDir() {
  // A destructor must not throw, so the file system calls here take an error code and cleanup goes
  // on past a failure.
  std::error_code ignored;
  // Make everything removable again, whatever a test left read-only.
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // fs::permissions follows symbolic links, so without this test a link would change its target,
    // perhaps outside the folder. A directory gets its rights before the increment that enters it.
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  // The walk yields only what lies below path_; the folder itself needs write permission too, or
  // its entries cannot be removed.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw std::runtime_error("cannot read " + path.string());
  }
  std::stringstream text;
  // An empty file sets the fail state of `text`, but str() still returns an empty string, so it
  // reads as "" and does not throw.
  text << in.rdbuf();
  return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Also catches a failed open, since the stream is then already in its fail state.
  if (!out) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<std::string> listDir(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order; sorting lets tests compare against a literal list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace support
