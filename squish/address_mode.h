#pragma once

#include <cstdint>

namespace tolvane {

// Four-part addresses (zone:net/node.point) or five-part ones with "@domain".
enum class AddressMode : std::uint8_t { FourD = 0, FiveD = 1 };

}  // namespace tolvane
