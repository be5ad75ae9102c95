// The argument rules, the usage line and its status, seen from outside.

#include <gtest/gtest.h>

#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

using support::Sandbox;
using support::usage;

// The leading string of each initializer goes to the Row base, so the words, accepted and fourD
// follow in this order. argv holds the program name at index 0, as main would see it.
struct ArgumentCase : support::Row {
  std::vector<std::string> argv;
  bool accepted;
  bool fourD;  // when accepted
};

class Arguments : public testing::TestWithParam<ArgumentCase> {};

// A refused row is done after the usage checks; only an accepted one goes on to compare the
// written file.
TEST_P(Arguments, SelectModeOrPrintUsage) {
  const ArgumentCase& c = GetParam();
  Sandbox box;
  box.input(support::baseImage());
  const support::Outcome outcome = box.run(c.argv);
  if (!c.accepted) {
    // The usage text is built from the name the program was called by, so a row such as OtherName
    // expects its own path in it.
    EXPECT_EQ(outcome.out, usage(c.argv[0]));
    EXPECT_EQ(outcome.err, "");
    // The status is the number of words, the name included: 1 for NoArgument, 4 for
    // QuotedWordsStayWhole. Splitting "two words" at its blank would make that 5, so this also
    // shows that words arrive whole.
    EXPECT_EQ(outcome.status, static_cast<int>(c.argv.size()));
    EXPECT_FALSE(box.squish().has_value()) << "usage must not write SQUISH.CFG";
    return;
  }
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.squish(), support::baseSquish(c.fourD ? support::kBaseFourD : support::kBaseFiveD));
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
    support::RowName());

TEST(Usage, DoesNotConsultFe) {
  Sandbox box;  // no FASTECHO.CFG at all
  support::Invocation invocation = box.invocation({"tolvane", "-x"});
  // With no input in place, a lookup made before the argument check would show up in stderr or the
  // status. The expected 2 just counts the two words.
  invocation.fe.reset();
  const support::Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.out, usage("tolvane"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 2);
}

// 256 words would leave a status of 0, which a batch file reads as success.
TEST(Usage, StatusOfWholeMultipleOf256IsNotSuccess) {
  Sandbox box;
  std::vector<std::string> argv(256, "word");
  argv[0] = "tolvane";
  const support::Outcome outcome = box.run(argv);
  EXPECT_EQ(outcome.out, usage("tolvane"));
  EXPECT_EQ(outcome.status, 255);

  // Now 257 words: the low eight bits of the count give 1, which is passed on as it is, while the
  // 256 above became 255.
  argv.push_back("one-more");
  EXPECT_EQ(box.run(argv).status, 1);
}

}  // namespace
