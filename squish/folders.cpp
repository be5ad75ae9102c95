#include "squish/folders.h"

#include <algorithm>
#include <array>

namespace tolvane {
namespace {

using squishcfg::sameLetters;

constexpr std::array<std::string_view, 5> kAreaStatements = {"EchoArea", "NetArea", "BadArea",
                                                             "DupeArea", "LocalArea"};

bool separates(char c, squishcfg::Port port) {
  return c == '/' || (port == squishcfg::Port::Dos && c == '\\');
}

// A path without the separators at its end.
std::string_view trimmed(std::string_view path, squishcfg::Port port) {
  while (path.size() > 1 && separates(path.back(), port) && !(path.size() == 3 && path[1] == ':')) {
    path.remove_suffix(1);
  }
  return path;
}

// The folder that holds `path`: none for a name in the folder Squish runs
// in.
std::string_view parentOf(std::string_view path, squishcfg::Port port) {
  path = trimmed(path, port);
  std::size_t at = path.size();
  while (at > 0 && !separates(path[at - 1], port)) {
    --at;
  }
  return at == 0 ? std::string_view() : trimmed(path.substr(0, at), port);
}

// Whether a folder is a root (/, \, a drive's root) or none at all.
bool isRoot(std::string_view folder) {
  return folder.empty() || folder == "/" || folder == "\\" ||
         (folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':');
}

class Gathered {
 public:
  explicit Gathered(squishcfg::Port port) : port_(port) {}

  void add(std::string_view folder) {
    if (isRoot(folder)) {
      return;
    }
    const std::string found(trimmed(folder, port_));
    if (std::find(folders_.begin(), folders_.end(), found) == folders_.end()) {
      folders_.push_back(found);
    }
  }

  void statement(const std::vector<std::string_view>& words) {
    const std::string_view keyword = words.front();
    const auto word = [&words](std::size_t i) {
      return i < words.size() ? words[i] : std::string_view();
    };
    if (sameLetters(keyword, "NetFile")) {
      for (std::size_t i = 1; i < words.size(); ++i) {
        if (!sameLetters(words[i], "NoArc")) {
          add(words[i]);
        }
      }
    } else if (sameLetters(keyword, "OutBound")) {
      add(port_ == squishcfg::Port::Unix ? parentOf(word(1), port_) : word(1));
    } else if (sameLetters(keyword, "LogFile")) {
      add(parentOf(word(1), port_));
    } else if (std::any_of(kAreaStatements.begin(), kAreaStatements.end(),
                           [keyword](std::string_view k) { return sameLetters(k, keyword); }) &&
               words.size() > 2) {
      // A Squish base and a *.MSG folder alike need the folder above the
      // path: the base's files lie there, and Squish makes the *.MSG folder.
      add(parentOf(squishcfg::heldPath(word(2), port_), port_));
    }
  }

  std::vector<std::string> folders() && { return std::move(folders_); }

 private:
  squishcfg::Port port_;
  std::vector<std::string> folders_;
};

}  // namespace

std::vector<std::string> foldersToMake(std::initializer_list<std::string_view> texts,
                                       squishcfg::Port port) {
  Gathered gathered(port);
  for (const std::string_view text : texts) {
    squishcfg::forEachLine(squishcfg::textOf(text, port), [&](const squishcfg::Line& line) {
      squishcfg::Words words(squishcfg::cutOf(line.written()).kept);
      std::vector<std::string_view> all;
      for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        all.push_back(word);
      }
      if (!all.empty()) {
        gathered.statement(all);
      }
    });
  }
  return std::move(gathered).folders();
}

std::string mkdirLine(const std::vector<std::string>& folders) {
  std::string line = "mkdir -p";
  for (const std::string& folder : folders) {
    line += " '";
    for (const char c : folder) {
      line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    line += '\'';
  }
  return line;
}

}  // namespace tolvane
