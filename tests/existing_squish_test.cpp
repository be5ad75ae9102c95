// tolvane-nodes' reading of the SQUISH.CFG it finds, with the files it
// includes: the facts of the whole reading but for the NODES.CFG the run
// replaces, why an Include was not read, where the Include of NODES.CFG
// goes, and that tolvane-check reads the same files the same way.

#include "squish/existing_squish.h"

#include <gtest/gtest.h>

#include "check/squish_reading.h"
#include "rows.h"
#include "squishcfg/files.h"

namespace {

using tolvane::IncludeProblem;
using tolvane::squishcfg::MemoryFiles;
using tolvane::squishcfg::Port;
using FileKind = tolvane::squishcfg::FoundFile::Kind;
using namespace std::string_literals;

// Every fact, as one line of text.
std::string shownFacts(const tolvane::ExistingSquish& facts) {
  using Include = tolvane::ExistingSquish::Include;
  // A part is added only when its fact is set, and the order is fixed, so an expected "CRLF
  // secure=1" also asserts that no BinkPoint, Include of NODES.CFG, outbound, log, Compress file
  // or packer was found.
  std::string shown = facts.lineEnd == tolvane::LineEnd::Lf ? "LF" : "CRLF";
  shown += " secure=" + std::to_string(facts.secureLines);
  shown += facts.binkPoint ? " bink" : "";
  // A name that differs from NODES.CFG in case alone, as in "include Nodes.Cfg", is kept apart
  // from the exact one; when neither was found no word is added.
  shown += facts.include == Include::Exact       ? " include"
           : facts.include == Include::OtherCase ? " include-other-case"
                                                 : "";
  if (facts.mainOutbound) {
    shown += " main=" + std::string(*facts.mainOutbound);
  }
  // An Outbound without a zone number that follows the main one shows as zone 0: "OutBound
  // C:\OUT", "Outbound C:\ALL" and "Outbound C:\Z3 3" give " main=C:\OUT 0=C:\ALL 3=C:\Z3".
  for (const auto& zone : facts.zoneOutbounds) {
    shown += " " + std::to_string(zone.zone) + "=" + std::string(zone.path);
  }
  // Just the presence of a log file is shown, so a case cannot tell one log path from another.
  shown += facts.logFile ? " log" : "";
  if (facts.compressFile) {
    shown += " compress=" + std::string(*facts.compressFile);
  }
  if (facts.defaultPacker) {
    shown += " packer=" + std::string(*facts.defaultPacker);
  }
  return shown;
}

// Gives "kind file:line name (found): why". The bracketed part appears when the file found is
// spelled otherwise than the Include names it: "squish.cfg (SQUISH.CFG)", but plain "a.cfg".
std::string shownProblem(const IncludeProblem& p) {
  return (p.kind == IncludeProblem::Kind::Stop ? "stop " : "warning ") + p.file + ":" +
         std::to_string(p.line) + " " + p.name + (p.found != p.name ? " (" + p.found + ")" : "") +
         ": " + p.why;
}

// The members are filled by position: a case without refused files still has to write {} before
// its facts, while the problems and the port may be left off at the end.
struct ReadingCase : support::Row {
  std::string squish;
  MemoryFiles::Files files;
  std::vector<MemoryFiles::Refused> refused = {};
  std::string facts;
  std::vector<std::string> problems = {};
  Port port = Port::Dos;
};

class Reading : public testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, GivesTheFactsOfTheWholeReading) {
  const ReadingCase& c = GetParam();
  MemoryFiles files(c.files);
  // The refusals must be in place before the reading starts, since the reader asks for a file when
  // it meets the Include that names it.
  files.refuse(c.refused);
  const tolvane::SquishReading reading = tolvane::readSquishWithIncludes(c.squish, files, c.port);
  EXPECT_EQ(shownFacts(reading.facts), c.facts);
  std::vector<std::string> problems;
  for (const IncludeProblem& p : reading.problems) {
    problems.push_back(shownProblem(p));
  }
  // The whole list is compared, so a problem reported twice, or in another order than the Includes
  // stand, fails the case.
  EXPECT_EQ(problems, c.problems);
  // The expected texts double as the expected verdict: stop() must be non-null exactly when one of
  // them begins with "stop ". Warnings alone leave it null, and the facts are compared in both
  // situations.
  const bool stops = std::any_of(c.problems.begin(), c.problems.end(),
                                 [](const std::string& p) { return p.starts_with("stop "); });
  EXPECT_EQ(reading.stop() != nullptr, stops);
}

