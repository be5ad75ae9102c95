#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// One `--unix FROM=TO` of tolvane-nodes: a DOS path prefix, ending at a
// backslash, and the Unix folder it stands for, ending in a slash.
struct PathMap {
  std::string from;
  std::string to;
};

// Reads FROM=TO. FROM gets its final backslash when it has none, so that
// C:\FD never maps C:\FDOLD; TO must start with "/" and hold no blank, tab or
// ";" (Squish would split or cut the word), and gets its final slash. Why it
// is malformed otherwise, in `why`.
std::optional<PathMap> readPathMap(std::string_view word, std::string& why);

// Whether a path is one of DOS: it has a drive letter or a backslash. A path
// that starts with "/" is a Unix one, whatever it holds.
bool isDosPath(std::string_view path);

// A DOS path as the Unix port itself turns it: the drive letter dropped,
// backslashes to slashes.
std::string asThePortTurns(std::string_view path);

// The DOS paths of a Squish configuration turned into the Unix port's.
class UnixPaths {
 public:
  explicit UnixPaths(std::vector<PathMap> maps) : maps_(std::move(maps)) {}

  // A Unix path, or a word that is no DOS path, as it is; a DOS path by the
  // longest FROM that begins it, without regard to case, its rest with
  // backslashes turned to slashes and every other byte kept. One that no
  // FROM covers is turned as the Unix port itself turns it (the drive letter
  // dropped, backslashes to slashes) and is kept for a warning.
  std::string map(std::string_view path);

  // The DOS paths no FROM covered, each once, in the order met.
  const std::vector<std::string>& uncovered() const { return uncovered_; }

 private:
  std::vector<PathMap> maps_;
  std::vector<std::string> uncovered_;
};

}  // namespace tolvane
