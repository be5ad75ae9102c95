// The companions' reading of their command lines, in-process, under each
// program's rules: tolvane-show reads every file and counts them afterwards,
// so a --help after two files still helps; tolvane-check takes one file at a
// time and refuses the second where it stands.

#include "base/options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "rows.h"

namespace {

using tolvane::CommandLine;
using Outcome = tolvane::CommandLine::Outcome;

// Drives readCommandLine with small argv arrays under two sets of OptionRules and compares the
// CommandLine it returns: how the reading ended, the word that ended it, and the files and flags
// gathered up to then. A table of rows shares one parameterised test body. Separate tests cover
// options that take a value, the lookup of a flag by name and the text of the version line.
constexpr std::string_view kCheckFlags[] = {"--unix"};
// tolvane-check's rules: --unix of its own, one file at a time.
constexpr tolvane::OptionRules kCheckOptions{kCheckFlags, 1};

// The expected files and flags are those gathered before the reading stopped, not those of the
// whole line: a, --help, b under the check rules leaves just a. In rows that end in Run, the word
// is empty.
struct OptionsCase : support::Row {
  tolvane::OptionRules rules;
  std::vector<std::optional<std::string>> words;  // after argument 0; nullopt: a missing word
  Outcome outcome;
  std::string word;  // the word that ended the reading
  std::vector<std::string> files;
  std::vector<std::string> flags;
};

class Options : public testing::TestWithParam<OptionsCase> {};

TEST_P(Options, ReadAsTheProgramReadsThem) {
  const OptionsCase& c = GetParam();
  std::vector<const char*> argv{"program"};
  // Bound by reference because argv keeps the c_str() pointers: a copy of the word would be gone
  // after its turn of the loop. A nullopt becomes a null pointer, which the reader must take as an
  // empty file name.
  for (const auto& word : c.words) {
    argv.push_back(word ? word->c_str() : nullptr);
  }
  // The count includes the program name in argv[0], and no null pointer closes the array, so the
  // reader has to stop by the count.
  const CommandLine line =
      tolvane::readCommandLine(static_cast<int>(argv.size()), argv.data(), c.rules);
  EXPECT_EQ(line.outcome, c.outcome);
  EXPECT_EQ(line.word, c.word);
  // Building from the iterators turns the elements into std::string, so they can be compared with
  // the row's vector.
  EXPECT_EQ(std::vector<std::string>(line.files.begin(), line.files.end()), c.files);
  EXPECT_EQ(std::vector<std::string>(line.flags.begin(), line.flags.end()), c.flags);
}

// The show rows run under the constant from the tolvane namespace, so a change to it shows here;
// the check rules are put together in this test.
const tolvane::OptionRules kShow = tolvane::kShowOptions;

// The first deciding word wins, so pairs of rows differ just in word order: with a limit of one
// file, a, b, --help ends at b as ExtraFile, while a, --help, b ends at --help. The first -- is
// dropped and a later one is a file; the limit still holds after it.
INSTANTIATE_TEST_SUITE_P(
    Companions, Options,
    testing::Values(
        OptionsCase{"ShowNothingGiven", kShow, {}, Outcome::Run, "", {}, {}},
        OptionsCase{"ShowHelpAfterTwoFiles",
                    kShow,
                    {"a", "b", "--help"},
                    Outcome::Help,
                    "--help",
                    {"a", "b"},
                    {}},
        OptionsCase{
            "ShowKeepsEveryFileToCount", kShow, {"a", "b"}, Outcome::Run, "", {"a", "b"}, {}},
        OptionsCase{"ShowUnknownOptionAfterFiles",
                    kShow,
                    {"a", "b", "--x"},
                    Outcome::UnknownOption,
                    "--x",
                    {"a", "b"},
                    {}},
        OptionsCase{"ShowFirstOfVersionAndHelp",
                    kShow,
                    {"--version", "--help"},
                    Outcome::Version,
                    "--version",
                    {},
                    {}},
        OptionsCase{"ShowTakesNoUnix", kShow, {"--unix"}, Outcome::UnknownOption, "--unix", {}, {}},
        OptionsCase{"ShowSingleLetterOption", kShow, {"-x"}, Outcome::UnknownOption, "-x", {}, {}},
        OptionsCase{"ShowDoubleDashEndsOptions",
                    kShow,
                    {"--", "--help", "-x", "--"},
                    Outcome::Run,
                    "",
                    {"--help", "-x", "--"},
                    {}},
        OptionsCase{"ShowLoneDashIsAFile", kShow, {"-"}, Outcome::Run, "", {"-"}, {}},
        OptionsCase{"ShowMissingWordReadsEmpty", kShow, {std::nullopt}, Outcome::Run, "", {""}, {}},
        OptionsCase{"CheckSecondFileBeforeHelp",
                    kCheckOptions,
                    {"a", "b", "--help"},
                    Outcome::ExtraFile,
                    "b",
                    {"a"},
                    {}},
        OptionsCase{"CheckHelpBeforeSecondFile",
                    kCheckOptions,
                    {"a", "--help", "b"},
                    Outcome::Help,
                    "--help",
                    {"a"},
                    {}},
        OptionsCase{"CheckUnknownOptionBeforeSecondFile",
                    kCheckOptions,
                    {"a", "--bogus", "b"},
                    Outcome::UnknownOption,
                    "--bogus",
                    {"a"},
                    {}},
        OptionsCase{"CheckUnixAnywhereBeforeDoubleDash",
                    kCheckOptions,
                    {"a", "--unix"},
                    Outcome::Run,
                    "",
                    {"a"},
                    {"--unix"}},
        OptionsCase{"CheckUnixAfterDoubleDashIsAFile",
                    kCheckOptions,
                    {"--", "--unix"},
                    Outcome::Run,
                    "",
                    {"--unix"},
                    {}},
        OptionsCase{"CheckFileAfterDoubleDashStillCounts",
                    kCheckOptions,
                    {"a", "--", "b"},
                    Outcome::ExtraFile,
                    "b",
                    {"a"},
                    {}}),
    support::RowName());

// tolvane-nodes' --unix takes the next word as its value, whatever it looks
// like, and may be given more than once.
TEST(Options, ValuedOptionsTakeTheNextWord) {
  static constexpr std::string_view kFlags[] = {"--create-folders"};
  static constexpr std::string_view kValued[] = {"--unix"};
  const tolvane::OptionRules rules{kFlags, 1, kValued};
  // Read as two --unix pairs, one flag and one file. The second pair swallows --help, so the
  // outcome stays Run; were a value counted as a file, the limit of 1 would be passed.
  const char* argv[] = {"tolvane-nodes", "--unix", "C:\\=/srv/", "--create-folders",
                        "--unix",        "--help", "FILE"};
  const CommandLine line = tolvane::readCommandLine(7, argv, rules);
  EXPECT_EQ(line.outcome, Outcome::Run);
  // An ASSERT, since the next lines index both values and must not run on a shorter list.
  ASSERT_EQ(line.values.size(), 2u);
  EXPECT_EQ(line.values[0].value, "C:\\=/srv/");
  EXPECT_EQ(line.values[1].value, "--help");
  EXPECT_TRUE(line.given("--create-folders"));
  EXPECT_EQ(std::vector<std::string_view>(line.files), std::vector<std::string_view>{"FILE"});

  // With no word left for the value, the reading ends in MissingValue and names the option itself.
  const char* last[] = {"tolvane-nodes", "FILE", "--unix"};
  const CommandLine missing = tolvane::readCommandLine(3, last, rules);
  EXPECT_EQ(missing.outcome, Outcome::MissingValue);
  EXPECT_EQ(missing.word, "--unix");
}

TEST(Options, GivenNamesTheFlagsOnTheLine) {
  const char* argv[] = {"tolvane-check", "--unix", "SQUISH.CFG"};
  const CommandLine line = tolvane::readCommandLine(3, argv, kCheckOptions);
  EXPECT_TRUE(line.given("--unix"));
  // A name absent from the rules as well as from the line simply gives false.
  EXPECT_FALSE(line.given("--dos"));
}

// The expected text takes its number from kVersion, so a new release needs no edit here; the
// closing newline is part of the line.
TEST(Options, VersionLineNamesTheProgramAndThePackage) {
  EXPECT_EQ(tolvane::versionLine("tolvane-nodes"),
            "tolvane-nodes (tolvane) " + std::string(tolvane::kVersion) + "\n");
}

}  // namespace
