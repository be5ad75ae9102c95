#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fastecho/config_image.h"

namespace tolvane {

// One thing in a loaded image that cannot be converted as it stands, and
// the area it concerns, if any.
struct Refusal {
  std::optional<std::size_t> area;
  std::string what;
};

// Every refusal of the image, in the order they are checked: an AKA table
// whose length reaches past the extension data (a cut file), then each area
// whose Type has no keyword or that is exported on an AKA the table does
// not hold.
std::vector<Refusal> findRefusals(const ConfigImage& image);

// Refuses the image with the first of them. Runs after every numbered check
// has passed, so those keep their order.
void refuseUnconvertible(const ConfigImage& image, std::string_view argv0);

}  // namespace tolvane
