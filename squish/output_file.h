#pragma once

#include <cstdint>
#include <string_view>

#include "base/path_buffer.h"
#include "platform/platform.h"

namespace tolvane {

// Puts `text` on disk as the file `name` (SQUISH.CFG, NODES.CFG, ROUTE.CFG)
// in the current directory, replacing the whole file the way the host's side
// of the platform seam does it (the old file kept on every failure it can
// notice). A file that did not exist is made with `newFileMode` on POSIX
// (platform::replaceFile says how): by default 0644 less the umask, never
// one that its group or others may write, since Squish loads the library a
// configuration's Feature32 names and runs a routing file's Dos lines. An
// output that cannot be opened, one planted in a shared folder, or any
// failed write, flush, close or rename, ends the run with the
// "Cannot write to" stop.
void writeOutputFile(const char* name, platform::FileText& text, std::string_view argv0,
                     PathBuffer& pathBuffer, std::uint32_t newFileMode = 0644);

}  // namespace tolvane
