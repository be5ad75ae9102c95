// tolvane-check seen from outside: its report and status on tolvane's own
// outputs (the bundled example, and images that hold what Squish misreads),
// on hand-made files, and when the file or the command line is wrong.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "command_cases.h"
#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using fixture::Image;
using support::Outcome;
using support::check::cannotRead;
using support::check::linklessAreas;
using support::check::noRouting;
using support::check::summary;

const fs::path kExamples = fs::path(TOLVANE_SOURCE_DIR) / "examples";

Outcome check(const fs::path& cwd, std::vector<std::string> args) {
  support::Invocation invocation;
  invocation.program = support::checkProgram();
  invocation.argv = {"tolvane-check"};
  invocation.argv.insert(invocation.argv.end(), args.begin(), args.end());
  invocation.cwd = cwd;
  return support::runTolvane(invocation);
}

std::string withLf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

const std::string kArchivers = "Archiver ZIP\n";

// ---- the bundled example -----------------------------------------------------

const std::string kCrLfNote =
    "SQUISH.CFG:1: note: lines end in CR LF, which DOS, OS/2 and Windows Squish read as line "
    "ends; the Unix port keeps the CR in each line: check with --unix, convert with sed -i "
    "'s/\\r$//' SQUISH.CFG\n";
const std::string kNoCompress =
    "SQUISH.CFG:6: warning: Squish opens \"compress.cfg\" from its current directory at start "
    "and stops when it is missing: there is none beside SQUISH.CFG\n";

const std::string kFiveD =
    kCrLfNote +
    "SQUISH.CFG:1: note: Squish ignores the \"@domain\" of addresses: it reads "
    "\"2:201/329.0@fidonet\" as 2:201/329.0\n" +
    kNoCompress +
    "SQUISH.CFG:11: warning: Outbound for zone 2, the main zone: Squish takes all of that zone's "
    "mail away from the first OutBound to \"C:\\FD\\fidonet\", and moves the packet work "
    "directory to \"C:\\FD\\fidonet.sq\"\n"
    "SQUISH.CFG:12: note: Squish keeps zone 21 mail in \"C:\\FD\\fsxnet.015\"\n"
    "SQUISH.CFG:13: note: Squish keeps zone 46 mail in \"C:\\FD\\agoranet.02e\"\n"
    "SQUISH.CFG:16: note: " +
    linklessAreas(5) + "\nSQUISH.CFG:22: note: " + noRouting() + "\n";

const std::string kFourD = kCrLfNote + kNoCompress + "SQUISH.CFG:13: note: " + linklessAreas(5) +
                           "\nSQUISH.CFG:19: note: " + noRouting() + "\n";

TEST(CheckExample, FiveDWarnsAboutTheMainZoneOutbound) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", support::readFile(kExamples / "SQUISH-5d.CFG"));
  Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, kFiveD + summary("SQUISH.CFG", 0, 2, 6));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);

  support::writeFile(dir / "compress.cfg", kArchivers);
  outcome = check(dir.path(), {});
  std::string without = kFiveD;
  without.erase(without.find(kNoCompress), kNoCompress.size());
  EXPECT_EQ(outcome.out, without + summary("SQUISH.CFG", 0, 1, 6));
  EXPECT_EQ(outcome.status, 1);
}

TEST(CheckExample, FourDHasNothingButNotesOnceCompressCfgIsThere) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", support::readFile(kExamples / "SQUISH-4d.CFG"));
  Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, kFourD + summary("SQUISH.CFG", 0, 1, 3));
  EXPECT_EQ(outcome.status, 1);

  support::writeFile(dir / "compress.cfg", kArchivers);
  outcome = check(dir.path(), {});
  std::string without = kFourD;
  without.erase(without.find(kNoCompress), kNoCompress.size());
  EXPECT_EQ(outcome.out, without + summary("SQUISH.CFG", 0, 0, 3));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// The Unix port keeps the CR of every line: the example as written stops it
