#include "squish/address_text.h"

#include <algorithm>

#include "base/decimal.h"

namespace tolvane {
namespace {

// What follows each number: "zone:net/node.point", then "@domain" in
// five-part mode only.
constexpr std::array<char, 3> kSeparators = {':', '/', '.'};

}  // namespace

std::string_view AddressText::format(AkaRecord aka, AddressMode mode) {
  aka.shortenDomain();
  const std::uint16_t numbers[] = {aka.zone(), aka.net(), aka.node(), aka.point()};
  char* at = addrText_.data();
  for (std::size_t i = 0; i < 4; ++i) {
    at = writeDecimal(at, numbers[i]);
    if (i < kSeparators.size()) {
      *at++ = kSeparators[i];
    }
  }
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
