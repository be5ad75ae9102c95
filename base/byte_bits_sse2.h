#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "base/vector16.h"

namespace tolvane::words {

// Bit i set for each byte i of sixteen, in memory order, whose high bit is
// set: for the result of a comparison, the bytes it holds true. SSE2 has
// this as one instruction.
inline std::uint32_t byteBits16(Bytes16 flags) {
  return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(flags)));
}

}  // namespace tolvane::words