// at line 3 of its own reading, looking for "compress.cfg\r".
TEST(CheckExample, UnixPortNeedsLfLines) {
  support::TempDir dir;
  const std::string written = support::readFile(kExamples / "SQUISH-4d.CFG");
  support::writeFile(dir / "SQUISH.CFG", written);
  support::writeFile(dir / "compress.cfg", kArchivers);
  Outcome outcome = check(dir.path(), {"--unix"});
  std::istringstream lines(written);
  std::string expected;
  std::string line;
  for (int n = 1; std::getline(lines, line); ++n) {
    const std::string last = line.substr(line.rfind(' ') + 1, line.size() - line.rfind(' ') - 2);
    const std::string at = "SQUISH.CFG:" + std::to_string(n) + ": ";
    expected +=
        at + "error: line ends in CR LF: the Unix port keeps the CR in \"" + last + "<CR>\"\n";
    if (n == 5) {
      expected += at +
                  "warning: \"BinkPoint<CR>\" is no keyword Squish knows: it prints \"Invalid "
                  "command in SQUISH.CFG\" and ignores the line\n";
    } else if (n == 6) {
      expected += at +
                  "warning: Squish opens \"compress.cfg<CR>\" from its current directory at "
                  "start and stops when it is missing: there is none beside SQUISH.CFG\n";
    } else if (n == 13) {
      expected += at + "note: " + linklessAreas(5) + "\n";
    } else if (n == 19) {
      expected += at + "note: " + noRouting() + "\n";
    }
  }
  EXPECT_EQ(outcome.out, expected + summary("SQUISH.CFG", 19, 2, 2));
  EXPECT_EQ(outcome.status, 1);

  support::writeFile(dir / "SQUISH.CFG", withLf(written));
  outcome = check(dir.path(), {"--unix"});
  EXPECT_EQ(outcome.out, "SQUISH.CFG:13: note: " + linklessAreas(5) + "\nSQUISH.CFG:19: note: " +
                             noRouting() + "\n" + summary("SQUISH.CFG", 0, 0, 2));
  EXPECT_EQ(outcome.status, 0);
}

// ---- tolvane's own outputs -----------------------------------------------------

// A system of its own rather than the base one: Squish needs a BadArea and
// wants a DupeArea, so with those beside its echo area the report on its
// output holds nothing but notes, and each case's findings are those of its
// change alone.
Image system() {
  Image image;
  image.akas[0] = {2, 201, 329, 0, "fidonet"};
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.netFilePath = "C:\\FD\\IN";
  image.outboundPath = "C:\\FD\\OUT";
  image.originText = "Tolvane BBS";
  image.areas = {
      {"FIDOTEST", 0, 0, 2, 0, "C:\\MSG\\FIDOTEST", ""},
      {"BAD_MAIL", 3, 0, 1, 0, "C:\\FD\\BAD", ""},
      {"DUPES", 4, 0, 2, 0, "C:\\FD\\DUPES", ""},
  };
  return image;
}

// Converts `image` and checks the result beside a compress.cfg; gives the
// report's finding lines, "LINE: severity: message", but the note on the
// Routing statement that tolvane never writes.
std::vector<std::string> findings(const Image& image, const std::string& mode, int& status) {
  support::Sandbox box;
  box.input(image);
  const Outcome converted = box.run({"tolvane", mode});
  EXPECT_EQ(converted.status, 0) << converted.err;
  support::writeFile(box.workDir() / "compress.cfg", kArchivers);
  const Outcome outcome = check(box.workDir(), {});
  EXPECT_EQ(outcome.err, "");
  status = outcome.status;
  std::vector<std::string> out;
  std::istringstream report(outcome.out);
  std::string line;
  while (std::getline(report, line)) {
    if (line.starts_with("SQUISH.CFG:") && std::isdigit(static_cast<unsigned char>(line[11])) &&
        !line.ends_with(noRouting())) {
      out.push_back(line.substr(11));
    }
  }
  return out;
}

std::vector<std::string> without(const std::vector<std::string>& all,
                                 const std::vector<std::string>& these) {
  std::vector<std::string> out;
  for (const std::string& f : all) {
    if (std::find(these.begin(), these.end(), f) == these.end()) {
      out.push_back(f);
    }
  }
  return out;
}

struct OutputCase : support::Row {
  OutputCase(const char* name, std::string mode, std::function<void(Image&)> change,
             std::vector<std::string> added = {}, std::vector<std::string> removed = {})
      : Row{name},
        mode(std::move(mode)),
        change(std::move(change)),
        added(std::move(added)),
        removed(std::move(removed)) {}

  std::string mode;
  std::function<void(Image&)> change;
  std::vector<std::string> added;    // findings the change adds to those of system()
  std::vector<std::string> removed;  // and those it takes away
};

class TolvaneOutputs : public testing::TestWithParam<OutputCase> {};

