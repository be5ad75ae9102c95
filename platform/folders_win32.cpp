// Folders on Windows: the entries of one listed, and none made (making the
// folders Squish does not make itself is the Unix port's job).

#include <windows.h>

#include "platform/platform.h"

namespace tolvane::platform {

bool foldersCanBeMade() {
  return false;
}

std::string makeFolders(const std::string& path) {
  return path + ": folders are made only on POSIX hosts";
}

std::optional<std::vector<std::string>> folderNames(const char* folder) {
  WIN32_FIND_DATAA entry;
  const HANDLE find = ::FindFirstFileA((std::string(folder) + "\\*").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  do {
    const std::string name = entry.cFileName;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  } while (::FindNextFileA(find, &entry));
  const bool whole = ::GetLastError() == ERROR_NO_MORE_FILES;
  ::FindClose(find);
  if (!whole) {
    return std::nullopt;
  }
  return names;
}

}  // namespace tolvane::platform
