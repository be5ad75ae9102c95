// Reading FASTECHO.CFG on a POSIX host.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

int descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

InputFile::InputFile(const char* name, Kind kind) {
  if (name == nullptr) {
    return;
  }
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; a
  // plain file reads the same with it.
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | (kind == Kind::PlainFile ? O_NONBLOCK : 0));
  if (fd < 0) {
    failure_ = std::strerror(errno);
    // A link to nowhere gives ENOENT too, but the link stands there.
    struct stat link {};
    missing_ = errno == ENOENT && ::lstat(name, &link) != 0 && errno == ENOENT;
    return;
  }
  handle_ = fd;
  // A directory opens on this host but never could on DOS: it is no file to
  // read, and the sysop is better told to correct FE.
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    failure_ = std::strerror(EISDIR);
    close();
  } else if (kind == Kind::PlainFile && (!known || !S_ISREG(info.st_mode))) {
    failure_ = "not a plain file";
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
    if (n < 0) {
      readFailed_ = true;
      failure_ = std::strerror(errno);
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

// POSIX opens a name exactly as spelt, letter case and all.
bool exactFileNames() {
  return true;
}

}  // namespace tolvane::platform
