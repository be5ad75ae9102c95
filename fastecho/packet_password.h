#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolvane {

// Whether Squish can take a node's packet password as FastEcho holds it.
// Squish copies a password into a buffer of 9 bytes, its NUL included, and
// splits its lines into words at blanks, tabs, backspaces and ";": a
// password that fills FastEcho's 9-byte field (no NUL in it) does not fit,
// and one holding such a byte, or any byte below 0x21, cannot be written on
// a Password line.
// A packet password's field in a node record, in both revisions.
inline constexpr std::size_t kPasswordField = 9;

struct PasswordFit {
  bool fillsField = false;
  bool splitByte = false;

  bool writable() const { return !fillsField && !splitByte; }
};

// `password` as NodeRecord::password() gives it: up to its NUL, all nine
// bytes when the field holds none.
inline PasswordFit passwordFit(std::string_view password) {
  PasswordFit fit;
  fit.fillsField = password.size() >= kPasswordField;
  std::size_t at = 0;
  if (password.size() >= 8) {
    // Eight bytes at once: a byte below 0x21 borrows into its high bit when
    // 0x21 is taken from every byte, and so does a ";" made 0 by the xor.
    std::uint64_t word = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      word |= std::uint64_t{static_cast<unsigned char>(password[i])} << (8 * i);
    }
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHigh = 0x8080808080808080;
    const std::uint64_t semicolons = word ^ (kOnes * ';');
    fit.splitByte =
        (((word - kOnes * 0x21) & ~word) | ((semicolons - kOnes) & ~semicolons)) & kHigh;
    at = 8;
  }
  for (; at < password.size(); ++at) {
    const char c = password[at];
    fit.splitByte = fit.splitByte || static_cast<unsigned char>(c) < 0x21 || c == ';';
  }
  return fit;
}

}  // namespace tolvane
