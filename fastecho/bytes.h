#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "base/byte_bits.h"

namespace tolvane {

// A field of a record of FASTECHO.CFG: its offset in its record and its
// width in bytes.
struct Field {
  std::size_t offset;
  std::size_t size;
};

// Little-endian integers and NUL-ended texts read at an offset of a byte
// span. Nothing here reads outside the span it is given.

inline std::uint16_t read16le(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

inline std::uint32_t read32le(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
         (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

// The text of a field of `size` bytes at `at`: the bytes up to the first NUL,
// or the whole field when it holds none. A short field is looked at a byte
// at a time, which costs less than a call of memchr.
inline std::string_view readText(std::span<const std::uint8_t> bytes, std::size_t at,
                                 std::size_t size) {
  const auto field = bytes.subspan(at, size);
  const char* const start = reinterpret_cast<const char*>(field.data());
  if (size < 16) {
    return {start,
            static_cast<std::size_t>(std::find(field.begin(), field.end(), 0) - field.begin())};
  }
  const void* const nul = std::memchr(start, 0, field.size());
  const std::size_t length = nul != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(nul) - start)
                                 : field.size();
  return {start, length};
}

// A text field's text, as readText gives it, and whether a byte of it is
// below 0x20: a control byte, such as the CR, LF and Ctrl-Z that end a
// line of a text file. The areas' tags, paths and descriptions are read
// this way: they are read for every area, and one look sixteen bytes at a
// time finds both the text's end and whether it holds such a byte.
struct ScannedText {
  std::string_view text;
  bool control = false;
};

// Bit i set for each byte i of the sixteen at `at` that is below 0x20.
inline std::uint64_t below0x20(const std::uint8_t* at) {
  const words::Bytes16 chunk = words::load16(at);
  return words::byteBits16(reinterpret_cast<words::Bytes16>(chunk < 0x20));
}

// A field of 16 to 64 bytes is looked at sixteen bytes at a time, the last
// sixteen overlapping the ones before, their bits gathered in one word;
// other fields a byte at a time. Inline, so that each field's width is
// known where it is read.
inline ScannedText scanText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  const auto field = bytes.subspan(at, size);
  std::size_t first = size;
  if (size >= 16 && size <= 64) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < size; i += 16) {
      const std::size_t from = std::min(i, size - 16);
      bits |= below0x20(field.data() + from) << from;
    }
    if (bits != 0) {
      first = static_cast<std::size_t>(std::countr_zero(bits));
    }
  } else {
    first = static_cast<std::size_t>(
        std::find_if(field.begin(), field.end(), [](std::uint8_t b) { return b < 0x20; }) -
        field.begin());
  }
  if (first == size || field[first] == 0) {
    return {{reinterpret_cast<const char*>(field.data()), first}, false};
  }
  return {readText(bytes, at, size), true};
}

}  // namespace tolvane