TEST_P(TolvaneOutputs, FindingsOfTheChange) {
  const OutputCase& c = GetParam();
  int baseStatus = -1;
  const std::vector<std::string> base = findings(system(), c.mode, baseStatus);
  EXPECT_EQ(baseStatus, 0) << "the base system has nothing but notes";
  Image image = system();
  c.change(image);
  int status = -1;
  const std::vector<std::string> got = findings(image, c.mode, status);
  EXPECT_EQ(without(got, base), c.added);
  EXPECT_EQ(without(base, got), c.removed);
  const bool flagged = std::any_of(got.begin(), got.end(), [](const std::string& f) {
    return f.find(": error: ") != std::string::npos || f.find(": warning: ") != std::string::npos;
  });
  EXPECT_EQ(status, flagged ? 1 : 0);
}

// The echo area of system(): a stray word makes a link of its own.
const std::string kLinkless = "7: note: " + linklessAreas(1);

const std::string kShifted =
    "error: the tag or the path is empty or holds a blank, tab or backspace: Squish reads ";

INSTANTIATE_TEST_SUITE_P(
    Check, TolvaneOutputs,
    testing::Values(
        OutputCase{"OriginTabIsHarmless", "-4d", [](Image& i) { i.originText = "Tolvane\tBBS"; }},
        OutputCase{"PathStartingWithDashIsReadAsWritten", "-4d",
                   [](Image& i) { i.areas[0].path = "-odd"; }},
        OutputCase{
            "OriginCutAtSemicolon",
            "-4d",
            [](Image& i) { i.originText = "Tolvane BBS; Lund"; },
            {"4: warning: \";\" starts a comment: Squish reads only \"Origin Tolvane BBS\""}},
        OutputCase{"OriginLeadingBlanks",
                   "-4d",
                   [](Image& i) { i.originText = "  Tolvane BBS"; },
                   {"4: note: Squish drops the blanks at the start of the Origin text and reads "
                    "\"Tolvane BBS\""}},
        OutputCase{"EmptyTag",
                   "-4d",
                   [](Image& i) { i.areas[0].tag = ""; },
                   {"7: " + kShifted + "tag \"C:\\MSG\\FIDOTEST\" and path \"-$\""}},
        OutputCase{"EmptyPath",
                   "-4d",
                   [](Image& i) { i.areas[0].path = ""; },
                   {"7: " + kShifted + "tag \"FIDOTEST\" and path \"-$\""}},
        OutputCase{"TabInPath",
                   "-4d",
                   [](Image& i) { i.areas[0].path = "C:\\MSG\\FIDO\tTEST"; },
                   {"7: " + kShifted +
                    "tag \"FIDOTEST\" and path \"C:\\MSG\\FIDO\", and takes \"TEST\" as a link"},
                   {kLinkless}},
        OutputCase{"BackspaceInTag",
                   "-4d",
                   [](Image& i) { i.areas[0].tag = "FIDO\bTEST"; },
                   {"7: " + kShifted +
                    "tag \"FIDO\" and path \"TEST\", and takes \"C:\\MSG\\FIDOTEST\" as a link"},
                   {kLinkless}},
        OutputCase{"BlankAtTheEndOfTheTag",
                   "-4d",
                   [](Image& i) { i.areas[0].tag = "FIDOTEST "; },
                   {"7: warning: the tag or the path begins or ends with a blank, tab or "
                    "backspace: Squish reads tag \"FIDOTEST\" and path \"C:\\MSG\\FIDOTEST\" "
                    "without it"}},
        OutputCase{"SemicolonInPath",
                   "-4d",
                   [](Image& i) { i.areas[0].path = "C:\\MSG\\A;B"; },
                   {"7: warning: \";\" starts a comment: Squish reads only \"EchoArea FIDOTEST "
                    "C:\\MSG\\A\""}},
        OutputCase{"SemicolonInTag",
                   "-4d",
                   [](Image& i) { i.areas[0].tag = "FI;DO"; },
                   {"7: warning: \";\" starts a comment: Squish reads only \"EchoArea FI\"",
                    "7: error: \";\" cuts the line before the path: Squish reads tag \"FI\" and "
                    "no path"}},
        OutputCase{"LongOutbound",
                   "-4d",
                   [](Image& i) { i.outboundPath = "C:\\" + std::string(70, 'O'); },
                   {"5: error: word of 73 bytes overruns Squish's 64-byte word buffer and crashes "
                    "it: \"C:\\OOOOOOOOOOOOOOOOOOOOO\"..."}},
        OutputCase{"OutboundWithBlank",
                   "-4d",
                   [](Image& i) { i.outboundPath = "C:\\FD\\MY OUT"; },
                   {"5: warning: the directory holds a blank, tab or backspace: Squish splits it "
                    "into \"C:\\FD\\MY\" and \"OUT\""}},
        OutputCase{"DuplicateTagInOtherCase",
                   "-4d",
                   [](Image& i) {
                     i.areas.push_back({"fidotest", 0, 1, 1, 0, "C:\\MSG\\F2", ""});
                   },
                   {"7: note: " + linklessAreas(2),
                    "8: error: tag \"fidotest\" is already the area on line 7: Squish upper-cases "
                    "tags and merges this line into that area"},
                   {kLinkless}},
        OutputCase{"BadAreaStoredAsHudson",
                   "-4d",
                   [](Image& i) { i.areas[1].storage = 0; },
                   {"8: error: no BadArea: Squish stops"}},
        OutputCase{"AreaOnAnUnusedAka",
                   "-4d",
                   [](Image& i) { i.areas[0].akaIndex = 5; },
                   {"7: warning: \"-p0:0/0.0\" is in zone 0: Squish makes it this area's primary "
                    "address"}},
        OutputCase{
            "NoAddressAtAll",
            "-4d",
            [](Image& i) { i.akas[0].net = 0; },
            {"5: error: area before any Address: Squish stops", "6: note: " + linklessAreas(1)},
            {kLinkless}},
        OutputCase{"FirstAddressInZone0",
                   "-4d",
                   [](Image& i) { i.akas[0].zone = 0; },
                   {"1: warning: the first Address is in zone 0: Squish adds no zone extension to "
                    "any outbound directory",
                    "6: warning: \"-p0:201/329.0\" is in zone 0: Squish makes it this area's "
                    "primary address",
                    "7: warning: \"-p0:201/329.0\" is in zone 0: Squish makes it this area's "
                    "primary address",
                    "8: warning: \"-p0:201/329.0\" is in zone 0: Squish makes it this area's "
                    "primary address",
                    "9: warning: \"-p0:201/329.0\" is in zone 0: Squish makes it this area's "
                    "primary address"}},
        OutputCase{"MainZoneOutbound",
                   "-5d",
                   [](Image& i) {
                     i.akas[1] = {2, 201, 329, 7, "fidonet"};
                   },
                   {"7: warning: Outbound for zone 2, the main zone: Squish takes all of that "
                    "zone's mail away from the first OutBound to \"C:\\FD\\fidonet\", and moves "
                    "the packet work directory to \"C:\\FD\\fidonet.sq\"",
                    "9: note: " + linklessAreas(1)},
                   {kLinkless}},
        OutputCase{
            "DomainWithBlank",
            "-5d",
            [](Image& i) { i.akas[0].domain = "my net"; },
            {"1: warning: Squish reads \"net\" after the address as another address",
             "1: note: Squish ignores the \"@domain\" of addresses: it reads "
             "\"2:201/329.0@my\" as 2:201/329.0",
             "6: " + kShifted +
                 "tag \"FastEcho_Netmail_Directory\" and path \"C:\\FD\\NETMAIL\", and takes "
                 "\"net\" as a link",
             "7: " + kShifted +
                 "tag \"FIDOTEST\" and path \"C:\\MSG\\FIDOTEST\", and takes \"net\" as a "
                 "link",
             "8: " + kShifted +
                 "tag \"DUPES\" and path \"C:\\FD\\DUPES\", and takes \"net\" as a link",
             "9: " + kShifted +
                 "tag \"BAD_MAIL\" and path \"C:\\FD\\BAD\", and takes \"net\" as a link"},
            {"1: note: Squish ignores the \"@domain\" of addresses: it reads "
             "\"2:201/329.0@fidonet\" as 2:201/329.0",
             kLinkless}}),
    support::RowName());

