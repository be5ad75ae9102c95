#pragma once

#include <cstdint>
#include <string_view>

#include "base/path_buffer.h"
#include "platform/platform.h"

namespace tolvane {

// Puts `text` on disk as the file `name` (SQUISH.CFG, NODES.CFG, ...) in the
// current directory, replacing the whole file the way the host's side of the
// platform seam does it (the old file kept on every failure it can notice);
// a new file gets `newFileMode`. An output that cannot be opened, or any
// failed write, flush, close or rename, ends the run with the "Cannot write
// to" stop.
void writeOutputFile(const char* name, platform::FileText& text, std::string_view argv0,
                     PathBuffer& pathBuffer, std::uint32_t newFileMode = 0666);

}  // namespace tolvane
