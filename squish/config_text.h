#pragma once

#include <string>

#include "fastecho/config_image.h"
#include "frame/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"

namespace tolvane {

// The whole text of SQUISH.CFG, every line ended by CR LF, built in memory.
// Shortens the domains it prints at their first "." and, in five-part mode,
// cuts OutboundPath at its last backslash, both in the image itself.
std::string buildSquishText(ConfigImage& image, const AreaList& alist, AddressText& addrText,
                            AddressMode mode);

}  // namespace tolvane
