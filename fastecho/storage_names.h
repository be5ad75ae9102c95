#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tolvane {

// FastEcho's storage formats of an area, indexed by its Storage code; codes
// 4 to 6 have no name. Only *.MSG (1) and Squish (2) go into SQUISH.CFG.
inline constexpr std::array<std::string_view, 8> StorageNames = {
    "Hudson", "*.MSG", "Squish", "JAM", "", "", "", "passthrough",
};

// A passthrough area keeps no messages at all.
inline constexpr std::uint8_t kPassthrough = 7;

}  // namespace tolvane
