#include "squish/folders.h"

#include <functional>
#include <optional>

#include "squish/text_set.h"

namespace tolvane {
namespace {

using squishcfg::sameLetters;

class Gathered {
 public:
  // Room for about `areas` folders, one an area at the most.
  Gathered(squishcfg::Port port, std::size_t areas) : port_(port), seen_(areas + 64) {}

  // The folders are views into the texts read, which outlive the gathering.
  void add(std::optional<std::string_view> folder) {
    if (folder && seen_.insert(*folder, 0).second) {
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
      outbound(words.next());
    } else if (sameLetters(keyword, "LogFile")) {
      add(squishcfg::folderAbove(words.next(), port_));
    } else if (squishcfg::declaresArea(keyword)) {
      words.next();  // the tag
      const std::string_view path = words.next();
      if (!path.empty()) {
        areaPath(squishcfg::heldPath(path, port_));
      }
    }
  }

  // The Unix port makes an outbound's last folder; DOS Squish none of it.
  void outbound(std::string_view folder) {
    add(port_ == squishcfg::Port::Unix ? squishcfg::folderAbove(folder, port_)
                                       : squishcfg::namedFolder(folder, port_));
  }

  // A Squish base and a *.MSG folder alike need the folder above the path:
  // the base's files lie there, and Squish makes the *.MSG folder.
  void areaPath(std::string_view held) { add(squishcfg::folderAbove(held, port_)); }

  std::vector<std::string_view> folders() && { return std::move(folders_); }

 private:
  squishcfg::Port port_;
  std::vector<std::string_view> folders_;
  TextSet<std::equal_to<>> seen_;
};

}  // namespace

std::vector<std::string_view> foldersToMake(std::string_view squishText, const NamedFolders& nodes,
                                            squishcfg::Port port) {
  Gathered gathered(port, nodes.areaPaths.size());
  squishcfg::forEachLine(squishcfg::textOf(squishText, port), [&](const squishcfg::Line& line) {
    // The words end at the statement's first NUL or ";".
    squishcfg::Words words(line.written());
    gathered.statement(words);
  });
  // In the order NODES.CFG gives them: its Outbound lines come first.
  for (const std::string_view folder : nodes.outbounds) {
    gathered.outbound(folder);
  }
  for (const std::string_view path : nodes.areaPaths) {
    gathered.areaPath(path);
  }
  return std::move(gathered).folders();
}

std::string mkdirLine(std::span<const std::string_view> folders) {
  std::string line = "mkdir -p";
  for (const std::string_view folder : folders) {
    line += " '";
    for (const char c : folder) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return line;
}

}  // namespace tolvane
