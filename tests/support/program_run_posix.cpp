// Starting the program on a POSIX host: fork, exec, pipes for both streams;
// strace attached to it where a case asks.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <stdexcept>

#include "program_run.h"

#ifndef TOLVANE_PATH
#error "TOLVANE_PATH names the built program"
#endif

// POSIX leaves it to the program to declare this array itself.
extern char** environ;

namespace support {
namespace {

// Serves as both user and group number when startChild gives up root.
constexpr uid_t kNobody = 65534;

// What is executed: the program itself, or the emulator with the program and
// its arguments after its own words. qemu-user takes argument 0 from its -0
// option.
std::vector<std::string> command(const std::string& program, const std::vector<std::string>& argv) {
  std::vector<std::string> words = emulatorWords();
  // Run natively, the arguments stay as they are: the path goes to exec separately, so argument 0
  // may differ from it.
  if (words.empty()) {
    return argv;
  }
  // With the emulator words {"qemu-arm"}, the program /b/tolvane and the arguments {"tolvane",
  // "-4"}, this gives: qemu-arm -0 tolvane /b/tolvane -4.
  words.insert(words.end(), {"-0", argv.empty() ? std::string() : argv[0], program});
  if (!argv.empty()) {
    words.insert(words.end(), argv.begin() + 1, argv.end());
  }
  return words;
}

// The child's environment: the caller's, without FE, with FE as asked. A
// traced run also turns LeakSanitizer off (in the sanitized build), which
// cannot work under a tracer.
std::vector<std::string> childEnvironment(const Invocation& invocation) {
  std::vector<std::string> env;
  std::string asan;
  for (char** e = environ; *e != nullptr; ++e) {
    // Held back rather than copied, so that the child gets a single ASAN_OPTIONS entry with any
    // addition already joined on.
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) {
      asan = *e + 13;
    } else if (std::strncmp(*e, "FE=", 3) != 0) {
      env.emplace_back(*e);
    }
  }
  if (invocation.trace) {
    // Options are separated by colons: "a=1" becomes "a=1:detect_leaks=0".
    asan += asan.empty() ? "detect_leaks=0" : ":detect_leaks=0";
  }
  if (!asan.empty()) {
    env.push_back("ASAN_OPTIONS=" + asan);
  }
  if (invocation.fe) {
    env.push_back("FE=" + *invocation.fe);
  }
  return env;
}

// The result points into the strings of `words`, which must outlive it and stay unchanged until
// exec. The closing null is how exec finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) {
    out.push_back(w.data());
  }
  out.push_back(nullptr);
  return out;
}

// Reads both pipes side by side until each is at its end, then closes them. Reading one to its end
// first could hang: the program would block on the other once that pipe was full.
void drain(int outFd, int errFd, std::string& out, std::string& err) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  std::string* into[2] = {&out, &err};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw std::runtime_error("poll failed");
    }
    for (int i = 0; i < 2; ++i) {
      // A hang-up is reported here even though only POLLIN was asked for; the read below then
      // returns 0 and closes that pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// The program as an unprivileged user can start it: the build tree may lie in
// a folder only its owner can enter, so a copy is made in one open to all.
std::string reachableProgram(const std::string& program) {
  static const TempDir copyDir;
  static std::map<std::string, std::string> copies;
  // The new entry already counts in copies.size(), so the first copy is named "1-tolvane". The
  // number keeps apart programs of the same file name from different folders.
  auto [entry, made] = copies.try_emplace(program);
  if (made) {
    const std::filesystem::path copy =
        copyDir /
        (std::to_string(copies.size()) + "-" + std::filesystem::path(program).filename().string());
    std::filesystem::copy_file(program, copy);
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    entry->second = copy.string();
  }
  return entry->second;
}

}  // namespace

std::uint32_t unprivilegedUid() {
  return ::geteuid() == 0 ? kNobody : ::geteuid();
}

bool windowsHost() {
  return false;
}

void giveToUnprivilegedUser(const std::filesystem::path& path) {
  // A group of -1 leaves the file's group as it is.
  if (::chown(path.c_str(), unprivilegedUid(), static_cast<gid_t>(-1)) != 0) {
    throw std::runtime_error("chown failed: " + path.string());
  }
}

bool extendSparse(const std::filesystem::path& path, std::uint64_t length) {
  std::error_code error;
  std::filesystem::resize_file(path, length, error);
  return !error;
}

HeldOpen::HeldOpen(const std::filesystem::path& path, Sharing)
    : handle_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
  if (handle_ < 0) {
    throw std::runtime_error("cannot open " + path.string());
  }
}

HeldOpen::~HeldOpen() {
  ::close(static_cast<int>(handle_));
}

// The files a case makes get the mode a sysop's shell gives them (umask
// 022), whatever the umask the tests were started with: tolvane-nodes warns
// of a file its group or others may write.
void prepareTestProcess() {
  ::umask(022);
}

