#pragma once

#include <string_view>

#include "base/path_buffer.h"
#include "fastecho/config_image.h"
#include "fastecho/source.h"

namespace tolvane {

// Loads FASTECHO.CFG from the directory `fe` (the value of FE, or null when
// it is not set) into `image`, building the name in `pathBuffer`. Every
// failure ends the run with a Stop: the input open failure or a numbered
// check. What the conversion cannot write is its own to refuse, afterwards.
void loadConfiguration(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                       ConfigImage& image);

// The same from an open source, for everything after the open: the numbered
// checks 50 to 70 in their order.
void loadImage(Source& in, ConfigImage& image);

}  // namespace tolvane
