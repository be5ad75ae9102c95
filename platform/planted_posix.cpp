// Names that another user may have put in a shared folder, on a POSIX host.

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

// The folder a name stands in: everything before its last slash ("/" for
// a name right under the root), or the current directory.
std::string folderOf(std::string_view name) {
  const std::size_t slash = name.find_last_of('/');
  if (slash == std::string_view::npos) {
    return ".";
  }
  return slash == 0 ? "/" : std::string(name.substr(0, slash));
}

// The name of the user with `uid` as /etc/passwd gives it, or its number.
// The file is read directly: the programs are linked statically, where the
// C library's own lookup may need libraries the host does not have.
std::string userName(uid_t uid) {
  const std::string number = std::to_string(uid);
  // Read as it stands, not through readPlainFile, which asks this again.
  InputFile file("/etc/passwd", InputFile::Kind::PlainFile);
  std::string bytes(1u << 20, '\0');
  bytes.resize(
      file.isOpen() ? file.read({reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()}) : 0);
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // name:password:uid:...
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) {
      continue;
    }
    const std::size_t third = line.find(':', second + 1);
    if (line.substr(second + 1, third - second - 1) == number && first != 0) {
      return std::string(line.substr(0, first));
    }
  }
  return number;
}

// The verdict on one name that is not followed, in its folder.
Planted judged(const char* name, const struct stat& entry) {
  struct stat folder {};
  if (::stat(folderOf(name).c_str(), &folder) != 0) {
    return {};
  }
  const bool shared =
      (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (!shared) {
    return {};
  }
  if (entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid) {
    return {Planted::Kind::OtherUser, userName(entry.st_uid)};
  }
  if (S_ISREG(entry.st_mode) && entry.st_nlink > 1) {
    return {Planted::Kind::HardLinks, {}};
  }
  return {};
}

}  // namespace

Planted plantedAt(const char* name) {
  struct stat entry {};
  if (name == nullptr || ::lstat(name, &entry) != 0) {
    return {};
  }
  if (const Planted verdict = judged(name, entry)) {
    return verdict;
  }
  if (!S_ISLNK(entry.st_mode)) {
    return {};
  }
  // The file the link stands for, in its own folder.
  char target[PATH_MAX];
  struct stat file {};
  if (::realpath(name, target) == nullptr || ::lstat(target, &file) != 0) {
    return {};
  }
  return judged(target, file);
}

}  // namespace tolvane::platform
