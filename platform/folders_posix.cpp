// Folders on a POSIX host: the entries of one listed, and the folders Squish
// does not make itself made.

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace tolvane::platform {

bool foldersCanBeMade() {
  return true;
}

std::string makeFolders(const std::string& path) {
  // Each folder of the path in turn, from the top: one that stands there is
  // judged as a name another user may have planted, one that does not is
  // made.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end == std::string::npos ? path.size() : end);
    if (!folder.empty() && folder != "/") {
      struct stat info {};
      if (::lstat(folder.c_str(), &info) != 0) {
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
          return folder + ": " + std::strerror(errno);
        }
      }
      if (const Planted planted = plantedAt(folder.c_str())) {
        return folder + ": " + planted.why();
      }
      if (::stat(folder.c_str(), &info) != 0) {
        return folder + ": " + std::strerror(errno);
      }
      if (!S_ISDIR(info.st_mode)) {
        return folder + ": " + std::strerror(ENOTDIR);
      }
    }
    if (end == std::string::npos || end + 1 >= path.size()) {
      return {};
    }
  }
}

std::optional<std::vector<std::string>> folderNames(const char* folder) {
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder), ::closedir);
  if (!dir) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
    errno = 0;
  }
  if (errno != 0) {
    return std::nullopt;
  }
  return names;
}

}  // namespace tolvane::platform
