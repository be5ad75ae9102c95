#pragma once

#include <string_view>

#include "base/path_buffer.h"
#include "platform/platform.h"

namespace tolvane {

// Puts `text` on disk as SQUISH.CFG in the current directory, replacing the
// whole file the way the host's side of the platform seam does it (the old
// file kept on every failure it can notice). An output that cannot be
// opened, or any failed write, flush, close or rename, ends the run with the
// "Cannot write to" stop.
void writeSquishFile(platform::FileText& text, std::string_view argv0, PathBuffer& pathBuffer);

}  // namespace tolvane
