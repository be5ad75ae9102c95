#include "squish/address_text.h"

#include <algorithm>

namespace tolvane {

// "zone:net/node.point", then "@domain" in five-part mode only. A domain is
// at most its field, so the text always fits.
std::string_view AddressText::format(const Aka& aka, AddressMode mode) {
  char* at = writeAddress(addrText_.data(), aka.address);
  if (mode == AddressMode::FiveD) {
    *at++ = '@';
    const std::string_view domain = shortDomain(aka);
    const std::size_t room = static_cast<std::size_t>(addrText_.end() - at) - 1;
    at = std::copy_n(domain.begin(), std::min(domain.size(), room), at);
  }
  *at = '\0';
  return {addrText_.data(), static_cast<std::size_t>(at - addrText_.data())};
}

}  // namespace tolvane
