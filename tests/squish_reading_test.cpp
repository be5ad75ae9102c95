// How tolvane-check takes SQUISH.CFG apart, as Squish does: line ends by
// port, the 4095-byte reads, the Ctrl-Z of DOS text, the NUL and ";" cuts,
// the word separators, the address words and the Outbound lines chosen for
// each zone.

#include "check/squish_reading.h"

#include <gtest/gtest.h>

#include "base/decimal.h"
#include "rows.h"
#include "squishcfg/files.h"

namespace {

using tolvane::check::Port;
using tolvane::check::readSquishConfig;

// The Row base is the first part of the aggregate, so the case name stands first in each
// initializer, ahead of text, port and statements.
struct WordsCase : support::Row {
  std::string text;
  Port port;
  // Each statement: its line and its words.
  std::vector<std::pair<std::size_t, std::vector<std::string>>> statements;
};

class Words : public testing::TestWithParam<WordsCase> {};

TEST_P(Words, AsSquishReadsThem) {
  const WordsCase& c = GetParam();
  std::vector<std::pair<std::size_t, std::vector<std::string>>> got;
  for (const auto& s : tolvane::check::statementsOf(c.text, c.port)) {
    std::vector<std::string> words;
    for (const auto& w : s.words) {
      // Copied into a std::string so that got has the same type as c.statements and EXPECT_EQ can
      // compare and print the two.
      words.emplace_back(w.text);
    }
    got.emplace_back(s.line, words);
  }
  EXPECT_EQ(got, c.statements);
}

// Puts a real NUL between the two parts. A literal holding \0 would be cut there when it became a
// std::string, and the cut would then be the test's own. "A B" and "C;D E\n" give 10 bytes, of
// which the reader has to use the first three.
std::string nul(std::string before, std::string after) {
  return before + '\0' + after;
}

INSTANTIATE_TEST_SUITE_P(
    SquishReading, Words,
    testing::Values(
        WordsCase{
            "CrLfIsALineEndOnDos", "Address 2:1/1.0\r\n", Port::Dos, {{1, {"Address", "2:1/1.0"}}}},
        WordsCase{
            "UnixKeepsTheCr", "Address 2:1/1.0\r\n", Port::Unix, {{1, {"Address", "2:1/1.0\r"}}}},
        WordsCase{"UnixCrGoesWithTheComment",
                  "Compress c.cfg ;x\r\n",
                  Port::Unix,
                  {{1, {"Compress", "c.cfg"}}}},
        WordsCase{"LoneCrIsNoSeparator", "A B\rC\n", Port::Dos, {{1, {"A", "B\rC"}}}},
        WordsCase{
            "SpaceTabBackspace", "A\tB\bC D\vE\fF\n", Port::Dos, {{1, {"A", "B", "C", "D\vE\fF"}}}},
        WordsCase{"RunsPartOneWord", "  A \t B  \n", Port::Dos, {{1, {"A", "B"}}}},
        WordsCase{"SemicolonCuts", "A B;C D\n; comment\n", Port::Dos, {{1, {"A", "B"}}, {2, {}}}},
        WordsCase{"NulEndsTheText", nul("A B", "C;D E\n"), Port::Dos, {{1, {"A", "B"}}}},
        WordsCase{"LastLineWithoutLf", "A\nB", Port::Dos, {{1, {"A"}}, {2, {"B"}}}},
        WordsCase{"EmptyFile", "", Port::Dos, {}},
        WordsCase{"LineOf4094Fits",
                  std::string(4094, 'x') + "\n",
                  Port::Dos,
                  {{1, {std::string(4094, 'x')}}}},
        WordsCase{"LineOf4095LeavesItsLfAlone",
                  std::string(4095, 'x') + "\n",
                  Port::Dos,
                  {{1, {std::string(4095, 'x')}}, {1, {}}}},
        WordsCase{"The4096thByteStartsAStatement",
                  "A " + std::string(4093, 'x') + "Secure\n",
                  Port::Dos,
                  {{1, {"A", std::string(4093, 'x')}}, {1, {"Secure"}}}},
        WordsCase{"RestIsAStatement",
                  std::string(4096, ' ') + "BinkPoint\n",
                  Port::Dos,
                  {{1, {}}, {1, {"BinkPoint"}}}},
        WordsCase{"DosDropsTheCrBeforeCounting",
                  std::string(4094, 'x') + "\r\n",
                  Port::Dos,
                  {{1, {std::string(4094, 'x')}}}},
        WordsCase{"UnixCountsTheCr",
                  std::string(4094, 'x') + "\r\n",
                  Port::Unix,
                  {{1, {std::string(4094, 'x') + "\r"}}, {1, {}}}},
        WordsCase{"NoLfLeavesRoomFor4095",
                  std::string(4095, 'x') + "\n" + std::string(4095, 'y'),
                  Port::Dos,
                  {{1, {std::string(4095, 'x')}}, {1, {}}, {2, {std::string(4095, 'y')}}}},
        WordsCase{"CtrlZEndsDosText",
                  "A\nB\x1A"
                  "C\nD\n",
                  Port::Dos,
                  {{1, {"A"}}, {2, {"B"}}}},
        WordsCase{"CtrlZIsAByteToTheUnixPort",
                  "A\nB\x1A"
                  "C\nD\n",
                  Port::Unix,
                  {{1, {"A"}},
                   {2,
                    {"B\x1A"
                     "C"}},
                   {3, {"D"}}}}),
    support::RowName());

// The second statement also shows that isArea() ignores case. The third shows that a keyword has
// to match as a whole: "Origins" begins with "Origin" but is not it.
TEST(SquishReading, KeywordsMatchWithoutRegardToCase) {
  const auto statements =
      tolvane::check::statementsOf("oUTbOUND x\neCHOaREA T P\nOrigins x\n", Port::Dos);
  EXPECT_TRUE(statements[0].is("OutBound"));
  EXPECT_TRUE(statements[1].isArea());
  EXPECT_FALSE(statements[2].is("Origin"));
  EXPECT_TRUE(tolvane::check::isSquishKeyword("zonegate"));
  EXPECT_FALSE(tolvane::check::isSquishKeyword("Archiver"));
  // Only OS/2 Squish and the Unix port know Feature32.
  EXPECT_FALSE(tolvane::check::isSquishKeyword("Feature32", Port::Dos));
  EXPECT_TRUE(tolvane::check::isSquishKeyword("FEATURE32", Port::Unix));
}

struct AddressCase : support::Row {
  std::string word;
  // nullopt means that the word names no zone, which differs from zone 0: "0:0/0.0@" has to give
  // 0, "330" has to give nullopt.
  std::optional<unsigned> zone;
  // True where zone, net and node are all written; point and domain may be absent, as in
  // "65535:1/1".
  bool full;
  // True also for the short forms "201/330", "330" and ".7", which leave the zone out. A full
  // address is a link as well.
  bool link;
};

TEST(SquishReading, AddressWords) {
  // The zone is reported even when the rest fails: "2:", "2:201/" and "2:201/3." each give zone 2
  // but are neither full nor a link, since a number is wanting after the last mark. The colon in
  // "C:\MSG" gives no zone, as no number stands before it.
  const std::vector<AddressCase> cases = {
      {{"FullWithDomain"}, "2:201/329.0@fidonet", 2, true, true},
      {{"AllZeroWithEmptyDomain"}, "0:0/0.0@", 0, true, true},
      {{"FullWithoutDomain"}, "65535:1/1", 65535, true, true},
      {{"NetAndNode"}, "201/330", std::nullopt, false, true},
      {{"NodeAlone"}, "330", std::nullopt, false, true},
      {{"PointAlone"}, ".7", std::nullopt, false, true},
      {{"ZoneAlone"}, "2:", 2, false, false},
      {{"NoNode"}, "2:201/", 2, false, false},
      {{"NoPoint"}, "2:201/3.", 2, false, false},
      {{"Word"}, "net", std::nullopt, false, false},
      {{"Path"}, "C:\\MSG", std::nullopt, false, false},
  };
  // The loop goes on after a failed EXPECT, so the case name is printed to tell which word was
  // misread.
  for (const AddressCase& c : cases) {
    const tolvane::check::AddressWord a = tolvane::check::readAddress(c.word);
    EXPECT_EQ(a.zone, c.zone) << c.name;
    EXPECT_EQ(a.full, c.full) << c.name;
    EXPECT_EQ(a.link, c.link) << c.name;
  }
}

TEST(SquishReading, ZoneNumbersAsSquishReadsThem) {
  struct ZoneCase : support::Row {
    std::string word;
    unsigned zone;
  };
  // Values are kept to 16 bits: 70000 - 65536 = 4464, and -1 becomes 65535. Reading stops at the
  // first character that is no digit, so "21x" is 21, and a word without leading digits is 0, not
  // an error.
  const ZoneCase cases[] = {
      {{"Digits"}, "21", 21},           {{"DigitsThenLetters"}, "21x", 21},
      {{"Letters"}, "net", 0},          {{"Empty"}, "", 0},
      {{"MinusOneWraps"}, "-1", 65535}, {{"PastSixteenBitsWraps"}, "70000", 4464},
      {{"PlusSign"}, "+7", 7},          {{"LeadingFormFeedTabAndCr"}, "\f\v\r21", 21},
  };
  for (const ZoneCase& c : cases) {
    EXPECT_EQ(tolvane::atoi16(c.word), c.zone) << c.name;
  }
}

// For each zone Squish takes the last later Outbound line whose zone is that
// zone or 0; the first OutBound is the main one whatever it holds.
TEST(SquishReading, OutboundForEachZone) {
  // The order of the lines matters, as the checks below go by index: M is o[0], A o[1], Z o[2], N
  // o[3], B o[4] and X o[5].
  const auto reading = readSquishConfig(
      "OutBound M 2\nOutbound A 21\nOutbound Z 0\nOutbound N\nOutbound B 21\nOutbound X 4096\n",
      Port::Dos);
  // ASSERT rather than EXPECT, because the indexing below needs all six entries.
  ASSERT_EQ(reading.outbounds.size(), 6u);
  const auto& o = reading.outbounds;
  EXPECT_TRUE(o[0].main);
  // M was written with a 2, yet its zone reads as 0: the number on the main line is not used.
  EXPECT_EQ(o[0].zone, 0u);
  // A, Z, N and B all fit zone 21, by number or by 0, and B is the last of them. For zone 2 just Z
  // and N fit, so N wins.
  EXPECT_EQ(reading.outboundFor(21), &o[4]);
  EXPECT_EQ(reading.outboundFor(2), &o[3]);  // no zone given: zone 0, after Z
  // takenBy points to the later line that leaves this one without a zone: B for A, N for Z. N
  // itself is not taken, since B covers zone 21 alone and leaves the others to N.
  EXPECT_EQ(o[1].takenBy, &o[4]);
  EXPECT_EQ(o[2].takenBy, &o[3]);
  EXPECT_EQ(o[3].takenBy, nullptr);
  EXPECT_EQ(o[4].takenBy, nullptr);
  EXPECT_EQ(o[5].takenBy, nullptr);  // a zone Squish never uses takes no part
  // Zones from 4096 to 65534 keep to the main outbound, as tolvane-nodes
  // reads it too.
  EXPECT_EQ(reading.outboundFor(4096), nullptr);
  // 65535 lies past that gap and is matched like a low zone again, so the zone 0 line N serves it.
  EXPECT_EQ(reading.outboundFor(65535), &o[3]);
}

// Squish reads an included file where its Include stands; a file already
// being read is not read again, and a name with a drive is not looked up.
TEST(SquishReading, IncludesAreReadInPlace) {
  // The Include in a.cfg differs from the stored name in case and separator, and still has to find
  // sub/b.cfg on DOS. The one in sub/b.cfg means the top a.cfg, not a file beside it in sub.
  const tolvane::check::MemoryFiles files({
      {"a.cfg", "Origin in a\nInclude SUB\\B.CFG\n"},
      {"sub/b.cfg", "Origin in b\nInclude a.cfg\n"},
  });
  const auto reading =
      tolvane::check::readConfiguration("Include a.cfg\nInclude C:\\X.CFG\nOrigin last\n",
                                        "SQUISH.CFG", "SQUISH.CFG", Port::Dos, &files);
  std::vector<std::string> order;
  tolvane::check::forEachStatement(reading, [&](const tolvane::check::Statement& s) {
    order.push_back(reading.files[s.file].name + ":" + std::to_string(s.line));
  });
  // An Include statement comes before the statements of the file it brings in, and the including
  // file then goes on at its next line. Files carry the name they were found under, "sub/b.cfg",
  // not the spelling in the Include.
  EXPECT_EQ(order, (std::vector<std::string>{"SQUISH.CFG:1", "a.cfg:1", "a.cfg:2", "sub/b.cfg:1",
                                             "sub/b.cfg:2", "SQUISH.CFG:2", "SQUISH.CFG:3"}));
  using Kind = tolvane::check::IncludeReading::Kind;
  // Entries follow the order in which the walk meets the Includes, so the two nested ones stand
  // before C:\X.CFG.
  ASSERT_EQ(reading.includes().size(), 4u);
  EXPECT_EQ(reading.includes()[0].kind, Kind::Read);
  EXPECT_EQ(reading.includes()[1].kind, Kind::Read);
  EXPECT_EQ(reading.includes()[2].kind, Kind::Loop);
  EXPECT_EQ(reading.includes()[3].kind, Kind::NotLookedUp);
  EXPECT_FALSE(reading.wholeRead());
}

// At most 64 files are read: the Includes past them are not followed.
TEST(SquishReading, AtMost64Files) {
  tolvane::check::MemoryFiles::Files parts;
  std::string root;
  // SQUISH.CFG itself is one of the 64, which leaves room for 63 Includes. Index 62 is thus the
  // last one read, and 63 and 64 are refused.
  for (int i = 1; i <= 65; ++i) {
    const std::string name = std::to_string(i) + ".cfg";
    parts.emplace_back(name, "Origin " + name + "\n");
    root += "Include " + name + "\n";
  }
  const tolvane::check::MemoryFiles files(parts);
  const auto reading =
      tolvane::check::readConfiguration(root, "SQUISH.CFG", "SQUISH.CFG", Port::Dos, &files);
  using Kind = tolvane::check::IncludeReading::Kind;
  // Refused Includes are still listed, so the count is 65 and not 63.
  ASSERT_EQ(reading.includes().size(), 65u);
  EXPECT_EQ(reading.includes()[62].kind, Kind::Read);
  EXPECT_EQ(reading.includes()[63].kind, Kind::TooMuch);
  EXPECT_EQ(reading.includes()[64].kind, Kind::TooMuch);
}

// The routing reader: 255 bytes at a time, CR gone, Define replacing its
// token in later lines, ";" and "%" cutting, words at blanks and tabs.
TEST(SquishReading, RoutingLines) {
  std::vector<std::pair<std::size_t, std::vector<std::string>>> got;
  tolvane::check::forEachRouteLine(
      "Define HUB 2:201/0\r\nSend\tCrash HUB ; hub\r\nPoll HUB%x\n" + std::string(255, 'x') +
          "Send\n",
      0, [&](const tolvane::check::RouteLine& r) {
        got.emplace_back(r.line, std::vector<std::string>(r.words.begin(), r.words.end()));
      });
  using Line = std::pair<std::size_t, std::vector<std::string>>;
  EXPECT_EQ(got, (std::vector<Line>{{1, {"Define", "HUB", "2:201/0"}},
                                    {2, {"Send", "Crash", "2:201/0"}},
                                    {3, {"Poll", "2:201/0"}},
                                    {4, {std::string(255, 'x')}},
                                    {4, {"Send"}}}));
}

TEST(SquishReading, NodesAsSquishReadsThem) {
  // Parts left out are taken from this node, but a point is not carried over to another node:
  // "330" keeps 2:201 and gets point 0, while ".7" keeps node 329 as well. "1/2" takes just the
  // zone.
  const tolvane::check::Node boss{2, 201, 329, 0};
  EXPECT_EQ(tolvane::check::nodeText(*tolvane::check::readNode("330", boss)), "2:201/330.0");
  EXPECT_EQ(tolvane::check::nodeText(*tolvane::check::readNode(".7", boss)), "2:201/329.7");
  EXPECT_EQ(tolvane::check::nodeText(*tolvane::check::readNode("1/2", boss)), "2:1/2.0");
  EXPECT_EQ(tolvane::check::readNode("net", boss), std::nullopt);
  EXPECT_FALSE(tolvane::check::namePartsOf("/etc/x.cfg").lookedUp);
  // Both separators part a name, even mixed in one path.
  EXPECT_EQ(tolvane::check::namePartsOf("a\\b/c.cfg").parts,
            (std::vector<std::string_view>{"a", "b", "c.cfg"}));
}

}  // namespace
