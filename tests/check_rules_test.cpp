// Walks tolvane-check's rule table: each row's example gives exactly the
// finding the row names, and its quiet example gives none of that rule.

#include "check/check_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "check/check.h"
#include "squishcfg/files.h"

namespace tolvane::check {

void PrintTo(const Rule& rule, std::ostream* os) {
  *os << rule.name;
}

}  // namespace tolvane::check

namespace {

using tolvane::check::CheckOptions;
using tolvane::check::Finding;
using tolvane::check::Rule;

// The example's findings of `rule`: "LINE: message", or "FILE:LINE:
// message" in a file it includes or routes by.
std::vector<std::string> findingsOf(const Rule& rule, const std::string& text) {
  tolvane::check::MemoryFiles files(rule.example.beside);
  files.refuse(rule.example.refused);
  CheckOptions options;
  options.port = rule.example.port;
  options.files = &files;
  const tolvane::check::CheckResult result = checkSquishConfig(text, options);
  std::vector<std::string> out;
  for (const Finding& f : result.findings) {
    if (f.rule == rule.name) {
      EXPECT_EQ(f.severity, rule.severity);
      out.push_back((f.file == 0 ? "" : result.files[f.file] + ":") + std::to_string(f.line) +
                    ": " + f.message);
    }
  }
  return out;
}

class Rules : public testing::TestWithParam<Rule> {};

TEST_P(Rules, ExampleGivesItsFinding) {
  const Rule& rule = GetParam();
  EXPECT_EQ(findingsOf(rule, rule.example.text), std::vector<std::string>{rule.example.finding});
}

TEST_P(Rules, QuietExampleGivesNone) {
  const Rule& rule = GetParam();
  EXPECT_EQ(findingsOf(rule, rule.example.quiet), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Check, Rules, testing::ValuesIn(tolvane::check::checkRules()),
                         [](const testing::TestParamInfo<Rule>& info) {
                           std::string name;
                           for (const char c : info.param.name) {
                             name += c == '-' ? '_' : c;
                           }
                           return name;
                         });

TEST(Rules, NamesAreDistinct) {
  std::set<std::string_view> names;
  for (const Rule& rule : tolvane::check::checkRules()) {
    EXPECT_TRUE(names.insert(rule.name).second) << rule.name;
  }
}

}  // namespace
