#pragma once

#include <string_view>

#include "fastecho/config_image.h"

namespace tolvane {

// Refuses a loaded image that the writer could not convert without reading
// outside what was loaded: an AKA table shorter than its 11 records, an area
// whose Type has no keyword, an exported area whose AkaIndex has no Aka.
// Runs after every numbered check has passed, so those keep their order.
void refuseUnconvertible(const ConfigImage& image, std::string_view argv0);

}  // namespace tolvane
