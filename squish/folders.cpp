#include "squish/folders.h"

#include <algorithm>
#include <array>
#include <optional>

namespace tolvane {
namespace {

using squishcfg::sameLetters;

constexpr std::array<std::string_view, 5> kAreaStatements = {"EchoArea", "NetArea", "BadArea",
                                                             "DupeArea", "LocalArea"};

class Gathered {
 public:
  explicit Gathered(squishcfg::Port port) : port_(port) {}

  void add(std::optional<std::string_view> folder) {
    if (folder && std::find(folders_.begin(), folders_.end(), *folder) == folders_.end()) {
      folders_.emplace_back(*folder);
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
          add(squishcfg::namedFolder(words[i], port_));
        }
      }
    } else if (sameLetters(keyword, "OutBound")) {
      add(port_ == squishcfg::Port::Unix ? squishcfg::folderAbove(word(1), port_)
                                         : squishcfg::namedFolder(word(1), port_));
    } else if (sameLetters(keyword, "LogFile")) {
      add(squishcfg::folderAbove(word(1), port_));
    } else if (std::any_of(kAreaStatements.begin(), kAreaStatements.end(),
                           [keyword](std::string_view k) { return sameLetters(k, keyword); }) &&
               words.size() > 2) {
      // A Squish base and a *.MSG folder alike need the folder above the
      // path: the base's files lie there, and Squish makes the *.MSG folder.
      add(squishcfg::folderAbove(squishcfg::heldPath(word(2), port_), port_));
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
