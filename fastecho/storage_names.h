#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvane {

// FastEcho's storage formats of an area, indexed by its Storage code; codes
// 4 to 6, and revision 6's 8 to 15, have no name. Only *.MSG (1) and Squish
// (2) go into SQUISH.CFG.
inline constexpr std::array<std::string_view, 8> StorageNames = {
    "Hudson", "*.MSG", "Squish", "JAM", "", "", "", "passthrough",
};

inline std::string_view storageName(std::uint8_t storage) {
  return storage < StorageNames.size() ? StorageNames[storage] : std::string_view();
}

// A passthrough area keeps no messages at all.
inline constexpr std::uint8_t kPassthrough = 7;

}  // namespace tolvane