// The reason handed in with the refused file must come back word for word at the end of the
// problem, so both places use this one text.
const std::string kPlanted = "it belongs to mallory in a shared folder";

// An included file is read at the place of its Include: DefaultPacker ZIP, then ARJ inside a.cfg,
// then LHA after it leaves LHA. The first OutBound without a zone becomes the main one. Names
// match without regard to case, and a backslash separates folders, so sq\areas.cfg finds
// SQ/AREAS.CFG. A missing file, a drive or root path and a loop warn and reading goes on; a
// planted, unreadable or oversized file stops the run, yet the reading is still finished: b.cfg's
// Secure counts after a.cfg was refused.
INSTANTIATE_TEST_SUITE_P(
    ExistingSquish, Reading,
    testing::Values(
        ReadingCase{{"SecureInAnIncludedFileCounts"},
                    "Include AREAS.CFG\r\n",
                    {{"AREAS.CFG", "Secure\r\n"}},
                    {},
                    "CRLF secure=1"},
        ReadingCase{{"TheNodesCfgTheRunReplacesIsLeftOut"},
                    "Include NODES.CFG\r\n",
                    {{"NODES.CFG", "Secure\r\n"}},
                    {},
                    "CRLF secure=0 include"},
        ReadingCase{{"NodesCfgIncludedFromAnIncludedFile"},
                    "Include sq\\areas.cfg\n",
                    {{"SQ/AREAS.CFG", "include Nodes.Cfg\nOutBound C:\\OUT\nSecure\n"}},
                    {},
                    "LF secure=1 include-other-case main=C:\\OUT"},
        ReadingCase{{"FactsOfEveryFileInSquishsOrder"},
                    "DefaultPacker ZIP\r\nInclude a.cfg\r\nOutbound C:\\Z3 3\r\nDefaultPacker "
                    "LHA\r\n",
                    {{"a.cfg",
                      "OutBound C:\\OUT\nOutbound C:\\ALL\nLogFile C:\\SQ.LOG\nCompress "
                      "compress.cfg\nBinkPoint\nDefaultPacker ARJ\n"}},
                    {},
                    "CRLF secure=0 bink main=C:\\OUT 0=C:\\ALL 3=C:\\Z3 log compress=compress.cfg "
                    "packer=LHA"},
        ReadingCase{{"AFileIncludedTwiceIsReadTwice"},
                    "Include s.cfg\r\nInclude s.cfg\r\n",
                    {{"s.cfg", "Secure\r\n"}},
                    {},
                    "CRLF secure=2"},
        ReadingCase{{"MissingIncludeWarns"},
                    "Include AREAS.CFG\r\nSecure\r\n",
                    {},
                    {},
                    "CRLF secure=1",
                    {"warning SQUISH.CFG:1 AREAS.CFG: there is no such file"}},
        ReadingCase{{"DriveOrRootIsNotLookedUp"},
                    "Include C:\\SQUISH\\AREAS.CFG\r\nInclude /etc/squish/areas.cfg\r\n",
                    {},
                    {},
                    "CRLF secure=0",
                    {"warning SQUISH.CFG:1 C:\\SQUISH\\AREAS.CFG: it names a drive or starts at "
                     "the root, which tolvane-nodes does not look up",
                     "warning SQUISH.CFG:2 /etc/squish/areas.cfg: it names a drive or starts at "
                     "the root, which tolvane-nodes does not look up"}},
        ReadingCase{{"LoopWarnsAndCountsOnce"},
                    "Include a.cfg\r\n",
                    {{"a.cfg", "Secure\r\nInclude squish.cfg\r\n"}, {"SQUISH.CFG", ""}},
                    {},
                    "CRLF secure=1",
                    {"warning a.cfg:2 squish.cfg (SQUISH.CFG): it is already being read there, "
                     "and Squish would read it within itself until it crashed"}},
        ReadingCase{{"PlantedIncludeStops"},
                    "Include areas.cfg\r\n",
                    {},
                    {{"AREAS.CFG", FileKind::Planted, kPlanted}},
                    "CRLF secure=0",
                    {"stop SQUISH.CFG:1 areas.cfg (AREAS.CFG): " + kPlanted}},
        ReadingCase{{"UnreadableIncludeStops"},
                    "Include a.cfg\r\nInclude b.cfg\r\n",
                    {{"b.cfg", "Secure\r\n"}},
                    {{"a.cfg", FileKind::Unreadable, "not a plain file"}},
                    "CRLF secure=1",
                    {"stop SQUISH.CFG:1 a.cfg: not a plain file"}},
        ReadingCase{{"IncludeOver2MiBStops"},
                    "Include big.cfg\r\n",
                    {{"big.cfg", std::string((2u << 20) + 1, ';')}},
                    {},
                    "CRLF secure=0",
                    {"stop SQUISH.CFG:1 big.cfg: more than the 2 MiB that tolvane-nodes reads"}},
        ReadingCase{{"PastTheLimitsStopsOnce"},
                    [] {
                      std::string text;
                      for (int i = 0; i < 65; ++i) {
                        text += "Include a.cfg\r\n";
                      }
                      return text;
                    }(),
                    {{"a.cfg", ";\r\n"}},
                    {},
                    "CRLF secure=0",
                    {"stop SQUISH.CFG:64 a.cfg: past the 64 files and 8 MiB in all that "
                     "tolvane-nodes reads"}},
        ReadingCase{{"NothingAfterTheCtrlZOfDosText"},
                    "Secure\r\n\x1A\r\nInclude NODES.CFG\r\nSecure\r\nInclude gone.cfg\r\n",
                    {},
                    {},
                    "CRLF secure=1"},
        ReadingCase{{"CtrlZIsAByteToTheUnixPort"},
                    "Secure\n\x1A\nInclude NODES.CFG\nSecure\n",
                    {},
                    {},
                    "LF secure=2 include",
                    {},
                    Port::Unix},
        ReadingCase{{"SecureAtByte4095StartsAStatement"},
                    "Origin " + std::string(4088, 'o') + "Secure\r\n",
                    {},
                    {},
                    "CRLF secure=1"}),
    support::RowName());