// ---- hand-made files, the command line and the statuses ----------------------------

const std::string kClean =
    "Address 2:201/329.0\n"
    "Compress compress.cfg\n"
    "Routing route.cfg\n"
    "OutBound /var/spool/ftn/out\n"
    "NetArea NETMAIL /var/spool/ftn/netmail -f\n"
    "EchoArea FIDOTEST /var/spool/ftn/fidotest -$ 2:201/330 331\n"
    "DupeArea DUPES /var/spool/ftn/dupes -$\n"
    "BadArea BAD_MAIL /var/spool/ftn/bad -f\n";

TEST(CheckProgram, CleanFileGivesStatus0) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", kClean);
  support::writeFile(dir / "compress.cfg", kArchivers);
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--unix"}}) {
    const Outcome outcome = check(dir.path(), args);
    EXPECT_EQ(outcome.out, summary("SQUISH.CFG", 0, 0, 0));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

TEST(CheckProgram, EmptyFileLacksWhatSquishNeeds) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", "");
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out,
            "SQUISH.CFG:1: error: no BadArea: Squish stops\n"
            "SQUISH.CFG:1: warning: no DupeArea: Squish drops duplicate messages without a trace\n"
            "SQUISH.CFG:1: note: " +
                noRouting() + "\n" + summary("SQUISH.CFG", 1, 1, 1));
  EXPECT_EQ(outcome.status, 1);
}

