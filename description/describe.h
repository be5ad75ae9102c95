#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "description/description.h"
#include "fastecho/load_progress.h"

namespace tolvane {

// A loaded revision-5 file as a description: all that loading read, piece by piece,
// and nothing that it did not read. The header counts and lengths are kept
// as the file gives them, so a description of a file that stops loading
// stops at the same check once laid out again.
description::Image describeImage(const Revision5File& file, const LoadProgress& progress);

}  // namespace tolvane
