#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// Which blanks a text shows as escapes: those at either end, for a text that
// takes the rest of a line (a message, a comment), or every one, for a text
// that must stay one word.
enum class ShownBlanks : std::uint8_t { AtEnds, All };

// A text of the file (a tag, a path, the input's name) as messages and
// comments quote it: "%", bytes below 0x20, 0x7F and above, and the blanks
// `blanks` names as "%" and two hexadecimal digits, so that it stays on one
// line and shows what is there. The description language writes its texts
// with this same escape.
inline std::string shownText(std::string_view text, ShownBlanks blanks = ShownBlanks::AtEnds) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto plain = [blanks](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c != '%' && c > 0x20 && c < 0x7F) || (c == ' ' && blanks == ShownBlanks::AtEnds);
  };
  // Most texts show as they are: then they are copied whole.
  if (std::all_of(text.begin(), text.end(), plain) &&
      (text.empty() || (text.front() != ' ' && text.back() != ' '))) {
    return std::string(text);
  }
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  std::string out;
  out.reserve(text.size());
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
  return out;
}

}  // namespace tolvane
