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
// not hold, then each text SQUISH.CFG would be given that holds a CR, LF or
// Ctrl-Z: such a byte would end the line there and start a statement of the
// file's own choosing.
std::vector<Refusal> findRefusals(const ConfigImage& image);

// Refuses the image with the first of them. Runs after every numbered check
// has passed, so those keep their order.
void refuseUnconvertible(const ConfigImage& image, std::string_view argv0);

// Whether a text holds a CR, an LF or a Ctrl-Z, which end a line, or the
// whole file for DOS.
bool breaksLine(std::string_view text);

}  // namespace tolvane
