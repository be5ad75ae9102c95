#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fastecho/source.h"

namespace tolvane {

// What tolvane-show makes of one FASTECHO.CFG: the image in the description
// language, with comments on what the conversion does with every area and
// what it leaves behind; and, when reading stops, why in words, with the
// numbered check of a revision-5 file.
struct Shown {
  std::string text;
  bool stopped = false;
  std::optional<int> check;
  std::string words;
};

// Reads `in`, named `name`, through the converters' own reader of its
// revision and their ordering, and shows what was read. A file the
// converter refuses is still shown whole.
Shown showConfiguration(Source& in, std::string_view name);

}  // namespace tolvane
