// Putting SQUISH.CFG in place on a POSIX host. There are two ways of writing:
//
// - Through a temporary file beside it, the usual way. The new text goes to
//   SQUISH.CFG.XXXXXX, which gets the old file's owner, group, permission
//   bits and ACL, is flushed and renamed over the old file; then the folder
//   is flushed. After a power cut the name holds the old file or the whole
//   new one.
// - In place, where the folder takes no new file, where a rename would
//   change what the name stands for (a file with other hard links, an owner,
//   group or ACL that a new file could not keep, a rename refused), and for
//   symbolic links and special files. Under an exclusive lock the old bytes
//   are read, overwritten, cut to the new length and flushed; a failure
//   part-way writes the old bytes back.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT still end the run, but a temporary is
// removed first, and during the in-place write they wait until the file is
// whole again. SIGXFSZ is ignored: a file-size limit is a write failure.

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr const char* kAccessAcl = "system.posix_acl_access";

// The temporary file that an ending signal removes; null while there is
// none. Set and cleared only while the ending signals are held.
const char* volatile pendingTemporary = nullptr;

sigset_t endingSignalSet() {
  sigset_t set;
  ::sigemptyset(&set);
  for (const int sig : kEndingSignals) {
    ::sigaddset(&set, sig);
  }
  return set;
}

// Removes the temporary, then ends the run by the same signal with its
// default action, so the shell sees a run killed by it. Only
// async-signal-safe calls.
void endRunBySignal(int sig) {
  const char* temporary = pendingTemporary;
  if (temporary != nullptr) {
    ::unlink(temporary);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(sig, &fallback, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

// For one replacement the ending signals go through endRunBySignal. SIGXFSZ
// is ignored from here to the end of the run, the message included. A
// signal the run was started with ignored (nohup, a background job of a
// shell) stays ignored.
class SignalEndings {
 public:
  SignalEndings() {
    ::signal(SIGXFSZ, SIG_IGN);
    struct sigaction handler {};
    handler.sa_handler = endRunBySignal;
    handler.sa_mask = endingSignalSet();
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &previous_[i]);
      const bool ignored =
          (previous_[i].sa_flags & SA_SIGINFO) == 0 && previous_[i].sa_handler == SIG_IGN;
      if (!ignored) {
        ::sigaction(kEndingSignals[i], &handler, nullptr);
      }
    }
  }
  ~SignalEndings() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], &previous_[i], nullptr);
    }
  }
  SignalEndings(const SignalEndings&) = delete;
  SignalEndings& operator=(const SignalEndings&) = delete;

 private:
  struct sigaction previous_[std::size(kEndingSignals)]{};
};

