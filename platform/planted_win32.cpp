// Names that another user may have put in a shared folder: Windows has no
// sticky folder that others may write and whose names they keep, so no name
// is judged planted.

#include "platform/platform.h"

namespace tolvane::platform {

Planted plantedAt(const char*, const InputFile*) {
  return {};
}

}  // namespace tolvane::platform
