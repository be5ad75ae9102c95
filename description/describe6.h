#pragma once

#include <cstdint>
#include <span>

#include "description/description.h"

namespace tolvane {

// The whole of `file` as FASTECHO.CFG's revision-6 layout lays it out,
// whatever its bytes. Records that the header's sizes lay out and that lie
// whole in the file are described field by field, and so is a block whose
// body lies whole in the extension area and whose type has records; the
// rest is kept as bytes (of a block, of the extension area, or behind it),
// so that laid out again the description puts every byte back, but for
// those no field names, which come back as 0. Header values that are what
// the pieces give are left unset; the others are kept as the file gives
// them.
description::Image6 describeRevision6(std::span<const std::uint8_t> file);

}  // namespace tolvane
