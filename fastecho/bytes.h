#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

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
// or the whole field when it holds none.
inline std::string_view readText(std::span<const std::uint8_t> bytes, std::size_t at,
                                 std::size_t size) {
  const auto field = bytes.subspan(at, size);
  const char* const start = reinterpret_cast<const char*>(field.data());
  const void* const nul = field.empty() ? nullptr : std::memchr(start, 0, field.size());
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

ScannedText scanText(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size);

}  // namespace tolvane
