#pragma once

// The escape of the description language, both ways: "%" and two
// hexadecimal digits stand for that byte. The printer escapes what the
// language cannot hold as it is; the reader turns the escapes back.

#include <string>
#include <string_view>

namespace tolvane::description {

// A text with the bytes the language cannot hold as they are escaped: all
// spaces in a word, only those at either end in a text that takes the rest
// of a line. Comments use the same, so they stay on one line: it is the
// escape of fastecho's shownText, which messages quote texts with.
enum class Spaces { InWord, AtEnds };
std::string escaped(std::string_view text, Spaces spaces);

// The bytes an escaped text stands for; a "%" without two hexadecimal
// digits behind it throws a DescriptionError naming `line`.
std::string unescaped(std::string_view text, int line);

// The value of a hexadecimal digit, or -1.
int hexDigit(char c);

}  // namespace tolvane::description
