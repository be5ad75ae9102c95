/*
 * Both reads advance position_ by the bytes that arrived, not those asked for, so it stays right
 * after a short read.
 */
#include "fastecho/source.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

FileSource::FileSource(const char* name) : file_(name) {}

std::size_t FileSource::read(std::span<std::uint8_t> into) {
  if (into.empty()) {
    return 0;
  }
  const std::size_t got = file_.read(into);
  position_ += got;
  return got;
}

std::size_t MemorySource::read(std::span<std::uint8_t> into) {
  const std::size_t start =
      static_cast<std::size_t>(std::min<std::uint64_t>(position_, bytes_.size()));
  const std::size_t got = std::min(into.size(), bytes_.size() - start);
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (got != 0) {
    std::memcpy(into.data(), bytes_.data() + start, got);
  }
  position_ += got;
  return got;
}

}  // namespace tolvane
