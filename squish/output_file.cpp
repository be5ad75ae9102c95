#include "squish/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "frame/stop.h"

namespace tolvane {
namespace {

constexpr std::string_view kOutputName = "SQUISH.CFG";

[[noreturn]] void cannotWrite(std::string_view argv0) {
  std::string message(argv0);
  message += ": Cannot write to ";
  message += kOutputName;
  message += ", exiting.\n";
  throw Stop::openFailure(std::move(message));
}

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
void writeInPlace(std::string_view text, std::string_view argv0, const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    cannotWrite(argv0);
  }
  if (!writeAndClose(fd, text)) {
    cannotWrite(argv0);
  }
}

}  // namespace

void writeSquishFile(std::string_view text, std::string_view argv0, PathBuffer& pathBuffer) {
  pathBuffer.assign(kOutputName);
  const char* name = pathBuffer.c_str();

  struct stat existing {};
  mode_t mode = 0;
  bool replacing = false;
  if (::lstat(name, &existing) == 0) {
    if (!S_ISREG(existing.st_mode)) {
      writeInPlace(text, argv0, name);
      return;
    }
    // A file that cannot be opened for writing is refused exactly as if it
    // were to be truncated, and stays as it is.
    const int probe = ::open(name, O_WRONLY | O_CLOEXEC);
    if (probe < 0) {
      cannotWrite(argv0);
    }
    ::close(probe);
    mode = existing.st_mode & 07777;
    replacing = true;
  } else if (errno == ENOENT) {
    mode = createdFileMode();
  } else {
    writeInPlace(text, argv0, name);
    return;
  }

  std::string temporary = std::string(kOutputName) + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    // No new file can be made here (a directory closed to new files); the
    // old way, truncating and writing the file itself, may still work.
    writeInPlace(text, argv0, name);
    return;
  }
  if (replacing) {
    // Keep the old file's owner where that is allowed; where it is not, the
    // new file belongs to whoever ran the conversion, as a new file would.
    [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
  }
  const bool moded = ::fchmod(fd, mode) == 0;
  if (!writeAndClose(fd, text) || !moded || ::rename(temporary.c_str(), name) != 0) {
    ::unlink(temporary.c_str());
    cannotWrite(argv0);
  }
}

}  // namespace tolvane