// The findings name the file as given; Compress looks beside it, not in the
// current directory, on DOS in any case and on Unix exactly.
TEST(CheckProgram, FileElsewhereAndCompressBesideIt) {
  support::TempDir dir;
  fs::create_directory(dir / "sq");
  std::string text = kClean;
  text.replace(text.find("compress.cfg"), 12, "Compress.Cfg");
  support::writeFile(dir / "sq" / "ftn.cfg", text);
  support::writeFile(dir / "compress.cfg", kArchivers);  // in the current directory: not used
  const std::string missing =
      "sq/ftn.cfg:2: warning: Squish opens \"Compress.Cfg\" from its current directory at start "
      "and stops when it is missing: there is none beside sq/ftn.cfg\n" +
      summary("sq/ftn.cfg", 0, 1, 0);
  EXPECT_EQ(check(dir.path(), {"sq/ftn.cfg"}).out, missing);

  support::writeFile(dir / "sq" / "COMPRESS.CFG", kArchivers);
  Outcome outcome = check(dir.path(), {"sq/ftn.cfg"});
  EXPECT_EQ(outcome.out, summary("sq/ftn.cfg", 0, 0, 0));
  EXPECT_EQ(outcome.status, 0);
  outcome = check(dir.path(), {"--unix", "sq/ftn.cfg"});
  EXPECT_EQ(outcome.out, missing);
  EXPECT_EQ(outcome.status, 1);
}

TEST(CheckProgram, FileOver2MiBIsRefused) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", std::string((2u << 20) + 1, ';'));
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, cannotRead("SQUISH.CFG", "more than the 2 MiB that tolvane-check reads"));
  EXPECT_EQ(outcome.status, 2);
}

using support::CommandCase;

class CommandLine : public testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, OutputAndStatus) {
  support::TempDir dir;
  fs::create_directory(dir / "folder");
  support::writeFile(dir / "-odd.cfg", kClean);
  support::writeFile(dir / "compress.cfg", kArchivers);
  support::Invocation invocation;
  invocation.program = support::checkProgram();
  invocation.argv = {"tolvane-check"};
  invocation.cwd = dir.path();
  support::expectCommandLine(GetParam(), invocation);
}

INSTANTIATE_TEST_SUITE_P(
    Check, CommandLine,
    testing::Values(
        CommandCase{
            "NoSquishCfg", {}, "", cannotRead("SQUISH.CFG", "No such file or directory"), 2},
        CommandCase{"MissingFile",
                    {"--unix", "NOPE.CFG"},
                    "",
                    cannotRead("NOPE.CFG", "No such file or directory"),
                    2},
        CommandCase{"Directory", {"folder"}, "", cannotRead("folder", "Is a directory"), 2},
        CommandCase{
            "UnknownOption", {"--dos"}, "", support::check::usageError("unknown option --dos"), 2},
        CommandCase{"TwoFiles",
                    {"A.CFG", "B.CFG"},
                    "",
                    support::check::usageError("one file at a time: B.CFG"),
                    2},
        CommandCase{"SecondFileRefusedBeforeHelp",
                    {"A.CFG", "B.CFG", "--help"},
                    "",
                    support::check::usageError("one file at a time: B.CFG"),
                    2},
        CommandCase{"Help",
                    {"--help"},
                    support::check::usage() + "Reads a Squish configuration",
                    "",
                    0,
                    true},
        CommandCase{"Version", {"--version"}, support::versionLine("tolvane-check"), "", 0},
        CommandCase{
            "FileAfterDoubleDash", {"--", "-odd.cfg"}, summary("-odd.cfg", 0, 0, 0), "", 0}),
    support::RowName());

}  // namespace
