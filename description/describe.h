#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "description/description.h"
#include "fastecho/config_image.h"
#include "fastecho/load_progress.h"

namespace tolvane {

// The loaded image as a description: all that loading read, piece by piece,
// and nothing that it did not read. The header counts and lengths are kept
// as the file gives them, so a description of a file that stops loading
// stops at the same check once laid out again.
description::Image describeImage(const ConfigImage& image, const LoadProgress& progress);

}  // namespace tolvane
