// The POSIX side of the platform seam: Linux and the other POSIX hosts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame/platform.h"

namespace tolvane::platform {
namespace {

// Writes all of `text` to `fd` and closes it; false when any part failed.
bool writeAndClose(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    if (written == 0) {
      break;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  const bool closed = ::close(fd) == 0;
  return text.empty() && closed;
}

// The permission bits a plainly created file gets: 0666 less the umask.
mode_t createdFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Writes the file itself: what a symbolic link, a device or a directory that
// forbids new files gets. Errors are still caught.
bool writeInPlace(std::string_view text, const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    return false;
  }
  return writeAndClose(fd, text);
}

int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

void useBinaryStreams() {}

void exitAtOnce(int status) {
  ::_exit(status);
}

InputFile::InputFile(const char* name) {
  if (name == nullptr) {
    return;
  }
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return;
  }
  handle_ = fd;
  // A directory opens on this host but never could on DOS: it is no file to
  // read, and the sysop is better told to correct FE.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close();
  }
}

InputFile::~InputFile() {
  close();
}

void InputFile::close() {
  if (handle_ != kClosed) {
    ::close(descriptor(handle_));
    handle_ = kClosed;
  }
}

std::size_t InputFile::read(std::span<std::uint8_t> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const ssize_t n = ::read(descriptor(handle_), into.data() + got, into.size() - got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  return got;
}

std::uint64_t InputFile::length() {
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

bool replaceFile(const char* name, std::string_view text) {
  struct stat existing {};
  mode_t mode = 0;
  bool replacing = false;
  if (::lstat(name, &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      return writeInPlace(text, name);
    }
    // A file that cannot be opened for writing is refused exactly as if it
    // were to be truncated, and stays as it is.
    const int probe = ::open(name, O_WRONLY | O_CLOEXEC);
    if (probe < 0) {
      return false;
    }
    ::close(probe);
    mode = existing.st_mode & 07777;
    replacing = true;
  } else if (errno == ENOENT) {
    mode = createdFileMode();
  } else {
    return writeInPlace(text, name);
  }

  std::string temporary = std::string(name) + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    // No new file can be made here (a directory closed to new files); the
    // old way, truncating and writing the file itself, may still work.
    return writeInPlace(text, name);
  }
  if (replacing) {
    // Keep the old file's owner where that is allowed; where it is not, the
    // new file belongs to whoever ran the conversion, as a new file would.
    [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
  }
  const bool moded = ::fchmod(fd, mode) == 0;
  if (!writeAndClose(fd, text) || !moded || ::rename(temporary.c_str(), name) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tolvane::platform
