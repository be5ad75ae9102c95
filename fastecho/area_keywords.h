#pragma once

#include <array>
#include <string_view>

namespace tolvane {

// The Squish keyword of an area, indexed by its FastEcho Type. Types 0 and 2
// are both echo areas. "NetArea" is also the keyword of the netmail line.
inline constexpr std::array<std::string_view, 5> AreaKeywords = {
    "EchoArea", "NetArea", "EchoArea", "BadArea", "DupeArea",
};

inline constexpr std::size_t kNetAreaType = 1;

}  // namespace tolvane
