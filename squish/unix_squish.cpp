#include "squish/unix_squish.h"

#include <algorithm>
#include <array>
#include <span>

#include "squishcfg/squish_text.h"

namespace tolvane {
namespace {

using squishcfg::sameLetters;

// The statements whose first word after the keyword names a path.
constexpr std::array<std::string_view, 6> kPathStatements = {"OutBound", "LogFile", "Include",
                                                             "Compress", "Routing", "AreasBBS"};

bool isOneOf(std::string_view word, std::span<const std::string_view> keywords) {
  return std::any_of(keywords.begin(), keywords.end(),
                     [word](std::string_view k) { return sameLetters(k, word); });
}

// One line without its line end, its path words mapped.
std::string turnedLine(std::string_view line, UnixPaths& paths) {
  squishcfg::Words words(line);  // its words end at a NUL or ";"
  std::string out;
  std::size_t copied = 0;
  std::string_view keyword;
  for (std::size_t i = 0;; ++i) {
    const std::string_view word = words.next();
    if (word.empty()) {
      break;
    }
    if (i == 0) {
      keyword = word;
    }
    if (namesPath(keyword, i, word) && isDosPath(word)) {
      const auto at = static_cast<std::size_t>(word.data() - line.data());
      out.append(line.substr(copied, at - copied));
      out += paths.map(word);
      copied = at + word.size();
    }
  }
  out.append(line.substr(copied));
  return out;
}

}  // namespace

bool namesPath(std::string_view keyword, std::size_t i, std::string_view word) {
  if (sameLetters(keyword, "NetFile")) {
    return i >= 1 && !sameLetters(word, "NoArc");
  }
  if (isOneOf(keyword, kPathStatements)) {
    return i == 1;
  }
  return i == 2 && squishcfg::declaresArea(keyword);
}

TurnedSquish turnSquish(std::string_view bytes, UnixPaths& paths) {
  TurnedSquish turned;
  const std::size_t end = squishcfg::textEnd(bytes, squishcfg::Port::Dos);
  const std::string_view after = bytes.substr(end);
  // What follows the Ctrl-Z beyond line ends, blanks and more of them.
  turned.linesCut = after.find_first_not_of("\x1A\r\n \t") != std::string_view::npos;
  turned.text.reserve(end);
  squishcfg::forEachLine(bytes.substr(0, end), [&](const squishcfg::Line& line) {
    turned.text += turnedLine(line.written(), paths);
    if (line.lf) {
      turned.text += '\n';
    }
  });
  return turned;
}

}  // namespace tolvane
