// Putting a file the programs write (SQUISH.CFG, NODES.CFG, ROUTE.CFG) in
// place on a POSIX host. There are two ways of writing:
//
// - Through a temporary file beside it, the usual way. The new text goes to
//   NAME.tolvane-XXXXXX, which gets the old file's owner, group, permission
//   bits and ACL, is flushed and renamed over the old file under the old
//   file's lock; then the folder is flushed. After a power cut the name holds
//   the old file or the whole new one.
// - In place, where the folder takes no new file or lets none be renamed
//   (closed to this user, append-only, immutable), where a rename would
//   change what the name stands for (a file with other hard links, an owner,
//   group or ACL that a new file could not keep, a rename refused), and for
//   symbolic links and special files. Under an exclusive lock, each old byte
//   about to be overwritten is kept, the new text written over them, and the
//   file cut to the new length only then; a failure before the cut writes the
//   kept bytes back.
//
// Both ways take the same flock on the existing file, so that two runs at
// once, through links or not, each leave one whole text. A name that
// plantedAt refuses (in a sticky folder that others may write, such as /tmp:
// another user's name, a file with other hard links, or a link through such
// a name) is left alone, whatever it is: another user could have planted it
// to have the text written where it pleases them. Each file is judged again
// once it is open, before it is locked or written, so that one swapped in
// after the name was looked at is never written.
//
// The signals that end a run (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE) still end it, but a
// temporary is removed first, and during the in-place write they wait until
// the file is whole again. A reader of a pipe that goes away makes the write
// fail instead. SIGXFSZ is ignored: a file-size limit is a write failure.
// Each temporary is locked by its maker for its whole life, so that a later
// run can tell one left by a SIGKILL (nobody holds it) and remove it.

#include <dirent.h>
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
#include <new>
#include <optional>
#include <string>

#include "platform/planted_posix.h"
#include "platform/platform.h"

// Linux keeps a folder's append-only and immutable marks among its attribute
// flags; other hosts have no such folder, or none a program can ask about.
#if __has_include(<linux/fs.h>)
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

