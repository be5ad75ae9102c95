/*
 * Decodes the escape of the description language byte by byte and encodes it through shownText,
 * with only the choice of which blanks to escape made here.
 */
#include "description/escapes.h"

#include "description/description.h"
#include "fastecho/shown_text.h"

namespace tolvane::description {
namespace {

constexpr char kEscape = '%';

}  // namespace

int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

std::string unescaped(std::string_view text, int line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // A digit past the end of the text counts as -1, so a "%" cut short fails like a wrong digit.
    // "%5a" gives 5 * 16 + 10 = 90.
    const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      failAtLine(line, "\"%\" must be followed by two hexadecimal digits");
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string escaped(std::string_view text, Spaces spaces) {
  return shownText(text, spaces == Spaces::InWord ? ShownBlanks::All : ShownBlanks::AtEnds);
}

}  // namespace tolvane::description
