#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vector16.h"

namespace tolvane::words {

// Bit i set for each byte i of sixteen, in memory order, whose high bit is
// set: for the result of a comparison, the bytes it holds true. Hosts
// without a vector instruction for it gather the bits one at a time.
inline std::uint32_t byteBits16(Bytes16 flags) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    bits |= static_cast<std::uint32_t>(flags[i] >> 7) << i;
  }
  return bits;
}

}  // namespace tolvane::words
