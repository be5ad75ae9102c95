// Starting the program on a POSIX host: fork, exec, pipes for both streams.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "program_run.h"

#ifndef TOLVANE_PATH
#error "TOLVANE_PATH names the built program"
#endif

extern char** environ;

namespace support {
namespace {

constexpr uid_t kNobody = 65534;

// The child's environment: the caller's, without FE, with FE as asked.
std::vector<std::string> childEnvironment(const std::optional<std::string>& fe) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "FE=", 3) != 0) {
      env.emplace_back(*e);
    }
  }
  if (fe) {
    env.push_back("FE=" + *fe);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (auto& w : words) {
    out.push_back(w.data());
  }
  out.push_back(nullptr);
  return out;
}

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
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

// The program as an unprivileged user can start it: the build tree may lie in
// a folder only its owner can enter, so a copy is made in one open to all.
const std::string& reachableProgram() {
  static const TempDir copyDir;
  static const std::string path = [] {
    const std::filesystem::path copy = copyDir / "tolvane";
    std::filesystem::copy_file(TOLVANE_PATH, copy);
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                  std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                  std::filesystem::perms::others_exec);
    return copy.string();
  }();
  return path;
}

}  // namespace

uid_t unprivilegedUid() {
  return ::geteuid() == 0 ? kNobody : ::geteuid();
}

Outcome runTolvane(const Invocation& invocation) {
  std::vector<std::string> args = invocation.argv;
  std::vector<std::string> env = childEnvironment(invocation.fe);
  std::vector<char*> argv = pointers(args);
  std::vector<char*> envp = pointers(env);
  const bool dropRoot = invocation.unprivileged && ::geteuid() == 0;
  const std::string program = dropRoot ? reachableProgram() : std::string(TOLVANE_PATH);

  int outPipe[2];
  int errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (!invocation.cwd.empty() && ::chdir(invocation.cwd.c_str()) != 0) {
      ::_exit(125);
    }
    if (invocation.fileSizeLimit) {
      // Past the limit a write fails with EFBIG instead of killing the process.
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*invocation.fileSizeLimit, *invocation.fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (invocation.umask) {
      ::umask(*invocation.umask);
    }
    if (dropRoot) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(126);
      }
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  Outcome outcome;
  drain(outPipe[0], errPipe[0], outcome.out, outcome.err);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("waitpid failed");
    }
  }
  if (WIFEXITED(wstatus)) {
    outcome.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    outcome.signal = WTERMSIG(wstatus);
  }
  return outcome;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tolvane-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  path_ = pattern;
  // Open to the unprivileged runs too; the tests decide what the program may
  // write inside.
  std::filesystem::permissions(path_, std::filesystem::perms::all);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again, whatever a test left read-only.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace support
