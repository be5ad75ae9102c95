#pragma once

#include <string_view>

#include "fastecho/config_image.h"
#include "fastecho/source.h"
#include "frame/path_buffer.h"

namespace tolvane {

// Loads FASTECHO.CFG from the directory `fe` (the value of FE, or null when
// it is not set) into `image`, building the name in `pathBuffer`. Every
// failure ends the run with a Stop: the input open failure, a numbered check
// or a refusal of what cannot be converted.
void loadConfiguration(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                       ConfigImage& image);

// The same from an open source, for everything after the open: the numbered
// checks 50 to 70 in their order, then the refusals.
void loadImage(Source& in, std::string_view argv0, ConfigImage& image);

}  // namespace tolvane
