#pragma once

#include <string>
#include <string_view>

#include "squish/unix_paths.h"

namespace tolvane {

// SQUISH.CFG turned for the Unix port of Squish (tolvane-nodes --unix): LF
// line ends, the text cut at its first Ctrl-Z (which DOS Squish never read
// past), and every path that Squish reads from its statements mapped by
// `paths`: NetFile's folders, OutBound's, LogFile's, the files of Include,
// Compress, Routing and AreasBBS, and each area's path. Every other byte
// stays as it was; a file already turned comes out the same.
struct TurnedSquish {
  std::string text;
  // Whether lines followed the first Ctrl-Z: they are dropped.
  bool linesCut = false;
};
TurnedSquish turnSquish(std::string_view bytes, UnixPaths& paths);

// Whether a statement of Squish names a path at word `i` (from 0, the
// keyword's): the statements turnSquish maps.
bool namesPath(std::string_view keyword, std::size_t i, std::string_view word);

}  // namespace tolvane
