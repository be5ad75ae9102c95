#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// The hash of a text, sixteen bytes at a time with bit 5 of each byte
// cleared, which is all that a to z and A to Z differ in: texts that are
// the same without regard to case hash alike. The last sixteen bytes
// overlap the ones before; a text of 8 to 15 bytes is its first and last
// eight.
inline std::uint64_t foldedHash(std::string_view text) {
  constexpr std::uint64_t kNoCase = ~std::uint64_t{0x2020202020202020};
  std::uint64_t hash = text.size();
  if (text.size() < 8) {
    for (const char c : text) {
      hash = (hash ^ (static_cast<unsigned char>(c) & 0xDF)) * 0x100000001B3;
    }
    return hash;
  }
  const auto mix = [&hash](const char* first, const char* second) {
    std::uint64_t a;
    std::uint64_t b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    hash = ((hash ^ (a & kNoCase)) * 0x9E3779B97F4A7C15) ^ ((b & kNoCase) * 0xC2B2AE3D27D4EB4F);
    hash ^= hash >> 29;
  };
  if (text.size() < 16) {
    mix(text.data(), text.data() + text.size() - 8);
    return hash;
  }
  for (std::size_t at = 0; at < text.size(); at += 16) {
    const char* const from = text.data() + std::min(at, text.size() - 16);
    mix(from, from + 8);
  }
  return hash;
}

// Texts, each once as `Equal` tells them apart (texts it takes for the same
// must have the same foldedHash), each with the number it came with. The
// texts are views, which must outlive the set. A table of open addressing:
// each slot holds an entry's place or none, and a text whose slot is taken
// goes to the next free one; the table is kept at most half full.
template <typename Equal>
class TextSet {
 public:
  // Room for `expected` texts before the table grows.
  explicit TextSet(std::size_t expected) {
    entries_.reserve(expected);
    place(std::bit_ceil(std::max<std::size_t>(16, 2 * expected)));
  }

  // Adds `text` with `number` unless a text it equals is there: the number
  // of the text there, or `number`; and whether `text` was added.
  std::pair<std::size_t, bool> insert(std::string_view text, std::size_t number) {
    if (2 * (entries_.size() + 1) > slots_.size()) {
      place(2 * slots_.size());
    }
    const std::uint64_t hash = foldedHash(text);
    for (std::size_t s = slotOf(hash);; s = (s + 1) & (slots_.size() - 1)) {
      const std::uint32_t at = slots_[s];
      if (at == 0) {
        entries_.push_back({text, hash, number});
        slots_[s] = static_cast<std::uint32_t>(entries_.size());
        return {number, true};
      }
      const Entry& entry = entries_[at - 1];
      if (entry.hash == hash && Equal{}(entry.text, text)) {
        return {entry.number, false};
      }
    }
  }

 private:
  struct Entry {
    std::string_view text;
    std::uint64_t hash;
    std::size_t number;
  };

  // The slot a hash goes to first: its top bits after a multiply by the
  // golden ratio, which every bit of the hash reaches.
  std::size_t slotOf(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15) >> shift_);
  }

  // A table of `slots` slots, a power of two, with every entry in place.
  void place(std::size_t slots) {
    slots_.assign(slots, 0);
    shift_ = 64 - static_cast<unsigned>(std::countr_zero(slots));
    for (std::size_t e = 0; e < entries_.size(); ++e) {
      std::size_t s = slotOf(entries_[e].hash);
      while (slots_[s] != 0) {
        s = (s + 1) & (slots - 1);
      }
      slots_[s] = static_cast<std::uint32_t>(e + 1);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // 0: free; else the place of an entry, from 1
  unsigned shift_ = 0;
};

}  // namespace tolvane
