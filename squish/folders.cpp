#include "squish/folders.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace tolvane {
namespace {

using squishcfg::sameLetters;

constexpr std::array<std::string_view, 5> kAreaStatements = {"EchoArea", "NetArea", "BadArea",
                                                             "DupeArea", "LocalArea"};

class Gathered {
 public:
  explicit Gathered(squishcfg::Port port) : port_(port) {}

  void add(std::optional<std::string_view> folder) {
    if (folder && seen_.emplace(*folder).second) {
      folders_.emplace_back(*folder);
    }
  }

  // One statement, of which only the words that name folders are read: an
  // area line's links are never split.
  void statement(squishcfg::Words& words) {
    const std::string_view keyword = words.next();
    if (sameLetters(keyword, "NetFile")) {
      for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        if (!sameLetters(word, "NoArc")) {
          add(squishcfg::namedFolder(word, port_));
        }
      }
    } else if (sameLetters(keyword, "OutBound")) {
      const std::string_view folder = words.next();
      add(port_ == squishcfg::Port::Unix ? squishcfg::folderAbove(folder, port_)
                                         : squishcfg::namedFolder(folder, port_));
    } else if (sameLetters(keyword, "LogFile")) {
      add(squishcfg::folderAbove(words.next(), port_));
    } else if (std::any_of(kAreaStatements.begin(), kAreaStatements.end(),
                           [keyword](std::string_view k) { return sameLetters(k, keyword); })) {
      // A Squish base and a *.MSG folder alike need the folder above the
      // path: the base's files lie there, and Squish makes the *.MSG folder.
      words.next();  // the tag
      const std::string_view path = words.next();
      if (!path.empty()) {
        add(squishcfg::folderAbove(squishcfg::heldPath(path, port_), port_));
      }
    }
  }

  std::vector<std::string> folders() && { return std::move(folders_); }

 private:
  squishcfg::Port port_;
  std::vector<std::string> folders_;
  std::set<std::string, std::less<>> seen_;
};

}  // namespace

std::vector<std::string> foldersToMake(std::initializer_list<std::string_view> texts,
                                       squishcfg::Port port) {
  Gathered gathered(port);
  for (const std::string_view text : texts) {
    squishcfg::forEachLine(squishcfg::textOf(text, port), [&](const squishcfg::Line& line) {
      squishcfg::Words words(squishcfg::cutOf(line.written()).kept);
      gathered.statement(words);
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
