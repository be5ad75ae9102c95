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
std::vector<Rule> routingRules();

}  // namespace tolvane::check
