#pragma once

#include <cstddef>
#include <string_view>

#include "fastecho/layout.h"

namespace tolvane {

// Whether Squish can take a node's packet password as FastEcho holds it.
// Squish copies a password into a buffer of 9 bytes, its NUL included, and
// splits its lines into words at blanks, tabs, backspaces and ";": a
// password that fills FastEcho's 9-byte field (no NUL in it) does not fit,
// and one holding such a byte, or any byte below 0x21, cannot be written on
// a Password line.
struct PasswordFit {
  bool fillsField = false;
  bool splitByte = false;

  bool writable() const { return !fillsField && !splitByte; }
};

// `password` as NodeRecord::password() gives it: up to its NUL, all nine
// bytes when the field holds none.
inline PasswordFit passwordFit(std::string_view password) {
  PasswordFit fit;
  fit.fillsField = password.size() >= layout::node::password.size;
  bool split = false;
  for (const char c : password) {
    split = split | (static_cast<unsigned char>(c) < 0x21) | (c == ';');
  }
  fit.splitByte = split;
  return fit;
}

}  // namespace tolvane