namespace tolvane::platform {
namespace {

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
                                  SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPIPE};
constexpr const char* kAccessAcl = "system.posix_acl_access";
// What a temporary's name adds to the file's: ".tolvane-" and six letters or
// digits, a pattern no sysop's own copy is likely to have.
constexpr std::string_view kTemporaryMark = ".tolvane-";
constexpr std::size_t kTemporaryLetters = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// How often a name that changed under the run is looked at afresh before
// the run gives up.
constexpr int kAttempts = 100;

// The temporary file that an ending signal removes; null while there is
// none. Set and cleared only while the ending signals are held.
const char* volatile pendingTemporary = nullptr;
// Set while the text goes to a pipe, FIFO or device: a SIGPIPE then comes
// from the write itself, which fails with EPIPE instead of ending the run.
volatile sig_atomic_t writingToPipe = 0;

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
  if (sig == SIGPIPE && writingToPipe != 0) {
    return;
  }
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

// Takes the exclusive lock, waiting for another run that holds it. A file
// system without locks is written unlocked. flock, not fcntl: an fcntl lock
// would vanish when any descriptor of the file is closed.
void lockExclusive(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// A mode that gives the group and others nothing is meant exactly: the
// umask is set aside while the file is made. A folder's default ACL still
// applies, as the system applies it to any new file.
bool privateMode(std::uint32_t mode) {
  return (mode & 077) == 0;
}

int createFile(const char* name, int flags, std::uint32_t mode) {
  if (!privateMode(mode)) {
    return ::open(name, flags | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
  }
  const mode_t umask = ::umask(0);
  const int fd = ::open(name, flags | O_CREAT | O_CLOEXEC, static_cast<mode_t>(mode));
  const int saved = errno;
  ::umask(umask);
  errno = saved;
  return fd;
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

// The folder's append-only and immutable marks.
struct Folder {
  bool appendOnly = false;
  bool immutable = false;
};

Folder examineFolder() {
  Folder folder;
#if defined(FS_IOC_GETFLAGS)
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    int flags = 0;
    if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
      folder.appendOnly = (flags & FS_APPEND_FL) != 0;
      folder.immutable = (flags & FS_IMMUTABLE_FL) != 0;
    }
    ::close(fd);
  }
#endif
  return folder;
}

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

// Flushes the current directory, so that a rename or a new name survives a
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

bool isTemporaryOf(std::string_view name, std::string_view entry) {
  if (entry.size() != name.size() + kTemporaryMark.size() + kTemporaryLetters ||
      !entry.starts_with(name) ||
      entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark) {
    return false;
  }
  const std::string_view letters = entry.substr(name.size() + kTemporaryMark.size());
  return letters.find_first_not_of(kLetters) == std::string_view::npos;
}

// Removes the temporaries of `name` that a run ended by SIGKILL or a crash
// left: regular files of this user with the temporaries' pattern that
// nobody holds locked. A run that still writes its temporary holds its lock.
void removeStaleTemporaries(const char* name) {
  DIR* const dir = ::opendir(".");
  if (dir == nullptr) {
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryOf(name, entry->d_name)) {
      continue;
    }
    struct stat seen {};
    if (::lstat(entry->d_name, &seen) != 0 || !S_ISREG(seen.st_mode) ||
        seen.st_uid != ::geteuid() || seen.st_nlink != 1) {
      continue;
    }
    const int fd = ::open(entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      continue;
    }
    struct stat opened {};
    struct stat again {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, seen) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(entry->d_name, &again) == 0 &&
        sameFile(again, opened)) {
      ::unlink(entry->d_name);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

enum class Result { Replaced, Failed, WriteInPlace, StartOver };

// One replacement of one file: what it found of the folder, and whether the
// text ran out of memory while it was made.
class Replacement {
 public:
  Replacement(const char* name, FileText& text, std::uint32_t newFileMode)
      : name_(name), text_(text), newFileMode_(newFileMode), folder_(examineFolder()) {}

  bool run() {
    for (int attempt = 0; attempt < kAttempts && !outOfMemory_; ++attempt) {
      const Result result = once();
      if (result != Result::StartOver) {
        return result == Result::Replaced;
      }
    }
    return false;
  }

  bool outOfMemory() const { return outOfMemory_; }

 private:
  // Hands the text to `sink`; running out of memory while it is made is a
  // failure of this write, told to the caller once the old file is whole.
  bool writeText(TextSink& sink) {
    try {
      return text_.writeTo(sink);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      return false;
    }
  }

  // Writes every piece of the text at the current position.
  bool writeSequentially(int fd) {
    class Sequential final : public TextSink {
     public:
      explicit Sequential(int fd) : fd_(fd) {}
      bool write(std::string_view piece) override {
        std::size_t written = 0;
        return writeAll(fd_, piece, written);
      }

     private:
      int fd_;
    };
    Sequential sink(fd);
    return writeText(sink);
  }

  // Whether the name passes plantedAt and, given the file open as `fd`,
  // still stands for it; otherwise `refused` says how the run goes on: afresh
  // when the name changed, failed when it was planted. Running out of memory
  // for the verdict fails this write, told to the caller once it is over.
  bool passes(int fd, Result& refused) {
    Planted planted;
    try {
      planted = plantedAt(name_, fd);
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      refused = Result::Failed;
      return false;
    }
    refused = planted.kind == Planted::Kind::Changed ? Result::StartOver : Result::Failed;
    return !planted;
  }

  Result once() {
    struct stat entry {};
    if (::lstat(name_, &entry) != 0) {
      return errno == ENOENT ? createMissing() : Result::Failed;
    }
    // Judged before anything is opened: another user's FIFO or device is
    // never opened at all.
    Result refused = Result::Failed;
    if (!passes(-1, refused)) {
      return refused;
    }
    if (S_ISLNK(entry.st_mode)) {
      return writeThroughLink();
    }
    if (!S_ISREG(entry.st_mode)) {
      return writeSpecial(entry, O_NOFOLLOW);
    }
    return replaceRegular(entry);
  }

  // ---- A name that does not exist yet ----

  Result createMissing() {
    if (folder_.immutable) {
      return Result::Failed;
    }
    if (!folder_.appendOnly) {
      const Result result = throughTemporary(nullptr);
      if (result != Result::WriteInPlace) {
        return result;
      }
    }
    return createInPlace();
  }

  // Creates the file directly under its name, where a temporary could not be
  // renamed or removed. A failed write leaves it empty if it cannot be
  // removed.
  Result createInPlace() {
    const int fd = createFile(name_, O_RDWR | O_EXCL | O_NOFOLLOW, newFileMode_);
    if (fd < 0) {
      return errno == EEXIST ? Result::StartOver : Result::Failed;
    }
    lockExclusive(fd);
    bool whole = false;
    {
      const HeldSignals held;
      whole = writeSequentially(fd) && ::fsync(fd) == 0;
      if (!whole && ::ftruncate(fd, 0) == 0) {
        ::unlink(name_);
      }
    }
    const bool closed = ::close(fd) == 0;
    return whole && closed && flushFolder() ? Result::Replaced : Result::Failed;
  }

  // ---- Links and special files ----

  Result writeThroughLink() {
    struct stat target {};
    if (::stat(name_, &target) != 0) {
      if (errno != ENOENT) {
        return Result::Failed;
      }
      // A link to a file not there yet: the file is made where it points,
      // as a new name there, so that nothing put there meanwhile is opened
      // instead.
      const std::optional<std::string> path = pathToMake(name_);
      if (!path) {
        return Result::Failed;
      }
      const int fd = createFile(path->c_str(), O_RDWR | O_EXCL | O_NOFOLLOW, newFileMode_);
      if (fd < 0) {
        return errno == EEXIST ? Result::StartOver : Result::Failed;
      }
      return overwriteLocked(fd, nullptr);
    }
    if (!S_ISREG(target.st_mode)) {
      return writeSpecial(target, 0);
    }
    const int fd = ::open(name_, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return errno == ENOENT ? Result::StartOver : Result::Failed;
    }
    return overwriteLocked(fd, &target);
  }

  // A device or FIFO keeps no old bytes: it is written as it is, without
  // truncating. It is opened without waiting first, so that a device or a
  // FIFO that was swapped in is looked at before anything waits on it; the
  // user's own FIFO without a reader then waits for one, as any writer does.
  Result writeSpecial(const struct stat& checked, int follow) {
    int fd = ::open(name_, O_WRONLY | O_NONBLOCK | O_CLOEXEC | follow);
    if (fd < 0 && errno == ENXIO && S_ISFIFO(checked.st_mode)) {
      fd = ::open(name_, O_WRONLY | O_CLOEXEC | follow);
    }
    if (fd < 0) {
      return errno == ELOOP || errno == ENOENT ? Result::StartOver : Result::Failed;
    }
    struct stat opened {};
    Result refused = Result::StartOver;
    if (::fstat(fd, &opened) != 0 || !sameFile(opened, checked) || !passes(fd, refused)) {
      ::close(fd);
      return refused;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    bool whole = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    writingToPipe = 1;
    whole = whole && writeSequentially(fd);
    writingToPipe = 0;
    whole = whole && (::fsync(fd) == 0 || flushUnsupported(errno));
    const bool closed = ::close(fd) == 0;
    return whole && closed ? Result::Replaced : Result::Failed;
  }

  // ---- A regular file ----

  Result replaceRegular(const struct stat& entry) {
    // A file that cannot be opened for writing is refused exactly as if it
    // were to be overwritten, and stays as it is.
    const int probe = ::open(name_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
      return errno == ELOOP || errno == ENOENT ? Result::StartOver : Result::Failed;
    }
    OldFile old;
    const bool opened = ::fstat(probe, &old.info) == 0;
    Result refused = Result::StartOver;
    const bool judged = opened && sameFile(old.info, entry) && passes(probe, refused);
    const bool known = judged && readAcl(probe, old.acl);
    ::close(probe);
    if (!judged) {
      return refused;
    }
    // Renaming over a file with other hard links would leave them the old
    // text; a folder marked append-only or immutable lets nothing be
    // renamed or removed, so no temporary is made there.
    if (known && old.info.st_nlink == 1 && !folder_.appendOnly && !folder_.immutable) {
      const Result result = throughTemporary(&old);
      if (result != Result::WriteInPlace) {
        return result;
      }
    }
    const int fd = ::open(name_, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      return errno == ELOOP || errno == ENOENT ? Result::StartOver : Result::Failed;
    }
    return overwriteLocked(fd, &entry);
  }

  // Writes the open file in place once it holds its lock, when it is still
  // what was checked (`checked`, when given) and what the name stands for,
  // through a link too; otherwise the name is looked at afresh.
  Result overwriteLocked(int fd, const struct stat* checked) {
    struct stat opened {};
    Result refused = Result::StartOver;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) ||
        (checked != nullptr && !sameFile(opened, *checked)) || !passes(fd, refused)) {
      ::close(fd);
      return refused;
    }
    lockExclusive(fd);
    struct stat now {};
    if (::stat(name_, &now) != 0 || !sameFile(now, opened)) {
      // Another run put a new file in place while this one waited.
      ::close(fd);
      return Result::StartOver;
    }
    bool whole = false;
    {
      const HeldSignals held;
      whole = overwriteKeepingOld(fd, now.st_size);
    }
    // Once the flush has succeeded the text is on disk; an error from close
    // cannot change that, and the old bytes could no longer be put back.
    ::close(fd);
    return whole ? Result::Replaced : Result::Failed;
  }

  // Writes the text over the old bytes from the start, keeping only the old
  // bytes it overwrites (at most as many as the new text has), flushes, and
  // only then cuts the file to the new length and flushes again. Until the
  // cut, a failure puts the kept bytes back and the old length, so the old
  // file is whole again; after it, the whole new text is in place and the
  // failed flush is reported.
  bool overwriteKeepingOld(int fd, off_t oldLength) {
    class Overwriting final : public TextSink {
     public:
      Overwriting(int fd, off_t oldLength) : fd_(fd), oldLength_(oldLength) {}
      bool write(std::string_view piece) override {
        if (at_ < oldLength_ && !keepOld(piece.size())) {
          return false;
        }
        std::size_t written = 0;
        const bool whole = writeAll(fd_, piece, written);
        at_ += static_cast<off_t>(written);
        return whole;
      }
      bool restore() {
        std::size_t restored = 0;
        return ::lseek(fd_, 0, SEEK_SET) == 0 && writeAll(fd_, kept_, restored) &&
               ::ftruncate(fd_, oldLength_) == 0 && ::fsync(fd_) == 0;
      }
      off_t length() const { return at_; }

     private:
      // The old bytes under the next `size` bytes, kept before they are
      // overwritten; a file that ends earlier than it did keeps fewer.
      bool keepOld(std::size_t size) {
        const std::size_t under =
            static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(size), oldLength_ - at_));
        const std::size_t start = kept_.size();
        kept_.resize(start + under);
        std::size_t got = 0;
        while (got < under) {
          const ssize_t n =
              ::pread(fd_, kept_.data() + start + got, under - got, at_ + static_cast<off_t>(got));
          if (n < 0 && errno == EINTR) {
            continue;
          }
          if (n < 0) {
            kept_.resize(start + got);
            return false;
          }
          if (n == 0) {
            break;
          }
          got += static_cast<std::size_t>(n);
        }
        kept_.resize(start + got);
        return true;
      }

      int fd_;
      off_t oldLength_;
      off_t at_ = 0;
      std::string kept_;
    };

    Overwriting sink(fd, oldLength);
    // writeText also takes running out of memory for the kept bytes.
    const bool written = ::lseek(fd, 0, SEEK_SET) == 0 && writeText(sink) && ::fsync(fd) == 0;
    if (!written || (sink.length() < oldLength && ::ftruncate(fd, sink.length()) != 0)) {
      sink.restore();
      return false;
    }
    return sink.length() >= oldLength || ::fsync(fd) == 0;
  }