// Holds the ending signals while it lives; one that arrives meanwhile takes
// effect when it ends.
class HeldSignals {
 public:
  HeldSignals() {
    const sigset_t set = endingSignalSet();
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~HeldSignals() {
    const int saved = errno;
    ::sigprocmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved;
  }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

// A flush that the file or folder does not take (a device, a pipe, a
// read-only file system) is no failure: the host offers nothing more.
bool flushUnsupported(int error) {
  return error == EINVAL || error == EROFS || error == ENOTSUP;
}

// Writes all of `text` at the current position; `written` counts the bytes
// that arrived.
bool writeAll(int fd, std::string_view text, std::size_t& written) {
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes every piece of `text` at the current position; `written` counts
// the bytes that arrived.
bool writeText(int fd, FileText& text, std::size_t& written) {
  class Counted final : public TextSink {
   public:
    Counted(int fd, std::size_t& written) : fd_(fd), written_(written) {}
    bool write(std::string_view piece) override {
      std::size_t arrived = 0;
      const bool whole = writeAll(fd_, piece, arrived);
      written_ += arrived;
      return whole;
    }

   private:
    int fd_;
    std::size_t& written_;
  };
  Counted sink(fd, written);
  return text.writeTo(sink);
}

bool readAll(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(into.size()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return false;
    }
    if (n == 0) {
      return true;
    }
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

// ---- In place ----

// A device or FIFO keeps no old bytes: it is written as it is, without
// truncating.
bool writeSpecial(int fd, FileText& text) {
  std::size_t written = 0;
  const bool whole = writeText(fd, text, written) && (::fsync(fd) == 0 || flushUnsupported(errno));
  const bool closed = ::close(fd) == 0;
  return whole && closed;
}

// A new file meant for its owner alone (0600: NODES.CFG with its packet
// passwords) gets exactly that mode, whatever the umask; any other mode is
// left to the umask as usual.
bool ownModeOnly(int fd, std::uint32_t newFileMode) {
  return newFileMode != 0600 || ::fchmod(fd, 0600) == 0;
}

// Opens the file itself, never with O_CREAT where it exists: in a sticky
// folder the host refuses that for someone else's file
// (fs.protected_regular). A missing file is created; one missing behind a
// symbolic link is created where the link points, with `newFileMode`.
int openInPlace(const char* name, std::uint32_t newFileMode) {
  const int fd = ::open(name, O_RDWR | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) {
    return fd;
  }
  const int created = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode);
  if (created >= 0 && !ownModeOnly(created, newFileMode)) {
    ::close(created);
    return -1;
  }
  if (created >= 0 || errno != EEXIST) {
    return created;
  }
  return ::open(name, O_RDWR | O_CREAT | O_CLOEXEC, newFileMode);
}

// Writes `text` over the old bytes, cuts the file to its length and flushes.
// On a failure part-way the old bytes go back over what was overwritten, the
// old length is restored and flushed, and the result is false; only a
// failure of that too can leave the file damaged.
bool overwriteKeepingOld(int fd, FileText& text) {
  std::string old;
  if (!readAll(fd, old)) {
    return false;
  }
  // How far from the start the file may no longer hold the old bytes.
  std::size_t written = 0;
  bool done = ::lseek(fd, 0, SEEK_SET) == 0 && writeText(fd, text, written);
  std::size_t damaged = written;
  if (done && written < old.size()) {
    damaged = old.size();
  }
  done = done && ::ftruncate(fd, static_cast<off_t>(written)) == 0 && ::fsync(fd) == 0;
  if (done) {
    return true;
  }
  // Only the overwritten part goes back: the rest still holds the old bytes,
  // and a file-size limit that stopped the new text lies beyond it, so the
  // restore is whole and flushed.
  const std::string_view back = std::string_view(old).substr(0, std::min(damaged, old.size()));
  std::size_t restored = 0;
  if (::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, back, restored)) {
    if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0) {
      ::fsync(fd);
    }
  }
  return false;
}

bool writeInPlace(const char* name, FileText& text, std::uint32_t newFileMode) {
  struct stat target {};
  if (::stat(name, &target) == 0 && !S_ISREG(target.st_mode)) {
    // Opened for writing only: a FIFO then waits for its reader.
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    return fd >= 0 && writeSpecial(fd, text);
  }
  const int fd = openInPlace(name, newFileMode);
  if (fd < 0) {
    return false;
  }
  if (::fstat(fd, &target) != 0) {
    ::close(fd);
    return false;
  }
  if (!S_ISREG(target.st_mode)) {
    return writeSpecial(fd, text);
  }
  // Another run writing this file in place holds the lock only for its
  // write; the wait for it can still be ended by a signal. A file system
  // without locks is written unlocked. flock, not fcntl: an fcntl lock
  // would vanish when any descriptor of the file is closed.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  bool whole = false;
  {
    const HeldSignals held;
    whole = overwriteKeepingOld(fd, text);
  }
  // Once the flush has succeeded the text is on disk; an error from close
  // cannot change that, and the old bytes could no longer be put back.
  ::close(fd);
  return whole;
}

// ---- Through a temporary ----

struct OldFile {
  struct stat info {};
  std::optional<std::string> acl;  // the access ACL as the host stores it
};

// Reads the access ACL of the old file; false when it has one that cannot
// be read.
bool readAcl(int fd, std::optional<std::string>& acl) {
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, kAccessAcl, nullptr, 0);
    if (size < 0) {
      return errno == ENODATA || errno == ENOTSUP;
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, kAccessAcl, bytes.data(), bytes.size());
    if (got >= 0) {
      bytes.resize(static_cast<std::size_t>(got));
      acl = std::move(bytes);
      return true;
    }
    if (errno != ERANGE) {
      return false;
    }
  }
}

// Creates a new file SQUISH.CFG.XXXXXX beside `name` with `mode` (less the
// umask, or as the folder's default ACL says, like any new file) and
// records it for the ending signals.
int createTemporary(const char* name, mode_t mode, std::string& temporary) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                       (static_cast<std::uint64_t>(::getpid()) << 40);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // splitmix64: a fresh, well-spread value for every attempt
    seed += 0x9E3779B97F4A7C15u;
    std::uint64_t value = seed;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
    value ^= value >> 31;
    temporary = name;
    temporary += '.';
    for (int i = 0; i < 6; ++i) {
      temporary += kLetters[value % (sizeof kLetters - 1)];
      value /= sizeof kLetters - 1;
    }
    const HeldSignals held;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      pendingTemporary = temporary.c_str();
      return fd;
    }
    if (errno != EEXIST) {
      return -1;
    }
  }
  return -1;
}

