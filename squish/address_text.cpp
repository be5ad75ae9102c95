#include "squish/address_text.h"

#include <algorithm>

namespace tolvane {

// "zone:net/node.point", then "@domain" in five-part mode only.
std::string_view AddressText::format(AkaRecord aka, AddressMode mode) {
  aka.shortenDomain();
  char* at = writeAddress(addrText_.data(), aka.address());
  if (mode == AddressMode::FiveD) {
    *at++ = '@';
    // At most the domain's 34 bytes, also when its field holds no NUL.
    const std::string_view domain = aka.domain();
    at = std::copy(domain.begin(), domain.end(), at);
  }
  *at = '\0';
  return {addrText_.data(), static_cast<std::size_t>(at - addrText_.data())};
}

}  // namespace tolvane
