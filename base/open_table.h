#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace tolvane {

// A multiplier that spreads a key's bits over the top of a 64-bit word
// (2^64 over the golden ratio): a key times it, taken by its top bits, is
// a hash for an open table.
inline constexpr std::uint64_t kSpreading = 0x9E3779B97F4A7C15;

// The shape of an open hash table for up to `count` entries: a power of two
// of slots, at most half of them used. A hash picks its first slot by its
// top bits; a taken slot passes the search on to the next, round the end.
class OpenTable {
 public:
  explicit OpenTable(std::size_t count)
      : slots_(std::bit_ceil(std::max<std::size_t>(2 * count, 16))),
        shift_(64 - std::countr_zero(slots_)) {}

  std::size_t slots() const { return slots_; }
  std::size_t first(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }
  std::size_t next(std::size_t slot) const { return (slot + 1) & (slots_ - 1); }

 private:
  std::size_t slots_;
  int shift_;
};

}  // namespace tolvane
