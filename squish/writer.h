#pragma once

#include <string_view>

#include "base/path_buffer.h"
#include "fastecho/config_image.h"
#include "squish/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"

namespace tolvane {

// The last stage: builds the text of SQUISH.CFG and writes it to the current
// directory.
void writeSquishConfig(const ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode, std::string_view argv0, PathBuffer& pathBuffer);

}  // namespace tolvane
