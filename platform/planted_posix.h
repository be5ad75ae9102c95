#pragma once

// plantedAt for a file open as a POSIX descriptor, as the writer of the
// outputs (replace_file_posix.cpp) holds it, and the path its judgement
// walks to. POSIX hosts only.

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/platform.h"

namespace tolvane::platform {

// Whether two stats are of the same file: the same device and inode.
inline bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// plantedAt(name, opened) for the descriptor `opened`, or -1 for none.
Planted plantedAt(const char* name, int opened);

// Where a file would be made that `name` stands for through its links and
// that does not exist yet: the path plantedAt walks to, every folder on it
// there and no link; none when more than the last name is missing or
// plantedAt refuses a name on the way. A file made there with O_EXCL and
// O_NOFOLLOW is never one that someone else put in its place meanwhile.
std::optional<std::string> pathToMake(const char* name);

}  // namespace tolvane::platform
