#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fastecho/config_image.h"
#include "squish/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"

namespace tolvane {

// The letter after the dash on an area line, indexed by an area's Storage.
// Only "f" (*.MSG) and "$" (Squish) reach SQUISH.CFG; "0" is a passthrough
// area's.
inline constexpr std::array<char, 8> StorageLetters = {'q', 'f', '$', 'j', '?', '?', '?', '0'};

// The tag of the netmail area tolvane writes from FastEcho's netmail folder.
inline constexpr std::string_view kNetmailTag = "FastEcho_Netmail_Directory";

// What the per-domain Outbound directories begin with: the parent of the
// outbound directory, OutboundPath up to its last backslash, and one
// backslash. A path without a backslash has no parent to name, so the
// per-domain directories stand beside it under their own names (empty).
std::string_view outboundParent(std::string_view outboundPath);

// The text of SQUISH.CFG, every line ended by CR LF: the Address lines,
// the options and folders, the per-domain Outbound lines in five-part mode,
// the netmail line and the line of each area in `alist` that is stored as
// *.MSG or Squish.
std::string squishText(const ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode);

}  // namespace tolvane
