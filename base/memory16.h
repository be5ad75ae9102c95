#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace tolvane {

// The memory rules of DOS's 16-bit memory model, which the numbered checks
// rest on: one block holds at most 65535 bytes, a request for zero bytes is
// granted no block, and a table whose count x record size is above 65535 is
// granted none. A table reads as zero wherever nothing was put in it.
inline constexpr std::uint32_t kBlockLimit = 65535;

// Blocks are plain records and references, taken from malloc and not
// cleared when granted: each is filled at once after it is granted, by a read
// of its piece of FASTECHO.CFG or by the ordering, so clearing it first would
// only write every byte twice. Whoever fills a block clears what it left
// unfilled (clearFrom), a short read's rest included.
struct FreeBlock {
  void operator()(void* items) const { std::free(items); }
};

template <typename T>
class Block {
  static_assert(std::is_trivial_v<T>, "blocks hold plain records");

 public:
  Block() = default;
  Block(std::unique_ptr<T[], FreeBlock> items, std::size_t count)
      : items_(std::move(items)), count_(count) {}

  explicit operator bool() const { return items_ != nullptr; }
  T* data() { return items_.get(); }
  const T* data() const { return items_.get(); }
  // Number of elements the block holds.
  std::size_t size() const { return count_; }
  std::span<T> span() { return {items_.get(), count_}; }
  std::span<const T> span() const { return {items_.get(), count_}; }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }

  // Clears elements `filled` to the end: the part that was not filled.
  void clearFrom(std::size_t filled) {
    if (filled < count_) {
      std::memset(static_cast<void*>(items_.get() + filled), 0, (count_ - filled) * sizeof(T));
    }
  }

 private:
  std::unique_ptr<T[], FreeBlock> items_;
  std::size_t count_ = 0;
};

// Whether a request of `bytes` bytes may be granted a block at all.
bool grantable(std::uint64_t bytes);

// A table of `count` records of `recordSize` bytes, held as elements of T and
// not yet cleared; or no block when the request breaks the rules above or
// memory is short.
template <typename T>
Block<T> obtainTable(std::uint32_t count, std::size_t recordSize = sizeof(T)) {
  const std::uint64_t bytes = std::uint64_t{count} * recordSize;
  if (!grantable(bytes)) {
    return {};
  }
  const std::size_t elements = static_cast<std::size_t>(bytes / sizeof(T));
  std::unique_ptr<T[], FreeBlock> items(static_cast<T*>(std::malloc(elements * sizeof(T))));
  if (items == nullptr) {
    return {};
  }
  return Block<T>(std::move(items), elements);
}

// A block of plain bytes. The loader passes the low 16 bits of its 32-bit
// lengths, as a DOS allocator takes only 16.
inline Block<std::uint8_t> obtainBytes(std::uint16_t bytes) {
  return obtainTable<std::uint8_t>(bytes, 1);
}

}  // namespace tolvane
