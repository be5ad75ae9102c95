#pragma once

// Runs the built tolvane as a separate process, the way a sysop's shell or
// batch file would, and collects what it leaves: both streams, the status
// and the files.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace support {

struct Invocation {
  std::vector<std::string> argv;  // argument 0 first
  std::optional<std::string> fe;  // FE, or unset
  std::filesystem::path cwd;
  // Limits the size of files the program may write (it then sees EFBIG).
  std::optional<std::uint64_t> fileSizeLimit;
  std::optional<mode_t> umask;
  // When the tests run as root, run the program as an unprivileged user, so
  // that permission bits mean what they do for a sysop.
  bool unprivileged = false;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
};

Outcome runTolvane(const Invocation& invocation);

// The uid the unprivileged runs use (nobody), or the caller's own when not root.
uid_t unprivilegedUid();

// A fresh directory, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Names of the entries of a directory, sorted.
std::vector<std::string> listDir(const std::filesystem::path& dir);

}  // namespace support
