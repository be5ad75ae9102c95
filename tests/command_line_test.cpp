// The argument rules, the usage line and its status, seen from outside.

#include <gtest/gtest.h>

#include "sandbox.h"

namespace {

using support::Sandbox;

fixture::Image smallImage() {
  fixture::Image image;
  image.akas[0] = {2, 240, 1, 0, "alpha"};
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.areas.push_back({"TEST", 0, 0, 2, 0, "C:\\MSG\\TEST", ""});
  return image;
}

struct ArgumentCase {
  const char* name;
  std::vector<std::string> argv;
  bool accepted;
  bool fourD;  // when accepted
};

void PrintTo(const ArgumentCase& c, std::ostream* os) {
  *os << c.name;
}

class Arguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(Arguments, SelectModeOrPrintUsage) {
  const ArgumentCase& c = GetParam();
  Sandbox box;
  box.input(smallImage());
  const support::Outcome outcome = box.run(c.argv);
  if (!c.accepted) {
    EXPECT_EQ(outcome.out, "Usage: " + c.argv[0] + " -[4|5]d\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, static_cast<int>(c.argv.size()));
    EXPECT_FALSE(box.squish().has_value()) << "usage must not write SQUISH.CFG";
    return;
  }
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  const std::string first = box.squish().value().substr(0, box.squish()->find("\r\n"));
  EXPECT_EQ(first, c.fourD ? "Address 2:240/1.0" : "Address 2:240/1.0@alpha");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Arguments,
    testing::Values(
        ArgumentCase{"NoArgument", {"tolvane"}, false, false},
        ArgumentCase{"SixD", {"tolvane", "-6d"}, false, false},
        ArgumentCase{"OnlyArgumentOneCounts", {"tolvane", "x", "-4d"}, false, false},
        ArgumentCase{"LoneDash", {"tolvane", "-"}, false, false},
        ArgumentCase{"Empty", {"tolvane", ""}, false, false},
        ArgumentCase{"NoDash", {"tolvane", "4d"}, false, false},
        ArgumentCase{"BackslashIsNoSwitch", {"tolvane", "\\4d"}, false, false},
        ArgumentCase{"OtherName", {"C:\\UTIL\\FE2SQ.EXE", "-d"}, false, false},
        ArgumentCase{"NameWithBlank", {"C:\\Program Files\\FE2SQ.EXE", "-d"}, false, false},
        // Blanks, quotes and backslashes stay inside their words,
        // however the host passes them on.
        ArgumentCase{"QuotedWordsStayWhole",
                     {"tolvane", "two words", "\"", "back\\\\\"slash\\"},
                     false,
                     false},
        ArgumentCase{"FourD", {"tolvane", "-4d"}, true, true},
        ArgumentCase{"FiveD", {"tolvane", "-5d"}, true, false},
        ArgumentCase{"SlashFive", {"tolvane", "/5"}, true, false},
        ArgumentCase{"DashFour", {"tolvane", "-4"}, true, true},
        ArgumentCase{"RestIgnored", {"tolvane", "-4zzz"}, true, true},
        ArgumentCase{"SlashFourX", {"tolvane", "/4x"}, true, true},
        ArgumentCase{"FurtherWordsIgnored", {"tolvane", "-5d", "-4d", "junk"}, true, false}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

TEST(Usage, DoesNotConsultFe) {
  Sandbox box;  // no FASTECHO.CFG at all
  support::Invocation invocation = box.invocation({"tolvane", "-x"});
  invocation.fe.reset();
  const support::Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.out, "Usage: tolvane -[4|5]d\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 2);
}

// 256 words would leave a status of 0, which a batch file reads as success.
TEST(Usage, StatusOfWholeMultipleOf256IsNotSuccess) {
  Sandbox box;
  std::vector<std::string> argv(256, "word");
  argv[0] = "tolvane";
  const support::Outcome outcome = box.run(argv);
  EXPECT_EQ(outcome.out, "Usage: tolvane -[4|5]d\n");
  EXPECT_EQ(outcome.status, 255);

  argv.push_back("one-more");
  EXPECT_EQ(box.run(argv).status, 1);
}

}  // namespace
