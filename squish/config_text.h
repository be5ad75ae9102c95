#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fastecho/config_image.h"
#include "platform/platform.h"
#include "squish/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"
#include "squish/text_pieces.h"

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

// The text of SQUISH.CFG, every line ended by CR LF, made into a buffer of a
// few pages and handed over a piece at a time. Shortens the domains it
// prints at their first "." in the image itself; everything else in the
// image stays as loaded, so the text comes out the same each time it is
// made.
class SquishText final : public platform::FileText {
 public:
  SquishText(ConfigImage& image, const AreaList& alist, AddressText& addrText, AddressMode mode)
      : image_(image), alist_(alist), addrText_(addrText), mode_(mode) {}

  bool writeTo(platform::TextSink& sink) override;

  // How many bytes each piece holds at most.
  static constexpr std::size_t kPieceSize = tolvane::kPieceSize;

 private:
  ConfigImage& image_;
  const AreaList& alist_;
  AddressText& addrText_;
  AddressMode mode_;
};

// The same text, whole, in memory.
std::string buildSquishText(ConfigImage& image, const AreaList& alist, AddressText& addrText,
                            AddressMode mode);

}  // namespace tolvane
