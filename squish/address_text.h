#pragma once

#include <array>
#include <string_view>

#include "fastecho/config_image.h"
#include "squish/address_mode.h"

namespace tolvane {

// An AKA's domain as SQUISH.CFG writes it: cut at its first ".".
inline std::string_view shortDomain(const Aka& aka) {
  return aka.domain.substr(0, aka.domain.find('.'));
}

// The text of one network address, zone:net/node.point in four-part mode and
// zone:net/node.point@domain in five-part mode, the domain cut at its first
// ".". One area holds the most recent text; each call overwrites it.
class AddressText {
 public:
  static constexpr std::size_t kCapacity = 101;

  // The address text, valid until the next call.
  std::string_view format(const Aka& aka, AddressMode mode);

 private:
  std::array<char, kCapacity> addrText_{};
};

}  // namespace tolvane
