#pragma once

#include <array>
#include <string_view>

#include "fastecho/records.h"
#include "squish/address_mode.h"

namespace tolvane {

// The text of one network address, zone:net/node.point in four-part mode and
// zone:net/node.point@domain in five-part mode. One area holds the most
// recent text; each call overwrites it.
class AddressText {
 public:
  static constexpr std::size_t kCapacity = 101;

  // Shortens the record's domain for good at its first "." (in both modes)
  // and returns the address text, valid until the next call.
  std::string_view format(AkaRecord aka, AddressMode mode);

 private:
  std::array<char, kCapacity> addrText_{};
};

}  // namespace tolvane
