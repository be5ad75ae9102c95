#pragma once

// Runs the built tolvane as a separate process, the way a sysop's shell or
// batch file would, and collects what it leaves: both streams, the status
// and the files.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace support {

// POSIX hosts: the program runs under strace, attached just before the
// program starts, so the trace holds only the program's own system calls and
// the program keeps its argument 0 and its own exit status.
struct Trace {
  std::vector<std::string> options;  // such as {"-e", "trace=fsync"}
  std::filesystem::path output;      // strace -o
};

struct Invocation {
  std::vector<std::string> argv;  // argument 0 first
  std::optional<std::string> fe;  // FE, or unset
  std::filesystem::path cwd;
  // Limits the size of files the program may write.
  std::optional<std::uint64_t> fileSizeLimit;
  // How the program starts with SIGXFSZ: ignored, so that a write past the
  // limit fails with EFBIG whatever the program does, or at its default, as
  // a shell's `ulimit -f` leaves it, where going past the limit kills a
  // program that does not ignore the signal itself.
  bool sigxfszIgnored = true;
  std::optional<mode_t> umask;
  // When the tests run as root, run the program as an unprivileged user, so
  // that permission bits mean what they do for a sysop.
  bool unprivileged = false;
  std::optional<Trace> trace;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string tracer;  // what strace itself said, in a traced run
};

// A program started and not yet waited for. The ending signals start at
// their defaults, as a shell starts a job in the foreground.
class Running {
 public:
  struct Process;
  explicit Running(std::unique_ptr<Process> process);
  Running(Running&&) noexcept;
  ~Running();  // waits for the program, unless wait() did
  Running& operator=(Running&&) = delete;

  // Sends `sig` to the program itself (in a traced run: to the tracee).
  void signal(int sig) const;
  Outcome wait();

 private:
  std::unique_ptr<Process> process_;
};

Running startTolvane(const Invocation& invocation);
Outcome runTolvane(const Invocation& invocation);

// Why strace cannot follow the program here (not installed, not allowed to
// trace, or what it would trace is not tolvane itself, such as an
// emulator), found by trying once; nothing when it can.
std::optional<std::string> whyNoTrace();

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
