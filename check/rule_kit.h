#pragma once

// What the families of tolvane-check's rules share: the pieces their messages
// are built from, and each family's rows. check_rules.cpp joins the families
// into the one ordered table.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/check_rules.h"
#include "check/squish_reading.h"

namespace tolvane::check {

using Words = std::vector<std::string_view>;

std::string number(std::size_t n);
// "a", "b" and "c"
std::string quotedList(const Words& words);
// The statement's words from `first` on.
Words wordsFrom(const Statement& s, std::size_t first);

// A word of a statement that begins with no keyword Squish knows, or of a
// routing line without a verb: quoted, at most its first 20 bytes, then
// "..." when it goes on. Nothing more of such a line is quoted.
inline constexpr std::size_t kUnknownShown = 20;
std::string unknownWord(std::string_view word);

// The Unix port strips a DOS drive and a trailing backslash from a path, so
// these leave it nothing: "\", "C:" and "C:\".
bool emptyOnUnix(std::string_view path);

// A word as a POSIX shell takes it: as it is when it can be, else in single
// quotes ("./" before one that starts with "-").
std::string shellWord(std::string_view word);
// The same always in single quotes, a control byte spelt as bash's $'\xNN'
// between them.
std::string shellQuoted(std::string_view word);

// "line N" for a line of the file `here` stands in, "line N of FILE" for
// one of another file.
std::string lineOf(const RuleContext& ctx, At at, At here);

// Each family's rows, in the order of the table.
std::vector<Rule> lineRules();
std::vector<Rule> valueRules();
std::vector<Rule> originRules();
std::vector<Rule> addressRules();
std::vector<Rule> outboundRules();
std::vector<Rule> areaRules();
std::vector<Rule> nodeRules();
std::vector<Rule> wholeFileRules();
std::vector<Rule> hostRules();
std::vector<Rule> routingRules();

}  // namespace tolvane::check