// SQUISH.CFG alone, as the run reads it today: the 4096th byte of a line
// starts a statement, and DOS text ends at its Ctrl-Z.
TEST(ExistingSquish, AloneReadsAsDosSquishDoes) {
  // "Origin " is 7 bytes, and 7 + 4088 = 4095, so the S of Secure is the 4096th byte of the line
  // and starts a statement.
  EXPECT_EQ(
      tolvane::readExistingSquish("Origin " + std::string(4088, 'o') + "Secure\r\n").secureLines,
      1u);
  // With one more filler byte the 4096th byte is an o. The statement then begins "oSecure", which
  // is not a Secure line.
  EXPECT_EQ(
      tolvane::readExistingSquish("Origin " + std::string(4089, 'o') + "Secure\r\n").secureLines,
      0u);
  // Nothing is looked up here: the Include of AREAS.CFG is left unread. The second Include and the
  // second Secure stand behind the Ctrl-Z, so neither may reach the facts.
  const tolvane::ExistingSquish facts = tolvane::readExistingSquish(
      "Secure\r\nInclude AREAS.CFG\r\n\x1AInclude NODES.CFG\r\nSecure\r\n");
  EXPECT_EQ(shownFacts(facts), "CRLF secure=1");
  // The place for the new Include is the offset of the Ctrl-Z: 8 bytes for the Secure line and 19
  // for the Include line, line ends counted, make 27.
  EXPECT_EQ(facts.includeAt, 27u);
}

// Takes the text a piece at a time into one string.
struct StringSink : tolvane::platform::TextSink {
  std::string text;
  // Answers true for whatever comes, so a false from writeTo would have to come from the writer
  // itself and not from this sink.
  bool write(std::string_view piece) override {
    text += piece;
    return true;
  }
};

struct AppendCase : support::Row {
  std::string old;
  std::string written;
};

