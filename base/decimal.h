#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane {

// "00" to "99", for writing two digits at once.
inline constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes `value` in decimal at `to`, without leading zeros (0 is "0"), and
// returns the end: at most five digits, as FidoNet numbers are 16-bit.
inline char* writeDecimal(char* to, std::uint16_t value) {
  const int digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
  char* const end = to + digits;
  char* at = end;
  unsigned rest = value;
  for (; rest >= 10; rest /= 100) {
    at -= 2;
    at[0] = kDigitPairs[2 * (rest % 100)];
    at[1] = kDigitPairs[2 * (rest % 100) + 1];
  }
  if (at != to) {
    *--at = static_cast<char>('0' + rest);
  }
  return end;
}

// A word as the C library's atoi reads it, kept to 16 bits as DOS keeps an
// int: white space skipped (Squish's words hold only the vertical tab, form
// feed and CR of it), an optional sign, then the leading digits, wrapping
// past 65535; 0 when there are none. How Squish reads a zone.
inline std::uint16_t atoi16(std::string_view word) {
  std::size_t i = 0;
  while (i < word.size() && (word[i] == ' ' || (word[i] >= '\t' && word[i] <= '\r'))) {
    ++i;
  }
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
    negative = word[i] == '-';
    ++i;
  }
  unsigned value = 0;
  for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
    value = (value * 10 + static_cast<unsigned>(word[i] - '0')) & 0xFFFFu;
  }
  return static_cast<std::uint16_t>(negative ? (0x10000u - value) & 0xFFFFu : value);
}

}  // namespace tolvane
