// Names that another user may have put in a shared folder, on a POSIX host:
// the one judgement that the reading of the files beside the input and the
// writing of the outputs both go by.

#include "platform/planted_posix.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace tolvane::platform {
namespace {

// The most links a name may go through, as Linux follows them.
constexpr int kMostLinks = 40;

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

// The verdict on `entry`, one name in `folder` as it was found there.
Planted judged(const std::string& folder, const struct stat& entry) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    return {};
  }
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  if (!shared) {
    return {};
  }
  if (entry.st_uid != ::geteuid() && entry.st_uid != info.st_uid) {
    return {Planted::Kind::OtherUser, userName(entry.st_uid)};
  }
  if (S_ISREG(entry.st_mode) && entry.st_nlink > 1) {
    return {Planted::Kind::HardLinks, {}};
  }
  return {};
}

// Where the walk of a name ended.
struct Walk {
  Planted verdict;  // the first name on the way that is refused
  // Found: `entry` is the file at the end, `folder` its folder and `path`
  // its path; MissingLast: only the last name is missing, and `path` is
  // where it would be.
  enum class End : std::uint8_t { Found, MissingLast, Lost };
  End end = End::Lost;
  struct stat entry {};
  std::string folder;
  std::string path;
};

// Walks `name` a name at a time, as the system resolves it: `folder` is
// where the next name stands (a path of folders, none of them a link),
// `rest` what is left, with the target of each link put in front of it.
// "." and ".." name no entry that anyone made.
Walk walk(const char* name) {
  Walk walked;
  std::string folder = name[0] == '/' ? "/" : ".";
  std::string rest = name;
  int links = 0;
  for (;;) {
    const std::size_t start = rest.find_first_not_of('/');
    if (start == std::string::npos) {
      return walked;
    }
    const std::size_t end = std::min(rest.find('/', start), rest.size());
    const std::string part = rest.substr(start, end - start);
    rest.erase(0, end);
    const std::string path = (folder == "/" ? std::string() : folder) + "/" + part;
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0) {
      const bool last = errno == ENOENT && rest.find_first_not_of('/') == std::string::npos;
      walked.end = last ? Walk::End::MissingLast : Walk::End::Lost;
      walked.path = path;
      return walked;
    }
    if (part != "." && part != "..") {
      walked.verdict = judged(folder, entry);
      if (walked.verdict) {
        return walked;
      }
    }
    if (S_ISLNK(entry.st_mode)) {
      char target[PATH_MAX];
      const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
      if (++links > kMostLinks || size <= 0 || static_cast<std::size_t>(size) == sizeof target) {
        walked.end = Walk::End::Lost;
        return walked;
      }
      rest.insert(0, target, static_cast<std::size_t>(size));
      if (target[0] == '/') {
        folder.assign(1, '/');
      }
      walked.end = Walk::End::Lost;
      continue;
    }
    walked.end = Walk::End::Found;
    walked.entry = entry;
    walked.folder = folder;
    walked.path = path;
    folder = path;
  }
}

}  // namespace

Planted plantedAt(const char* name, int opened) {
  if (name == nullptr) {
    return {};
  }
  const Walk walked = walk(name);
  if (walked.verdict || opened < 0) {
    return walked.verdict;
  }
  // The file open must be the one the name now stands for, and is judged as
  // it is open.
  struct stat held {};
  if (walked.end != Walk::End::Found || ::fstat(opened, &held) != 0 ||
      !sameFile(held, walked.entry)) {
    return {Planted::Kind::Changed, {}};
  }
  return judged(walked.folder, held);
}

std::optional<std::string> pathToMake(const char* name) {
  if (name == nullptr) {
    return std::nullopt;
  }
  Walk walked = walk(name);
  if (walked.verdict || walked.end != Walk::End::MissingLast) {
    return std::nullopt;
  }
  return std::move(walked.path);
}

Planted plantedAt(const char* name, const InputFile* opened) {
  const bool open = opened != nullptr && opened->isOpen();
  return plantedAt(name, open ? static_cast<int>(opened->handle_) : -1);
}

}  // namespace tolvane::platform