TEST(ExistingSquish, IncludeGoesBeforeTheFirstCtrlZ) {
  // The new line takes the line end of the old text, LF in the fourth case and CRLF in the others,
  // including the text that has no line end at all. A line still open at the insertion point is
  // closed first, so Secure and Include do not run together. The Ctrl-Z and what stands behind it
  // keep their bytes and order.
  const AppendCase cases[] = {
      {{"AtTheEnd"}, "Address 2:240/1.0\r\n", "Address 2:240/1.0\r\nInclude NODES.CFG\r\n"},
      {{"AfterALineEndItLacks"}, "Address 2:240/1.0", "Address 2:240/1.0\r\nInclude NODES.CFG\r\n"},
      {{"BeforeTheEndOfFileMark"},
       "Address 2:240/1.0\r\n\x1A",
       "Address 2:240/1.0\r\nInclude NODES.CFG\r\n\x1A"},
      {{"BeforeWhatFollowsTheMark"},
       "Address 2:240/1.0\n\x1A\nInclude NODES.CFG.OLD\n\x1A\n",
       "Address 2:240/1.0\nInclude NODES.CFG\n\x1A\nInclude NODES.CFG.OLD\n\x1A\n"},
      {{"InTheMiddleOfALine"},
       "Address 2:240/1.0\r\nSecure\x1A\r\n",
       "Address 2:240/1.0\r\nSecure\r\nInclude NODES.CFG\r\n\x1A\r\n"},
  };
  for (const AppendCase& c : cases) {
    // The facts must be those of the very text being written out, because they carry the offset of
    // the insertion and the line end to use.
    const tolvane::ExistingSquish facts = tolvane::readExistingSquish(c.old);
    tolvane::IncludedSquish appended(c.old, facts);
    StringSink sink;
    ASSERT_TRUE(appended.writeTo(sink));
    EXPECT_EQ(sink.text, c.written) << c.name;
  }
}

// tolvane-nodes and tolvane-check read the same files the same way: the
// same Secure lines, the same main outbound, the same Includes read.
TEST(ExistingSquish, TolvaneCheckReadsTheSameConfiguration) {
  // In long.cfg 4095 spaces put Secure at the 4096th byte, so the long-line rule is tried inside
  // an included file as well.
  const MemoryFiles files({
      {"AREAS.CFG", "Secure\r\nOutBound C:\\FD\\OUT\r\n"},
      {"long.cfg", std::string(4095, ' ') + "Secure\n"},
  });
  // The last text puts its CR at byte 4095 and its LF at byte 4096, so the line end itself
  // straddles the place where a long line is split. It also has two OutBound lines, one in the
  // included file and one after it, and both readers must take the first.
  const std::string texts[] = {
      "Include AREAS.CFG\r\n",
      "Origin " + std::string(4088, 'o') + "Secure\r\nInclude long.cfg\r\n",
      "Secure\r\n\x1A"
      "Secure\r\n",
      std::string(4094, ' ') + "\r\nSecure\r\nInclude areas.cfg\r\nOutBound C:\\OTHER\r\n",
  };
  // The two readers are compared with each other, not with fixed numbers, because the port changes
  // the answer: the text with the Ctrl-Z has one Secure line for DOS and two for Unix.
  for (const Port port : {Port::Dos, Port::Unix}) {
    for (const std::string& text : texts) {
      const tolvane::SquishReading nodes = tolvane::readSquishWithIncludes(text, files, port);
      const tolvane::check::Reading check =
          tolvane::check::readConfiguration(text, "SQUISH.CFG", "SQUISH.CFG", port, &files);
      EXPECT_EQ(nodes.facts.secureLines, check.secures().size()) << text.substr(0, 40);
      // This has to be an ASSERT: front() below would be undefined on an empty list, and the test
      // must end here if just one reader found an outbound.
      ASSERT_EQ(check.outbounds.empty(), !nodes.facts.mainOutbound);
      if (nodes.facts.mainOutbound) {
        EXPECT_EQ(*nodes.facts.mainOutbound, check.outbounds.front().dir.value_or(""));
      }
      // Both sides must have followed the same number of Includes; equal Secure counts alone would
      // not show a file that one of them skipped.
      EXPECT_EQ(nodes.files.includes().size(), check.includes().size());
    }
  }
}

}  // namespace
