// The one reading of Squish's files that tolvane-nodes and tolvane-check
// share: the path each port holds for an area, and the walk through the
// files a configuration includes, with what becomes of each Include.

#include <gtest/gtest.h>

#include "rows.h"
#include "squishcfg/configuration.h"
#include "squishcfg/files.h"

namespace {

using tolvane::squishcfg::Include;
using tolvane::squishcfg::MemoryFiles;
using tolvane::squishcfg::Port;

struct HeldCase : support::Row {
  std::string path;
  std::string dos;
  std::string unix;
};

// One trailing backslash goes first, on both ports; the Unix port then drops a trailing slash, and
// does not go back for another backslash. So "/ftn/a/\" becomes "/ftn/a/" and on Unix "/ftn/a",
// while "/ftn/a\/" ends there as "/ftn/a\". DOS keeps the backslash of "D:\", but a lone "\"
// becomes empty on both.
TEST(SquishCfg, PathSquishHoldsForAnArea) {
  const HeldCase cases[] = {
      {{"OneTrailingBackslashGoes"}, "C:\\MSG\\A\\", "C:\\MSG\\A", "C:\\MSG\\A"},
      {{"OnlyOne"}, "C:\\MSG\\A\\\\", "C:\\MSG\\A\\", "C:\\MSG\\A\\"},
      {{"DriveRootStaysOnDos"}, "D:\\", "D:\\", "D:"},
      {{"RootAloneIsEmpty"}, "\\", "", ""},
      {{"TrailingSlashGoesOnUnix"}, "/var/spool/ftn/a/", "/var/spool/ftn/a/", "/var/spool/ftn/a"},
      {{"BackslashThenSlashOnUnix"}, "/ftn/a/\\", "/ftn/a/", "/ftn/a"},
      {{"SlashThenBackslashOnUnix"}, "/ftn/a\\/", "/ftn/a\\/", "/ftn/a\\"},
      {{"SlashAloneOnUnix"}, "/", "/", ""},
      {{"NothingToDrop"}, "C:\\MSG\\A", "C:\\MSG\\A", "C:\\MSG\\A"},
  };
  for (const HeldCase& c : cases) {
    EXPECT_EQ(tolvane::squishcfg::heldPath(c.path, Port::Dos), c.dos) << c.name;
    EXPECT_EQ(tolvane::squishcfg::heldPath(c.path, Port::Unix), c.unix) << c.name;
  }
}

// The folder that holds a path, which tolvane-nodes lists and tolvane-check
// looks for: none at a root, in the folder Squish runs in, or below ".".
TEST(SquishCfg, FolderAbove) {
  // Separators at the end are passed over before the last name is looked for, and a run of them
  // counts as one: "/ftn/msg/a//" gives "/ftn/msg" and "/ftn//a" gives "/ftn". The result itself
  // never ends in a separator. In "/ftn/msg\abcdefghijklmnopqrstu" the backslash belongs to the
  // name on Unix, so the folder is "/ftn".
  struct {
    const char* path;
    Port port;
    const char* above;  // none: nullptr
  } const cases[] = {
      {"/ftn/msg/a", Port::Unix, "/ftn/msg"},
      {"/ftn/msg/a//", Port::Unix, "/ftn/msg"},
      {"/ftn//a", Port::Unix, "/ftn"},
      {"/a", Port::Unix, nullptr},
      {"msg/a", Port::Unix, "msg"},
      {"a", Port::Unix, nullptr},
      {"./a", Port::Unix, nullptr},
      {"C:\\MSG\\A\\", Port::Dos, "C:\\MSG"},
      {"C:\\A", Port::Dos, nullptr},
      {"\\A", Port::Dos, nullptr},
      {"C:\\MSG\\A", Port::Unix, nullptr},  // a backslash is a byte of the name there
      // Long paths, whose last separator lies in their last sixteen bytes or
      // before them.
      {"D:\\FD\\MSG\\ECHOMAIL\\FIDO\\ANNOUNCE", Port::Dos, "D:\\FD\\MSG\\ECHOMAIL\\FIDO"},
      {"C:/FD/MSG/ECHOMAIL/AREA", Port::Dos, "C:/FD/MSG/ECHOMAIL"},
      {"msg\\abcdefghijklmnopqrstuvwxyz", Port::Dos, "msg"},
      {"C:\\abcdefghijklmnopqrstuvwxyz", Port::Dos, nullptr},
      {"/abcdefghijklmnopqrstuvwxyz", Port::Unix, nullptr},
      {"/ftn/msg//abcdefghijklmnopqrstu", Port::Unix, "/ftn/msg"},
      {"/ftn/msg\\abcdefghijklmnopqrstu", Port::Unix, "/ftn"},
      {"/var/spool/ftn/echomail/area/", Port::Unix, "/var/spool/ftn/echomail"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string_view> above = tolvane::squishcfg::folderAbove(c.path, c.port);
    EXPECT_EQ(above.has_value(), c.above != nullptr) << c.path;
    // When one side has a folder and the other has none, the check above has already failed; this
    // test keeps an empty optional from being read and a null pointer from being compared as text.
    if (above && c.above != nullptr) {
      EXPECT_EQ(*above, c.above) << c.path;
    }
  }
}

// Reads every statement, leaves out the files named `left`.
struct AllReader {
  // Compared byte for byte, so case counts. An empty string leaves out no file that has a name.
  std::string left;
  std::vector<std::string> seen;  // "FILE:LINE KEYWORD"
  // statement() looks file names up through this pointer, so it has to be set before read() is
  // called, and the configuration has to live as long as the reader is in use.
  const tolvane::squishcfg::Configuration* config = nullptr;

  // AllReader has no base class: Configuration::read() finds these members by name and signature,
  // so changing one here means changing what read() expects.
  bool loaded(std::size_t) { return true; }
  bool leaves(std::string_view name) const { return name == left; }
  bool looksAt(char) const { return true; }
  // Lines without a keyword, such as blank ones and comments, are not noted. The second walk in
  // the test below has to skip them in the same way, or the two lists would differ.
  void statement(const tolvane::squishcfg::Statement& s) {
    if (!s.keyword.empty()) {
      seen.push_back(config->files()[s.file].name + ":" + std::to_string(s.line.number) + " " +
                     std::string(s.keyword));
    }
  }
};

struct IncludeCase : support::Row {
  Port port;
  std::string first;
  MemoryFiles::Files files;
  // Names that the file source answers with a given kind and reason in place of a text.
  std::vector<MemoryFiles::Refused> refused;
  std::vector<Include::Kind> kinds;  // of each Include, in order
  std::vector<std::string> seen;
  // How many Secure statements the whole walk meets, included files counted each time they are
  // read: s.cfg with one Secure, included twice, gives 2.
  std::size_t secures;
};

class Includes : public testing::TestWithParam<IncludeCase> {};

// One walk through read() is checked three ways: what became of each Include, which statements the
// reader saw, and how many Secure statements the configuration counted by itself.
TEST_P(Includes, AreReadInPlaceOrSayWhyNot) {
  const IncludeCase& c = GetParam();
  // Not const, since refuse() changes it. It is declared before config, which gets a pointer to
  // it, and so is destroyed after it.
  MemoryFiles files(c.files);
  files.refuse(c.refused);
  tolvane::squishcfg::Configuration config(c.port, &files);
  // The text belongs to the test case and outlives config. The test of the limit below passes a
  // temporary string, and uses holdFirst() for it.
  config.viewFirst("SQUISH.CFG", "SQUISH.CFG", c.first);
  // NODES.CFG is left out in all cases, though just the one named LeftOutByTheReader includes it.
  // There the Include is seen, its kind is Left, and the Secure inside is not counted.
  AllReader reader{"NODES.CFG", {}, &config};
  config.read(reader);
  std::vector<Include::Kind> kinds;
  for (const Include& include : config.includes()) {
    kinds.push_back(include.kind);
  }
  EXPECT_EQ(kinds, c.kinds);
  EXPECT_EQ(reader.seen, c.seen);
  EXPECT_EQ(config.secures().size(), c.secures);
  // The second walk goes the same way.
  std::vector<std::string> again;
  // Here no reader is asked, yet a file left out the first time has to stay out, and a file
  // included twice has to be walked twice. It comes after read(), whose path it repeats.
  config.walkAgain([&](const tolvane::squishcfg::Statement& s) {
    if (!s.keyword.empty()) {
      again.push_back(config.files()[s.file].name + ":" + std::to_string(s.line.number) + " " +
                      std::string(s.keyword));
    }
  });
  EXPECT_EQ(again, c.seen);
}

using Kind = Include::Kind;
using FileKind = tolvane::squishcfg::FoundFile::Kind;

INSTANTIATE_TEST_SUITE_P(
    SquishCfg, Includes,
    testing::Values(
        IncludeCase{{"ReadWhereTheIncludeStands"},
                    Port::Dos,
                    "Secure\nInclude AREAS.CFG\nBinkPoint\n",
                    {{"AREAS.CFG", "Secure\r\nEchoArea A C:\\A\r\n"}},
                    {},
                    {Kind::Read},
                    {"SQUISH.CFG:1 Secure", "SQUISH.CFG:2 Include", "AREAS.CFG:1 Secure",
                     "AREAS.CFG:2 EchoArea", "SQUISH.CFG:3 BinkPoint"},
                    2},
        IncludeCase{
            {"ReadEachTimeItIsIncluded"},
            Port::Dos,
            "Include s.cfg\nInclude S.CFG\n",
            {{"s.cfg", "Secure\n"}},
            {},
            {Kind::Read, Kind::Read},
            {"SQUISH.CFG:1 Include", "s.cfg:1 Secure", "SQUISH.CFG:2 Include", "s.cfg:1 Secure"},
            2},
        IncludeCase{{"TheUnixPortMatchesNamesExactly"},
                    Port::Unix,
                    "Include S.CFG\n",
                    {{"s.cfg", "Secure\n"}},
                    {},
                    {Kind::Missing},
                    {"SQUISH.CFG:1 Include"},
                    0},
        IncludeCase{{"LeftOutByTheReader"},
                    Port::Dos,
                    "Include NODES.CFG\n",
                    {{"NODES.CFG", "Secure\n"}},
                    {},
                    {Kind::Left},
                    {"SQUISH.CFG:1 Include"},
                    0},
        IncludeCase{{"NotLookedUpOrMissing"},
                    Port::Dos,
                    "Include C:\\SQUISH\\A.CFG\nInclude \\A.CFG\nInclude B.CFG\nInclude\n",
                    {},
                    {},
                    {Kind::NotLookedUp, Kind::NotLookedUp, Kind::Missing, Kind::Missing},
                    {"SQUISH.CFG:1 Include", "SQUISH.CFG:2 Include", "SQUISH.CFG:3 Include",
                     "SQUISH.CFG:4 Include"},
                    0},
        IncludeCase{{"RefusedOrTooLarge"},
                    Port::Dos,
                    "Include mine.cfg\nInclude theirs.cfg\nInclude big.cfg\n",
                    {{"big.cfg", std::string((2u << 20) + 1, ';')}},
                    {{"mine.cfg", FileKind::Unreadable, "Permission denied"},
                     {"theirs.cfg", FileKind::Planted, "it belongs to mallory in a shared folder"}},
                    {Kind::Unreadable, Kind::Planted, Kind::TooLarge},
                    {"SQUISH.CFG:1 Include", "SQUISH.CFG:2 Include", "SQUISH.CFG:3 Include"},
                    0},
        IncludeCase{
            {"AFileBeingReadIsALoop"},
            Port::Dos,
            "Include a.cfg\n",
            {{"a.cfg", "Secure\nInclude b.cfg\n"}, {"b.cfg", "Include A.CFG\n"}},
            {},
            {Kind::Read, Kind::Read, Kind::Loop},
            {"SQUISH.CFG:1 Include", "a.cfg:1 Secure", "a.cfg:2 Include", "b.cfg:1 Include"},
            1},
        IncludeCase{{"NothingAfterACtrlZOnDos"},
                    Port::Dos,
                    "Secure\n\x1AInclude a.cfg\nSecure\n",
                    {{"a.cfg", "Secure\n"}},
                    {},
                    {},
                    {"SQUISH.CFG:1 Secure"},
                    1},
        IncludeCase{{"CtrlZEndsAnIncludedFileToo"},
                    Port::Dos,
                    "Include a.cfg\nSecure\n",
                    {{"a.cfg", "BinkPoint\n\x1ASecure\n"}},
                    {},
                    {Kind::Read},
                    {"SQUISH.CFG:1 Include", "a.cfg:1 BinkPoint", "SQUISH.CFG:2 Secure"},
                    1},
        IncludeCase{
            {"CtrlZIsAByteToTheUnixPort"},
            Port::Unix,
            "Secure\n\x1A\nInclude a.cfg\n",
            {{"a.cfg", "Secure\n"}},
            {},
            {Kind::Read},
            {"SQUISH.CFG:1 Secure", "SQUISH.CFG:2 \x1A", "SQUISH.CFG:3 Include", "a.cfg:1 Secure"},
            2},
        IncludeCase{
            {"SecureAtByte4095StartsAStatement"},
            Port::Dos,
            "Origin " + std::string(4088, 'x') + "Secure\r\nInclude a.cfg\n",
            {{"a.cfg", std::string(4094, ' ') + "\nSecure" + std::string(4089, ' ') + "Secure"}},
            {},
            {Kind::Read},
            {"SQUISH.CFG:1 Origin", "SQUISH.CFG:1 Secure", "SQUISH.CFG:2 Include", "a.cfg:2 Secure",
             "a.cfg:2 Secure"},
            3}),
    support::RowName());

// The limits: the Include past 64 files is not followed, nor any after it,
// and the files opened by name count as well.
TEST(SquishCfg, AtMost64FilesAreRead) {
  MemoryFiles::Files parts;
  std::string first;
  // 63 files and SQUISH.CFG make exactly 64, so the limit is reached without being passed.
  for (int i = 1; i <= 63; ++i) {
    parts.emplace_back(std::to_string(i) + ".cfg", ";\n");
    first += "Include " + std::to_string(i) + ".cfg\n";
  }
  // The file does exist, so the TooMuch at the end comes from the limit and not from a name that
  // is not found.
  parts.emplace_back("route.cfg", "Send Crash 2:201/330\n");
  const MemoryFiles files(parts);
  tolvane::squishcfg::Configuration config(Port::Dos, &files);
  // The Include added here is number 64. It names 1.cfg, which was read before: reading a file
  // again takes up a place as well, so it is refused.
  config.holdFirst("SQUISH.CFG", "SQUISH.CFG", first + "Include 1.cfg\n");
  // With an empty name nothing is left out, and all 63 files count.
  AllReader reader{"", {}, &config};
  config.read(reader);
  // Stops the test here if the list is short, since the next lines index up to 63. The refused
  // Include is listed too.
  ASSERT_EQ(config.includes().size(), 64u);
  EXPECT_EQ(config.includes()[62].kind, Kind::Read);
  EXPECT_EQ(config.includes()[63].kind, Kind::TooMuch);
  // A single Include that was not followed is enough to make the reading incomplete.
  EXPECT_FALSE(config.wholeRead());
  // Has to come after read(), which uses up the 64 places.
  EXPECT_EQ(config.open("route.cfg").kind, Kind::TooMuch);
}

}  // namespace
