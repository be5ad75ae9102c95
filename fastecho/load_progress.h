#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/stop.h"
#include "fastecho/revision5.h"

namespace tolvane {

// How far loading came: the numbered check that stopped it, if one did, and
// how many bytes of the file had been read by then.
struct LoadProgress {
  std::optional<int> stoppedAt;
  std::uint64_t bytesRead = 0;
};

// What of each piece was read, as the loader left it: the bytes of the
// extension data, whole node and area records, trailing bytes.
std::size_t junkRead(const Revision5File& file, const LoadProgress& progress);
std::size_t nodesRead(const Revision5File& file, const LoadProgress& progress);
std::size_t areasRead(const Revision5File& file, const LoadProgress& progress);
std::size_t tailRead(const Revision5File& file, const LoadProgress& progress);

// Whether loading got past the numbered check `check` (the checks come in
// ascending order).
bool passed(const LoadProgress& progress, const Assertion& check);

}  // namespace tolvane
