#pragma once

// The writers both image builders lay out their fields with: little-endian
// numbers, texts and addresses put at an offset of a record, and records
// appended. Only image_builder.cpp and image_builder6.cpp include this.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "description/description.h"

namespace fixture::put {

using Bytes = tolvane::description::Bytes;

inline void put16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<std::uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

inline void put32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

inline void put64(Bytes& bytes, std::size_t at, std::uint64_t value) {
  put32(bytes, at, static_cast<std::uint32_t>(value & 0xFFFFFFFF));
  put32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// A text, cut at its field's size; the rest of the field is left as it is.
inline void putText(Bytes& bytes, std::size_t at, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(size, text.size());
  std::copy_n(text.begin(), n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// Zone, net, node and point, 16 bits each.
inline void putAddress(Bytes& bytes, std::size_t at, const tolvane::Address& address) {
  put16(bytes, at + 0, address.zone);
  put16(bytes, at + 2, address.net);
  put16(bytes, at + 4, address.node);
  put16(bytes, at + 6, address.point);
}

// An AKA record, alike in both revisions: the address, then the domain's
// 34 bytes.
inline void putAka(Bytes& bytes, std::size_t at, const tolvane::description::Aka& aka) {
  putAddress(bytes, at, {aka.zone, aka.net, aka.node, aka.point});
  putText(bytes, at + 8, 34, aka.domain);
}

// Grown first, then filled: GCC 12 at -O3 takes an insert at the end here
// for a write past the block.
inline void append(Bytes& to, const Bytes& from) {
  const std::size_t at = to.size();
  to.resize(at + from.size());
  std::copy(from.begin(), from.end(), to.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace fixture::put
