#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fastecho/config_image.h"
#include "fastecho/description.h"

namespace tolvane {

// How far loading came: the numbered check that stopped it, if one did, and
// how many bytes of the file had been read by then.
struct LoadProgress {
  std::optional<int> stoppedAt;
  std::uint64_t bytesRead = 0;
};

// What of each piece was read, as the loader left it: the bytes of the
// extension data, whole node and area records, trailing bytes.
std::size_t junkRead(const ConfigImage& image, const LoadProgress& progress);
std::size_t nodesRead(const ConfigImage& image, const LoadProgress& progress);
std::size_t areasRead(const ConfigImage& image, const LoadProgress& progress);
std::size_t tailRead(const ConfigImage& image, const LoadProgress& progress);

// The loaded image as a description: all that loading read, piece by piece,
// and nothing that it did not read. The header counts and lengths are kept
// as the file gives them, so a description of a file that stops loading
// stops at the same check once laid out again.
description::Image describeImage(const ConfigImage& image, const LoadProgress& progress);

}  // namespace tolvane
