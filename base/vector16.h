#pragma once

#include <cstdint>
#include <cstring>

namespace tolvane::words {

// Sixteen bytes as one vector, and the same as two words in memory order.
// GCC and Clang build these for every target: with SSE2 on x86-64, as plain
// words where a host has no vectors. Element i of either is the i-th in
// memory on hosts of both byte orders.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
using Words16 = std::uint64_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* at) {
  Bytes16 bytes;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

inline Words16 load16words(const std::uint64_t* at) {
  Words16 words;
  std::memcpy(&words, at, sizeof words);
  return words;
}

}  // namespace tolvane::words
