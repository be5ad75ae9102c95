#include "check/rule_kit.h"

#include "check/check.h"

namespace tolvane::check {

std::string number(std::size_t n) {
  return std::to_string(n);
}

std::string quotedList(const Words& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      out += i + 1 == words.size() ? " and " : ", ";
    }
    out += quoted(words[i]);
  }
  return out;
}

Words wordsFrom(const Statement& s, std::size_t first) {
  Words out;
  for (std::size_t i = first; i < s.words.size(); ++i) {
    out.push_back(s.words[i].text);
  }
  return out;
}

std::string unknownWord(std::string_view word) {
  return quoted(word.substr(0, kUnknownShown)) + (word.size() > kUnknownShown ? "..." : "");
}

bool emptyOnUnix(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return path == "\\" || (drive && (path.size() == 2 || (path.size() == 3 && path[2] == '\\')));
}

std::string lineOf(const RuleContext& ctx, At at, At here) {
  std::string out = "line " + number(at.line);
  if (at.file != here.file) {
    out += " of " + spelt(ctx.reading.files[at.file].name);
  }
  return out;
}

}  // namespace tolvane::check
