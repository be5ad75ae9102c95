#pragma once

// Revision-6 images the tests of the layout and of its description share.

#include "description/image_builder.h"

namespace support {

// A small system with every field the revision-6 layout has, each of a
// value of its own; the header's values are given where they do not follow
// from the pieces, and none is given where it does.
fixture::Image6 everyField6();

}  // namespace support