// What the parent holds of a run. A -1 means there is none: no tracer, or one already reaped, and
// no pipe. strace has an error pipe of its own, so its words don't mix with the program's.
struct Running::Process {
  pid_t pid = -1;
  pid_t tracer = -1;
  int outFd = -1;
  int errFd = -1;
  int tracerErrFd = -1;
  std::optional<Outcome> ended;  // set once waited for
};

namespace {

// The child's part before the program starts: where it runs, its limits, its
// user, its signals. Only calls that are safe between fork and exec.
[[noreturn]] void startChild(const Invocation& invocation, const std::string& program,
                             char* const* argv, char* const* envp, int outFd, int errFd) {
  ::dup2(outFd, 1);
  ::dup2(errFd, 2);
  // The exit statuses tell the failures apart: 125 for the work folder, 126 for changing the user,
  // 127 for exec. The folder is entered before root is given up, so its permissions are checked
  // against the caller.
  if (!invocation.cwd.empty() && ::chdir(invocation.cwd.c_str()) != 0) {
    ::_exit(125);
  }
  // A run ended by SIGQUIT leaves no core file in the work folder.
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  // Ignored signals stay ignored across exec, so whatever the test process ignores would otherwise
  // pass to the program.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM,
                        SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE}) {
    ::signal(sig, SIG_DFL);
  }
  // The mask of blocked signals survives exec too, and a blocked signal would never reach the
  // program.
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (invocation.fileSizeLimit) {
    // Must follow the loop above, which has just set SIGXFSZ to its default.
    if (invocation.sigxfszIgnored) {
      ::signal(SIGXFSZ, SIG_IGN);
    }
    const rlimit limit{*invocation.fileSizeLimit, *invocation.fileSizeLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (invocation.addressSpaceLimit) {
    const rlimit limit{*invocation.addressSpaceLimit, *invocation.addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);
  }
  if (invocation.umask) {
    ::umask(static_cast<mode_t>(*invocation.umask));
  }
  if (invocation.unprivileged && ::geteuid() == 0) {
    // Groups go first: after setuid the process is no longer root and may not change them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
      ::_exit(126);
    }
  }
  if (invocation.trace) {
    // Waits here for strace to attach; any tracer may (Yama).
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    ::raise(SIGSTOP);
  }
  // The program itself, or the emulator, which may be named for the PATH.
  ::execvpe(program.c_str(), argv, envp);
  ::_exit(127);
}

// Reads who traces `pid` from /proc: the line "TracerPid:" followed by a tab and 812 gives 812.
// The result is 0 when nobody does or the file cannot be read.
pid_t tracerOf(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("TracerPid:", 0) == 0) {
      return static_cast<pid_t>(std::stol(line.substr(10)));
    }
  }
  return 0;
}

// Starts strace on the stopped child and lets the child go on once strace
// holds it. False when strace ended (or never started) first.
bool attachTracer(Running::Process& process, const Trace& trace) {
  // With -o the trace goes to its file and -qq drops the attach messages, which leaves the error
  // pipe for what strace complains about.
  std::vector<std::string> words = {
      "strace", "-f", "-qq", "-o", trace.output.string(), "-p", std::to_string(process.pid)};
  words.insert(words.end(), trace.options.begin(), trace.options.end());
  std::vector<char*> argv = pointers(words);
  int errPipe[2];
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  process.tracer = ::fork();
  if (process.tracer < 0) {
    throw std::runtime_error("fork failed");
  }
  if (process.tracer == 0) {
    ::dup2(errPipe[1], 2);
    ::execvp("strace", argv.data());
    static constexpr char kMissing[] =
        "cannot start strace: is the Debian package strace installed?\n";
    [[maybe_unused]] const ssize_t told = ::write(2, kMissing, sizeof kMissing - 1);
    ::_exit(127);
  }
  ::close(errPipe[1]);
  // Stored before the waiting starts, so that wait() can still collect strace's message when
  // attaching fails.
  process.tracerErrFd = errPipe[0];
  // 20000 rounds of 500 microseconds make at least 10 seconds before giving up.
  for (int waited = 0; waited < 20000; ++waited) {
    // Letting the child go any earlier would leave its first system calls, the execve among them,
    // out of the trace.
    if (tracerOf(process.pid) == process.tracer) {
      ::kill(process.pid, SIGCONT);
      return true;
    }
    int wstatus = 0;
    if (::waitpid(process.tracer, &wstatus, WNOHANG) == process.tracer) {
      // Already reaped by the call above, so wait() must not wait for it again.
      process.tracer = -1;
      return false;
    }
    ::usleep(500);
  }
  return false;
}

std::string readAll(int fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      return text;
    }
  }
}

}  // namespace

Running::Running(std::unique_ptr<Process> process) : process_(std::move(process)) {}
Running::Running(Running&&) noexcept = default;

