#pragma once

#include <string>

#include "fastecho/config_image.h"
#include "platform/platform.h"
#include "squish/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"

namespace tolvane {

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
  static constexpr std::size_t kPieceSize = 16384;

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