void discardTemporary(const std::string& temporary) {
  const HeldSignals held;
  ::unlink(temporary.c_str());
  pendingTemporary = nullptr;
}

// Renames the temporary over `name`; 0 or the error.
int renameOver(const std::string& temporary, const char* name) {
  const HeldSignals held;
  if (::rename(temporary.c_str(), name) != 0) {
    return errno;
  }
  pendingTemporary = nullptr;
  return 0;
}

// Gives the temporary the old file's owner, group, permission bits and ACL;
// false where the host does not allow that.
bool keepIdentity(int fd, const OldFile& old) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) {
    return false;
  }
  if ((made.st_uid != old.info.st_uid || made.st_gid != old.info.st_gid) &&
      ::fchown(fd, old.info.st_uid, old.info.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, old.info.st_mode & 07777) != 0) {
    return false;
  }
  if (old.acl) {
    return ::fsetxattr(fd, kAccessAcl, old.acl->data(), old.acl->size(), 0) == 0;
  }
  // An ACL that the folder hands down to new files is none of the old file's.
  return ::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// Flushes the current directory, so that the rename itself survives a
// power cut. A folder that cannot be opened or flushed is no failure; an
// I/O error is: the new text is in place but not known to be on disk.
bool flushFolder() {
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return true;
  }
  const bool flushed = ::fsync(fd) == 0 || flushUnsupported(errno);
  ::close(fd);
  return flushed;
}

enum class Result { Replaced, Failed, WriteInPlace };

Result replaceThroughTemporary(const char* name, FileText& text, const OldFile* old,
                               std::uint32_t newFileMode) {
  std::string temporary;
  const int fd = createTemporary(name, old != nullptr ? 0600 : newFileMode, temporary);
  if (fd < 0) {
    // Only a folder closed to new files sends the text to the file itself.
    // A full disk, a quota, too many open files, ... fail with the old file
    // as it was: writing in place might not fit either.
    return errno == EACCES || errno == EPERM ? Result::WriteInPlace : Result::Failed;
  }
  if (old == nullptr && !ownModeOnly(fd, newFileMode)) {
    ::close(fd);
    discardTemporary(temporary);
    return Result::Failed;
  }
  if (old != nullptr && !keepIdentity(fd, *old)) {
    ::close(fd);
    discardTemporary(temporary);
    return Result::WriteInPlace;
  }
  std::size_t written = 0;
  const bool whole = writeText(fd, text, written) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!whole || !closed) {
    discardTemporary(temporary);
    return Result::Failed;
  }
  const int refused = renameOver(temporary, name);
  if (refused != 0) {
    discardTemporary(temporary);
    // A sticky folder refuses to rename over someone else's file (EPERM),
    // and a file mounted over cannot be renamed over (EBUSY); the file
    // itself may still be written.
    return refused == EPERM || refused == EBUSY ? Result::WriteInPlace : Result::Failed;
  }
  return flushFolder() ? Result::Replaced : Result::Failed;
}

// A second way of writing makes the text again, the same bytes.
bool finish(Result result, const char* name, FileText& text, std::uint32_t newFileMode) {
  switch (result) {
    case Result::Replaced:
      return true;
    case Result::Failed:
      return false;
    case Result::WriteInPlace:
      break;
  }
  return writeInPlace(name, text, newFileMode);
}

}  // namespace

bool replaceFile(const char* name, FileText& text, std::uint32_t newFileMode) {
  const SignalEndings endings;
  struct stat entry {};
  if (::lstat(name, &entry) != 0) {
    if (errno != ENOENT) {
      return writeInPlace(name, text, newFileMode);
    }
    return finish(replaceThroughTemporary(name, text, nullptr, newFileMode), name, text,
                  newFileMode);
  }
  if (!S_ISREG(entry.st_mode)) {
    // A symbolic link stays a link and a device a device: written through.
    return writeInPlace(name, text, newFileMode);
  }
  // A file that cannot be opened for writing is refused exactly as if it
  // were to be overwritten, and stays as it is.
  const int probe = ::open(name, O_WRONLY | O_CLOEXEC);
  if (probe < 0) {
    return false;
  }
  OldFile old;
  const bool known = ::fstat(probe, &old.info) == 0 && readAcl(probe, old.acl);
  ::close(probe);
  // Renaming over a file with other hard links would leave them the old
  // text.
  if (!known || old.info.st_nlink > 1) {
    return writeInPlace(name, text, newFileMode);
  }
  return finish(replaceThroughTemporary(name, text, &old, newFileMode), name, text, newFileMode);
}

}  // namespace tolvane::platform
