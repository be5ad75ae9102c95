/*
 * Builds the pieces of text that fill the rules' messages: quoted words, lists, shell words and
 * line references. quotedList and unknownWord rest on quoted, and lineOf on spelt, so control
 * bytes come out spelt. shellWord returns a plain word untouched and leaves the rest to
 * shellQuoted.
 */
#include "check/rule_kit.h"

#include <algorithm>
#include <cstdio>

#include "check/check.h"
#include "squishcfg/squish_text.h"

namespace tolvane::check {
namespace {

bool shellPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-' || c == '+' || c == '/';
}

}  // namespace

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

// The list holds views, not copies, so the statement's text must outlive it; first past the end
// gives an empty list.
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
  const bool drive = squishcfg::hasDrive(path);
  return path == "\\" || (drive && (path.size() == 2 || (path.size() == 3 && path[2] == '\\')));
}

std::string shellWord(std::string_view word) {
  // An empty word needs its own test: all_of is true for it, and unquoted it would vanish from the
  // command.
  if (!word.empty() && !word.starts_with('-') &&
      std::all_of(word.begin(), word.end(), shellPlain)) {
    return std::string(word);
  }
  return shellQuoted(word);
}

// A quote in the word is spelt '\'' and a control byte '$'\xNN'', so that
// the line shows no control byte and a shell still takes the word whole.
std::string shellQuoted(std::string_view word) {
  // The word -x becomes ./'-x', so a command takes it as a path and not as an option.
  std::string out = word.starts_with('-') ? "./'" : "'";
  for (const char c : word) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '\'') {
      out += "'\\''";
    } else if (code < 0x20 || code == 0x7F) {
      char spelt[12];
      // At most nine characters and the closing null, as in '$'\x1B''.
      std::snprintf(spelt, sizeof spelt, "'$'\\x%02X''", code);
      out += spelt;
    } else {
      out += c;
    }
  }
  return out + "'";
}

std::string lineOf(const RuleContext& ctx, At at, At here) {
  std::string out = "line " + number(at.line);
  if (at.file != here.file) {
    out += " of " + spelt(ctx.reading.files[at.file].name);
  }
  return out;
}

}  // namespace tolvane::check
