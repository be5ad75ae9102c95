#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/byte_bits.h"

namespace tolvane {

// Which blanks a text shows as escapes: those at either end, for a text that
// takes the rest of a line (a message, a comment), or every one, for a text
// that must stay one word.
enum class ShownBlanks : std::uint8_t { AtEnds, All };

// Whether every byte of `text` shows as it is, blanks at its ends aside:
// sixteen bytes at a time while that many are left (the last sixteen
// overlapping the ones before), a shorter text a byte at a time.
inline bool showsAsIs(std::string_view text, ShownBlanks blanks) {
  const auto plain = [blanks](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c != '%' && c > 0x20 && c < 0x7F) || (c == ' ' && blanks == ShownBlanks::AtEnds);
  };
  if (text.size() < 16) {
    return std::all_of(text.begin(), text.end(), plain);
  }
  // The lowest byte that shows as it is: the blank, unless every one is
  // escaped. From it to 0x7E, "%" aside, bytes show as they are.
  const std::uint8_t lowest = blanks == ShownBlanks::AtEnds ? 0x20 : 0x21;
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::uint32_t escaped = 0;
  for (std::size_t at = 0; at < text.size(); at += 16) {
    const words::Bytes16 b = words::load16(bytes + std::min(at, text.size() - 16));
    escaped |= words::byteBits16(reinterpret_cast<words::Bytes16>(
        (static_cast<words::Bytes16>(b - lowest) > static_cast<std::uint8_t>(0x7E - lowest)) |
        (b == '%')));
  }
  return escaped == 0;
}

// A text of the file (a tag, a path, the input's name) as messages and
// comments quote it, appended to `out`: "%", bytes below 0x20, 0x7F and
// above, and the blanks `blanks` names as "%" and two hexadecimal digits,
// so that it stays on one line and shows what is there. The description
// language writes its texts with this same escape.
inline void appendShownText(std::string& out, std::string_view text,
                            ShownBlanks blanks = ShownBlanks::AtEnds) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Most texts show as they are: then they are copied whole.
  if ((text.empty() || (text.front() != ' ' && text.back() != ' ')) && showsAsIs(text, blanks)) {
    out.append(text);
    return;
  }
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool shownBlank = c == ' ' && (blanks == ShownBlanks::All ||
                                         first == std::string_view::npos || i < first || i > last);
    if (c != '%' && c >= 0x20 && c < 0x7F && !shownBlank) {
      out += text[i];
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
}

// The same as a text of its own.
inline std::string shownText(std::string_view text, ShownBlanks blanks = ShownBlanks::AtEnds) {
  std::string out;
  appendShownText(out, text, blanks);
  return out;
}

}  // namespace tolvane
