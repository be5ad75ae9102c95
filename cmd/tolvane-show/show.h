#pragma once

#include <optional>
#include <string>

#include "fastecho/source.h"

namespace tolvane {

// What tolvane-show makes of one FASTECHO.CFG: the image in the description
// language, with comments on what the conversion does with every area and
// what it leaves behind; and, when loading stops at a numbered check, that
// check and what it means in words.
struct Shown {
  std::string text;
  std::optional<int> check;
  std::string words;
};

// Loads `in` through the conversion's own loader and ordering and shows
// what was read. A file the conversion refuses is still shown whole.
Shown showConfiguration(Source& in);

}  // namespace tolvane
