#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/decimal.h"
#include "fastecho/bytes.h"

namespace tolvane {

// A FidoNet address as FastEcho holds it in AKA and node records.
struct Address {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;

  bool allZero() const { return zone == 0 && net == 0 && node == 0 && point == 0; }
  bool operator==(const Address&) const = default;
};

// How both revisions of FASTECHO.CFG hold an address in AKA and node
// records: zone, net, node and point, 16 bits each, in that order.
inline constexpr std::size_t kAddressSize = 8;

// The address that starts at `at` of a record.
inline Address readAddress(std::span<const std::uint8_t> bytes, std::size_t at) {
  return {read16le(bytes, at), read16le(bytes, at + 2), read16le(bytes, at + 4),
          read16le(bytes, at + 6)};
}

// The longest four-part text: four five-digit numbers and three separators.
inline constexpr std::size_t kAddressTextSize = 4 * 5 + 3;

// Writes "zone:net/node.point" at `to`, which has room for kAddressTextSize
// bytes, and returns the end. Every address is written whole like this,
// never in Squish's shorthand relative to the address before it.
inline char* writeAddress(char* to, const Address& address) {
  to = writeDecimal(to, address.zone);
  *to++ = ':';
  to = writeDecimal(to, address.net);
  *to++ = '/';
  to = writeDecimal(to, address.node);
  *to++ = '.';
  return writeDecimal(to, address.point);
}

// The same text as a string.
inline std::string addressText(const Address& address) {
  char text[kAddressTextSize];
  return std::string(text, writeAddress(text, address));
}

}  // namespace tolvane
