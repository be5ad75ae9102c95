#include "squish/address_text.h"

#include <cstdio>

namespace tolvane {
namespace {

// Indexed by AddressMode.
constexpr std::array<const char*, 2> AddressFormats = {
    "%u:%u/%u.%u",
    "%u:%u/%u.%u@%s",
};

}  // namespace

std::string_view AddressText::format(AkaRecord aka, AddressMode mode) {
  aka.shortenDomain();
  // The domain as a NUL-ended text of at most its 34 bytes, also when its
  // field holds no NUL.
  std::array<char, layout::aka::domain.size + 1> domain{};
  const std::string_view shortened = aka.domain();
  shortened.copy(domain.data(), shortened.size());

  const int length =
      std::snprintf(addrText_.data(), addrText_.size(), AddressFormats[static_cast<int>(mode)],
                    unsigned{aka.zone()}, unsigned{aka.net()}, unsigned{aka.node()},
                    unsigned{aka.point()}, domain.data());
  return {addrText_.data(), length > 0 ? static_cast<std::size_t>(length) : 0};
}

}  // namespace tolvane