Running::~Running() {
  if (process_ != nullptr && !process_->ended) {
    // wait() can throw, and an exception must not leave a destructor.
    try {
      wait();
    } catch (...) {
    }
  }
}

void Running::signal(int sig) const {
  ::kill(process_->pid, sig);
}

int Running::pid() const {
  return process_->pid;
}

Outcome Running::wait() {
  Process& process = *process_;
  if (process.ended) {
    return *process.ended;
  }
  Outcome outcome;
  // Both streams are emptied before the wait: a program blocked on a full pipe would never end.
  drain(process.outFd, process.errFd, outcome.out, outcome.err);
  int wstatus = 0;
  rusage usage{};
  while (::wait4(process.pid, &wstatus, 0, &usage) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  outcome.peakKiB = static_cast<std::uint64_t>(usage.ru_maxrss);
  if (WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    outcome.signal = WTERMSIG(wstatus);
  }
  // Read after the program has ended, when strace ends too and closes its side, which is what lets
  // readAll return.
  if (process.tracerErrFd >= 0) {
    outcome.tracer = readAll(process.tracerErrFd);
    ::close(process.tracerErrFd);
  }
  if (process.tracer > 0) {
    ::waitpid(process.tracer, &wstatus, 0);
  }
  // Later calls, and the destructor, find the result here instead of waiting for a process that is
  // gone.
  process.ended = outcome;
  return outcome;
}

Running startTolvane(const Invocation& invocation) {
  if (invocation.interrupt) {
    throw std::logic_error("interrupting a run at a Windows function needs Windows");
  }
  const bool dropRoot = invocation.unprivileged && ::geteuid() == 0;
  const std::string built = invocation.program.empty() ? TOLVANE_PATH : invocation.program;
  const std::string program = dropRoot ? reachableProgram(built) : built;
  std::vector<std::string> args = command(program, invocation.argv);
  std::vector<std::string> env = childEnvironment(invocation);
  // The lists are built before the fork, so the child need not allocate memory for them; `args`
  // and `env` must live until then.
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);

  int outPipe[2];
  int errPipe[2];
  // Close-on-exec keeps these ends out of the started programs. The copies dup2 makes as 1 and 2
  // don't inherit the flag and stay open.
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  auto process = std::make_unique<Running::Process>();
  process->pid = ::fork();
  if (process->pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (process->pid == 0) {
    startChild(invocation, emulatorWords().empty() ? program : args[0], argv.data(), envp.data(),
               outPipe[1], errPipe[1]);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // With the writing ends closed in the parent, end of file arrives once the program's side has
  // closed them; otherwise drain would never finish.
  process->outFd = outPipe[0];
  process->errFd = errPipe[0];
  if (invocation.trace) {
    // Left waitable: a child that ended before it stopped is reaped by wait().
    siginfo_t info{};
    // WEXITED matters for a child that fails before its stop, such as one leaving with 125:
    // waiting for the stop alone would miss it.
    while (::waitid(P_PID, static_cast<id_t>(process->pid), &info, WSTOPPED | WEXITED | WNOWAIT) <
               0 &&
           errno == EINTR) {
    }
    if (info.si_code == CLD_STOPPED && !attachTracer(*process, *invocation.trace)) {
      // No tracer: the run ends here, with what strace said.
      ::kill(process->pid, SIGKILL);
    }
  }
  return Running(std::move(process));
}

Outcome runTolvane(const Invocation& invocation) {
  return startTolvane(invocation).wait();
}

std::optional<std::string> whyNoTrace() {
  // The trial runs on the first call only, and its answer is kept for the rest of the process.
  static const std::optional<std::string> reason = []() -> std::optional<std::string> {
    const TempDir dir;
    Invocation usage;
    usage.argv = {"tolvane"};
    usage.cwd = dir.path();
    usage.trace = Trace{{"-e", "trace=execve,write"}, dir / "trace"};
    const Outcome outcome = runTolvane(usage);
    // A run whose tracer failed was killed, so its status is -1 and not the 1 of the usage line.
    if (outcome.status != 1 || outcome.out != "Usage: tolvane -[4|5]d\n") {
      return "strace cannot follow the program here: " +
             outcome.tracer.substr(0, outcome.tracer.find('\n'));
    }
    const std::string trace = std::filesystem::exists(dir / "trace") ? readFile(dir / "trace") : "";
    // Under an emulator the execve names the emulator's path, so this text is not found.
    const std::string start = std::string("execve(\"") + TOLVANE_PATH + "\", ";
    if (trace.find(start) == std::string::npos) {
      return "strace follows another program than tolvane itself here (an emulator?): " +
             trace.substr(0, trace.find('\n'));
    }
    if (trace.find("write(1, \"Usage: tolvane") == std::string::npos) {
      return "strace does not show the program's own system calls here";
    }
    return std::nullopt;
  }();
  return reason;
}

}  // namespace support
