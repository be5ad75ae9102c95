#include "fastecho/bytes.h"

#include <algorithm>
#include <bit>

#include "base/byte_bits.h"

namespace tolvane {
namespace {

// Bit i set for each byte i of the sixteen at `at` that is below 0x20.
std::uint64_t below0x20(const std::uint8_t* at) {
  const words::Bytes16 chunk = words::load16(at);
  return words::byteBits16(reinterpret_cast<words::Bytes16>(chunk < 0x20));
}

// Where the first byte below 0x20 lies in a field of 16 to 64 bytes, or its
// size: every sixteen bytes looked at, the last sixteen overlapping the ones
// before, their bits gathered in one word, with no branch but the last.
std::size_t firstBelow0x20(std::span<const std::uint8_t> field) {
  const std::size_t size = field.size();
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < size; i += 16) {
    const std::size_t from = std::min(i, size - 16);
    bits |= below0x20(field.data() + from) << from;
  }
  return bits == 0 ? size : static_cast<std::size_t>(std::countr_zero(bits));
}

}  // namespace

ScannedText scanText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  const auto field = bytes.subspan(at, size);
  const char* const start = reinterpret_cast<const char*>(field.data());
  std::size_t first = size;
  if (size >= 16 && size <= 64) {
    first = firstBelow0x20(field);
  } else {
    first = static_cast<std::size_t>(
        std::find_if(field.begin(), field.end(), [](std::uint8_t b) { return b < 0x20; }) -
        field.begin());
  }
  if (first == size || field[first] == 0) {
    return {{start, first}, false};
  }
  return {readText(bytes, at, size), true};
}

}  // namespace tolvane
