#pragma once

#include <string_view>

#include "fastecho/config_image.h"

namespace tolvane {

// Refuses a loaded image that cannot be converted as it stands: an AKA table
// whose length reaches past the extension data (a cut file), an area whose
// Type has no keyword, an exported area on an AKA the table does not hold.
// Runs after every numbered check has passed, so those keep their order.
void refuseUnconvertible(const ConfigImage& image, std::string_view argv0);

}  // namespace tolvane
