/*
 * Decides, before obtainTable calls malloc, whether a block's size is allowed.
 */
#include "base/memory16.h"

namespace tolvane {

bool grantable(std::uint64_t bytes) {
  return bytes != 0 && bytes <= kBlockLimit;
}

}  // namespace tolvane
