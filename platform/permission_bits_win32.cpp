// A file's permission bits: Windows keeps none (a file's ACL says who may
// do what), so there are none to tell.

#include "platform/platform.h"

namespace tolvane::platform {

std::optional<std::uint32_t> permissionBits(const char*) {
  return std::nullopt;
}

}  // namespace tolvane::platform
