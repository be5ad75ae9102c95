#pragma once

#include <string_view>

#include "frame/path_buffer.h"

namespace tolvane {

// Puts `text` on disk as SQUISH.CFG in the current directory, replacing the
// whole file. A plain file (or none) is replaced only once the new text is
// completely written and closed, so a failed run leaves the old one as it
// was. A link or other special file is written in place. An output that
// cannot be opened, or any failed write, flush, close or rename, ends the run
// with the "Cannot write to" stop.
void writeSquishFile(std::string_view text, std::string_view argv0, PathBuffer& pathBuffer);

}  // namespace tolvane
