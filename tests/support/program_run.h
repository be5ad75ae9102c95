#pragma once

// Runs the built tolvane as a separate process, the way a sysop's shell or
// batch file would, and collects what it leaves: both streams, the status
// and the files. Starting it is the host's part: program_run_posix.cpp (fork
// and exec) and program_run_win32.cpp (CreateProcessW), chosen by the build.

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

// Windows hosts: the run is held when it first calls the Windows function
// `at` (ReadFile, FlushFileBuffers, ReplaceFileW, MoveFileExW), and Ctrl-C
// (or Ctrl-Break) reaches it there the way the console delivers it, in a
// thread of its own. The held thread stays where it is unless `resume`.
struct Interruption {
  std::string at;
  bool resume = false;
  bool ctrlBreak = false;
};

struct Invocation {
  std::string program;            // the built program to start; tolvane when empty
  std::vector<std::string> argv;  // argument 0 first
  std::optional<std::string> fe;  // FE, or unset
  std::filesystem::path cwd;
  // POSIX only, like the cases that set them from here on to `trace`.
  // Limits the size of files the program may write.
  std::optional<std::uint64_t> fileSizeLimit;
  // How the program starts with SIGXFSZ: ignored, so that a write past the
  // limit fails with EFBIG whatever the program does, or at its default, as
  // a shell's `ulimit -f` leaves it, where going past the limit kills a
  // program that does not ignore the signal itself.
  bool sigxfszIgnored = true;
  std::optional<unsigned> umask;
  // Limits the program's address space (ulimit -v), in bytes.
  std::optional<std::uint64_t> addressSpaceLimit;
  // When the tests run as root, run the program as an unprivileged user, so
  // that permission bits mean what they do for a sysop. Windows needs no
  // such switch: its read-only attribute holds for every user, so there this
  // is left alone.
  bool unprivileged = false;
  std::optional<Trace> trace;
  // Windows only.
  std::optional<Interruption> interrupt;
};

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;
  std::string tracer;         // what strace itself said, in a traced run
  std::uint64_t peakKiB = 0;  // the most memory the program held (POSIX), in KiB
};

// A program started and not yet waited for (POSIX). The ending signals start
// at their defaults, as a shell starts a job in the foreground.
class Running {
 public:
  struct Process;
  explicit Running(std::unique_ptr<Process> process);
  Running(Running&&) noexcept;
  ~Running();  // waits for the program, unless wait() did
  Running& operator=(Running&&) = delete;

  // Sends `sig` to the program itself (in a traced run: to the tracee).
  void signal(int sig) const;
  // The program's process id (POSIX).
  int pid() const;
  Outcome wait();

 private:
  std::unique_ptr<Process> process_;
};

Running startTolvane(const Invocation& invocation);
Outcome runTolvane(const Invocation& invocation);

// Why strace cannot follow the program here (not installed, not allowed to
// trace, Windows, or what it would trace is not tolvane itself, such as an
// emulator), found by trying once; nothing when it can.
std::optional<std::string> whyNoTrace();

// The uid the unprivileged runs use (nobody), or the caller's own when not
// root (POSIX).
std::uint32_t unprivilegedUid();

// The built companions, to name in Invocation::program.
std::string showProgram();
std::string mkimageProgram();
std::string checkProgram();
std::string nodesProgram();
// tolvane6, the converter of revision 6.
std::string tolvane6Program();

// tolvane-check run in `cwd` with the words `args` after its name.
Outcome runCheck(const std::filesystem::path& cwd, const std::vector<std::string>& args);

// Whether the tests run on Windows, for the cases whose behaviour differs.
bool windowsHost();

// The emulator the programs run under (CMAKE_CROSSCOMPILING_EMULATOR: Wine,
// qemu-user), word by word and as one line; none when they run natively. A
// process traced there is the emulator, not the program.
const std::vector<std::string>& emulatorWords();
const std::string& emulator();

// Makes `path` belong to the user the unprivileged runs use (POSIX).
void giveToUnprivilegedUser(const std::filesystem::path& path);

// Lengthens the file `path` to `length` bytes, the new part a hole where the
// file system allows it, so that a file of gigabytes takes no room. False
// when the host cannot hold a file that long here.
bool extendSparse(const std::filesystem::path& path, std::uint64_t length);

// Windows' share modes, which say what others may do with a file while it is
// open: a running Squish holds SQUISH.CFG open with some of them.
enum Sharing : unsigned {
  kShareNothing = 0,
  kShareRead = 1,
  kShareReadWrite = 3,
  kShareAll = 7,
};

// Keeps a file open for reading in the test process, which is another process
// than the program's, sharing it only as `sharing` says. POSIX has no share
// modes: there the file is only held open.
class HeldOpen {
 public:
  HeldOpen(const std::filesystem::path& path, Sharing sharing);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;

 private:
  std::intptr_t handle_;
};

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

// Sets up the test program's own process before any case runs (on POSIX:
// umask 022).
void prepareTestProcess();

}  // namespace support
