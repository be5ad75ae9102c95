// peakrss: runs a command and prints its peak resident memory in KiB and its
// minor page faults, both exact:
//   peakrss RESULT COMMAND ARG...
// The kernel's own peak (getrusage's ru_maxrss, which /usr/bin/time -f %M
// prints) is made from counters that each CPU keeps and adds in only now
// and then, so it may fall short of the truth by some pages a CPU: on a
// machine of many cores it read 976 KiB for a run that held 1120. Here the
// command runs under ptrace, stopped at every system call and at its exit,
// and at each stop its pages are counted from its page tables
// (/proc/PID/smaps_rollup). Its resident memory only shrinks in a system
// call (munmap, brk, madvise), so the most of these counts is its peak.
// Writes "KIB FAULTS" to the file RESULT (the command keeps standard output
// and error) and exits 0 when the command did; otherwise it exits 1, or 2
// where it cannot trace (ptrace not allowed).

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A child that cannot be traced says so with this status.
constexpr int kNoTrace = 125;

// The command's resident memory now, in KiB, or -1.
long residentKiB(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(pid));
  std::FILE* const file = std::fopen(path, "r");
  if (file == nullptr) {
    return -1;
  }
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "Rss:", 4) == 0) {
      kib = std::strtol(line + 4, nullptr, 10);
      break;
    }
  }
  std::fclose(file);
  return kib;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: peakrss RESULT COMMAND ARG...\n");
    return 1;
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("peakrss: fork");
    return 1;
  }
  if (pid == 0) {
    if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
      ::_exit(kNoTrace);
    }
    // Stopped until the tracer has set its options.
    ::raise(SIGSTOP);
    ::execvp(argv[2], argv + 2);
    ::_exit(127);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) {
    const bool untraced = WIFEXITED(status) && WEXITSTATUS(status) == kNoTrace;
    std::fprintf(stderr, "peakrss: %s\n",
                 untraced ? "ptrace is not allowed here" : "the command did not start");
    return untraced ? 2 : 1;
  }
  const long options = PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL;
  if (::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(options)) != 0) {
    std::perror("peakrss: ptrace");
    ::kill(pid, SIGKILL);
    return 2;
  }
  long peak = 0;
  long signal = 0;
  // Counted only once the command runs: before its exec the child holds a
  // copy of this program.
  bool started = false;
  rusage usage{};
  for (;;) {
    if (::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(signal)) != 0) {
      break;
    }
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFSTOPPED(status)) {
      break;
    }
    signal = 0;
    const int stop = WSTOPSIG(status);
    const bool exiting = status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8);
    if (stop == (SIGTRAP | 0x80) || exiting) {
      if (started) {
        const long kib = residentKiB(pid);
        peak = kib > peak ? kib : peak;
      }
    } else if (stop == SIGTRAP && !started) {
      // The stop that follows the exec, the tracer's own.
      started = true;
    } else {
      // A signal meant for the command: delivered.
      signal = stop;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak <= 0) {
    std::fprintf(stderr, "peakrss: %s failed\n", argv[2]);
    return 1;
  }
  std::FILE* const result = std::fopen(argv[1], "w");
  if (result == nullptr || std::fprintf(result, "%ld %ld\n", peak, usage.ru_minflt) < 0 ||
      std::fclose(result) != 0) {
    std::perror("peakrss: the result");
    return 1;
  }
  return 0;
}
