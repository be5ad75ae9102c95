// A file's permission bits on a POSIX host.

#include <sys/stat.h>

#include "platform/platform.h"

namespace tolvane::platform {

std::optional<std::uint32_t> permissionBits(const char* name) {
  struct stat info {};
  if (name == nullptr || ::stat(name, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(info.st_mode & 07777);
}

}  // namespace tolvane::platform
