#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/byte_bits.h"

namespace tolvane::words {

// Text fields of the records worked on sixteen or eight bytes at a time:
// copied to the output, and folded for the area order. Every function here
// reads only inside the field it is given (sixteen bytes while that many are
// left, then eight, then single bytes) and treats each byte on its own, on
// hosts of either byte order.

inline constexpr std::uint64_t kOnes = 0x0101010101010101;
inline constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
inline constexpr std::uint64_t kHigh = 0x8080808080808080;

// Eight bytes as they lie in memory.
inline std::uint64_t load(const std::uint8_t* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Bit i set for each byte i of the sixteen at `at` that is 0x20 or below or
// a ";": the bytes that may end a word of a Squish line (a NUL, a blank, a
// tab, a backspace, a ";"), and the other control bytes.
inline std::uint32_t wordStopBits16(const std::uint8_t* at) {
  const Bytes16 b = load16(at);
  return byteBits16(reinterpret_cast<Bytes16>((b <= 0x20) | (b == ';')));
}

// All bits set in every byte of `bytes` that is 0, as two words.
inline Words16 zeroBytes16(Bytes16 bytes) {
  return reinterpret_cast<Words16>(bytes == 0);
}

// The high bit set in the first byte of `word` in memory order that is 0,
// and in none of the bytes before it; 0 when no byte is 0. On little-endian
// hosts the short form may also flag a byte of 1 after a 0 (the borrow runs
// towards the later bytes), which leaves the first flag where it is; on
// big-endian ones it would run towards the earlier bytes, so each byte is
// tested on its own there.
inline std::uint64_t zeroBytes(std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    return (word - kOnes) & ~word & kHigh;
  } else {
    return ~(((word & kLow7) + kLow7) | word | kLow7);
  }
}

// Where in memory order the first byte flagged by `mask` (not 0) lies, 0 to 7.
inline std::size_t firstFlagged(std::uint64_t mask) {
  const int bit =
      std::endian::native == std::endian::little ? std::countr_zero(mask) : std::countl_zero(mask);
  return static_cast<std::size_t>(bit) / 8;
}

// `word` with its first `bytes` bytes in memory order kept (0 to 7) and the
// rest 0.
inline std::uint64_t keepFirst(std::uint64_t word, std::size_t bytes) {
  if (bytes == 0) {
    return 0;
  }
  const unsigned dropped = static_cast<unsigned>(64 - 8 * bytes);
  return std::endian::native == std::endian::little ? word & (~std::uint64_t{0} >> dropped)
                                                    : word & (~std::uint64_t{0} << dropped);
}

// Every byte from a to z made A to Z; every other code, 8-bit ones included,
// as it is.
inline std::uint64_t foldLetters(std::uint64_t word) {
  // With the high bit cleared, adding 0x1F reaches 0x80 from 'a' on and
  // adding 0x05 from '{' on: the two differ in their high bit just for a to
  // z. Codes of 0x80 and above are then left out.
  const std::uint64_t low = word & kLow7;
  const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t letters = (fromA ^ pastZ) & ~word & kHigh;
  return word ^ (letters >> 2);  // 0x80 >> 2 is 0x20, the case bit
}

inline Bytes16 foldLetters16(Bytes16 bytes) {
  const auto letters = (bytes - static_cast<std::uint8_t>('a')) < 26;  // all bits set: a to z
  return bytes - (reinterpret_cast<Bytes16>(letters) & 0x20);
}

// The word as a number whose order is that of its bytes in memory order,
// compared as unsigned codes: the first byte is the most significant.
inline std::uint64_t inMemoryOrder(std::uint64_t word) {
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// The last bytes of a field, after its whole words, as a word: then zeros.
template <std::size_t Size>
std::uint64_t loadRest(const std::uint8_t* field) {
  std::array<std::uint8_t, 8> rest{};
  std::memcpy(rest.data(), field + Size / 8 * 8, Size % 8);
  return load(rest.data());
}

// Copies the text of a field of `Size` bytes (up to its first NUL, or all of
// it) to `to`, which has room for `Size` bytes, and returns its length.
// Bytes of the field after the text may be copied too.
template <std::size_t Size>
[[gnu::always_inline]] inline std::size_t copyText(char* to, const std::uint8_t* field) {
  std::size_t at = 0;
  // Two vectors at a time, tested together.
  for (; at + 32 <= Size; at += 32) {
    const Bytes16 first = load16(field + at);
    const Bytes16 second = load16(field + at + 16);
    std::memcpy(to + at, &first, sizeof first);
    std::memcpy(to + at + 16, &second, sizeof second);
    const Words16 zero = zeroBytes16(first) | zeroBytes16(second);
    if ((zero[0] | zero[1]) != 0) {
      const Words16 early = zeroBytes16(first);
      const Words16 late = zeroBytes16(second);
      return early[0] != 0   ? at + firstFlagged(early[0])
             : early[1] != 0 ? at + 8 + firstFlagged(early[1])
             : late[0] != 0  ? at + 16 + firstFlagged(late[0])
                             : at + 24 + firstFlagged(late[1]);
    }
  }
  if (at + 16 <= Size) {
    const Bytes16 bytes = load16(field + at);
    std::memcpy(to + at, &bytes, sizeof bytes);
    const Words16 zero = zeroBytes16(bytes);
    if ((zero[0] | zero[1]) != 0) {
      return zero[0] != 0 ? at + firstFlagged(zero[0]) : at + 8 + firstFlagged(zero[1]);
    }
    at += 16;
  }
  if (at + 8 <= Size) {
    const std::uint64_t word = load(field + at);
    std::memcpy(to + at, &word, sizeof word);
    const std::uint64_t zero = zeroBytes(word);
    if (zero != 0) {
      return at + firstFlagged(zero);
    }
    at += 8;
  }
  for (; at < Size; ++at) {
    if (field[at] == 0) {
      return at;
    }
    to[at] = static_cast<char>(field[at]);
  }
  return Size;
}

// The text of a field of `Size` bytes with a to z folded, as numbers that
// compare, one after the other, as the folded bytes do: the text's bytes,
// then zeros to the end. A text holds no NUL, so a text that is the start of
// a longer one comes first.
template <std::size_t Size>
using FoldedText = std::array<std::uint64_t, (Size + 7) / 8>;

template <std::size_t Size>
[[gnu::always_inline]] inline void foldText(const std::uint8_t* field, FoldedText<Size>& out) {
  std::size_t i = 0;
  // Ends the text in word i, which holds its first NUL at `nul`.
  const auto endAt = [&out, &i](std::uint64_t folded, std::uint64_t zero) {
    out[i] = inMemoryOrder(keepFirst(folded, firstFlagged(zero)));
    for (++i; i < out.size(); ++i) {
      out[i] = 0;
    }
  };
  for (; 8 * i + 16 <= Size; i += 2) {
    const Bytes16 bytes = load16(field + 8 * i);
    const Words16 folded = reinterpret_cast<Words16>(foldLetters16(bytes));
    const Words16 zero = zeroBytes16(bytes);
    if ((zero[0] | zero[1]) != 0) {
      if (zero[0] == 0) {
        out[i++] = inMemoryOrder(folded[0]);
        return endAt(folded[1], zero[1]);
      }
      return endAt(folded[0], zero[0]);
    }
    out[i] = inMemoryOrder(folded[0]);
    out[i + 1] = inMemoryOrder(folded[1]);
  }
  for (; 8 * i + 8 <= Size; ++i) {
    const std::uint64_t word = load(field + 8 * i);
    const std::uint64_t zero = zeroBytes(word);
    if (zero != 0) {
      return endAt(foldLetters(word), zero);
    }
    out[i] = inMemoryOrder(foldLetters(word));
  }
  if constexpr (Size % 8 != 0) {
    // The zeros after the field's last bytes end the text at the latest.
    const std::uint64_t word = loadRest<Size>(field);
    endAt(foldLetters(word), zeroBytes(word));
  }
}

}  // namespace tolvane::words