  // ---- Through a temporary ----

  // Creates a new file NAME.tolvane-XXXXXX with `mode` and locks it for its
  // whole life; records it for the ending signals.
  int createTemporary(std::uint32_t mode) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                         (static_cast<std::uint64_t>(::getpid()) << 40);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      // splitmix64: a fresh, well-spread value for every attempt
      seed += 0x9E3779B97F4A7C15u;
      std::uint64_t value = seed;
      value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9u;
      value = (value ^ (value >> 27)) * 0x94D049BB133111EBu;
      value ^= value >> 31;
      temporary_ = name_;
      temporary_ += kTemporaryMark;
      for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
        temporary_ += kLetters[value % (sizeof kLetters - 1)];
        value /= sizeof kLetters - 1;
      }
      const HeldSignals held;
      const int fd = createFile(temporary_.c_str(), O_RDWR | O_EXCL | O_NOFOLLOW, mode);
      if (fd < 0) {
        if (errno != EEXIST) {
          return -1;
        }
        continue;
      }
      // Another run may have taken it for a stale one between its making
      // and the lock: then it is gone, and another name is tried.
      lockExclusive(fd);
      struct stat made {};
      if (::fstat(fd, &made) == 0 && made.st_nlink > 0) {
        pendingTemporary = temporary_.c_str();
        return fd;
      }
      ::close(fd);
    }
    errno = EEXIST;
    return -1;
  }

  void discardTemporary() {
    const HeldSignals held;
    ::unlink(temporary_.c_str());
    pendingTemporary = nullptr;
  }

  // Locks the file the name now stands for, so that a run writing it in
  // place (perhaps through a link from another folder) finishes first, and
  // one that waits for it sees the new file once it has the lock. -1 when
  // there is no file there now; -2 when the name no longer names a regular
  // file or names one that plantedAt refuses, to be looked at afresh.
  int lockCurrent() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      int fd = ::open(name_, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0 && errno == EACCES) {
        // A file this user may write but not read takes the lock as well.
        fd = ::open(name_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      }
      if (fd < 0) {
        return errno == ENOENT ? -1 : -2;
      }
      struct stat locked {};
      Result refused = Result::Failed;
      if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode) || !passes(fd, refused)) {
        ::close(fd);
        if (refused == Result::StartOver) {
          continue;
        }
        return -2;
      }
      lockExclusive(fd);
      struct stat now {};
      if (::lstat(name_, &now) == 0 && sameFile(now, locked)) {
        return fd;
      }
      ::close(fd);
    }
    return -2;
  }

  Result throughTemporary(const OldFile* old) {
    removeStaleTemporaries(name_);
    const int fd = createTemporary(old != nullptr ? 0600 : newFileMode_);
    if (fd < 0) {
      // Only a folder closed to new files sends the text to the file itself.
      // A full disk, a quota, too many open files, ... fail with the old file
      // as it was: writing in place might not fit either.
      return errno == EACCES || errno == EPERM ? Result::WriteInPlace : Result::Failed;
    }
    if (old != nullptr && !keepIdentity(fd, *old)) {
      ::close(fd);
      discardTemporary();
      return Result::WriteInPlace;
    }
    const bool whole = writeSequentially(fd) && ::fsync(fd) == 0;
    // The temporary's lock lives on in `keeper` until it has taken the name.
    const int keeper = ::dup(fd);
    const bool closed = ::close(fd) == 0;
    if (!whole || !closed || keeper < 0) {
      discardTemporary();
      if (keeper >= 0) {
        ::close(keeper);
      }
      return Result::Failed;
    }
    const int current = lockCurrent();
    if (current == -2) {
      discardTemporary();
      ::close(keeper);
      return Result::StartOver;
    }
    int refused = 0;
    {
      const HeldSignals held;
      if (::rename(temporary_.c_str(), name_) != 0) {
        refused = errno;
      } else {
        pendingTemporary = nullptr;
      }
    }
    if (current >= 0) {
      ::close(current);
    }
    ::close(keeper);
    if (refused != 0) {
      discardTemporary();
      // A sticky folder refuses to rename over someone else's file (EPERM),
      // and a file mounted over cannot be renamed over (EBUSY); the file
      // itself may still be written.
      return refused == EPERM || refused == EBUSY ? Result::WriteInPlace : Result::Failed;
    }
    return flushFolder() ? Result::Replaced : Result::Failed;
  }

  const char* name_;
  FileText& text_;
  std::uint32_t newFileMode_;
  Folder folder_;
  std::string temporary_;
  bool outOfMemory_ = false;
};

}  // namespace

bool replaceFile(const char* name, FileText& text, std::uint32_t newFileMode) {
  const SignalEndings endings;
  Replacement replacement(name, text, newFileMode);
  const bool replaced = replacement.run();
  if (replacement.outOfMemory()) {
    throw std::bad_alloc();
  }
  return replaced;
}

}  // namespace tolvane::platform
