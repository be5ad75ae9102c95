#pragma once

#include <cstdint>
#include <cstring>

#include "base/byte_bits.h"

namespace tolvane::words {

// A tag or path tested eight or sixteen bytes at a time for the bytes that
// would end it as a word of a Squish line. Each function reads only the bytes
// it is given, on hosts of either byte order.

// Eight bytes as they lie in memory.
inline std::uint64_t load(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bit i set for each byte i of the sixteen at `at` that is 0x20 or below or
// a ";": the bytes that may end a word of a Squish line (a NUL, a blank, a
// tab, a backspace, a ";"), and the other control bytes.
inline std::uint32_t wordStopBits16(const std::uint8_t* at) {
  const Bytes16 b = load16(at);
  return byteBits16(reinterpret_cast<Bytes16>((b <= 0x20) | (b == ';')));
}

}  // namespace tolvane::words
