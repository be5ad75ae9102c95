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

// TOLVANE_SOURCE_DIR has to be defined for this file as a string the path can be built from. The
// examples are read from the source tree and written into a temporary directory for each test, so
// no run changes them.
const fs::path kExamples = fs::path(TOLVANE_SOURCE_DIR) / "examples";

// `args` holds what follows the program name. With an empty list tolvane-check falls back to
// SQUISH.CFG in `cwd`, which is why most tests here write a file of that name and pass {}.
Outcome check(const fs::path& cwd, const std::vector<std::string>& args) {
  return support::runCheck(cwd, args);
}

// Takes out every CR in the text, not just one that stands before an LF. std::remove moves the
// kept bytes to the front and returns the new end; without the erase the string would keep its old
// length and leftover bytes at the tail.
std::string withLf(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// One Archiver line is enough for compress.cfg to count as found and to be taken for a compress
// file. The ZIP it names is also the packer of the Pack statement in the NODES.CFG written further
// down.
const std::string kArchivers = "Archiver ZIP\n";

// ---- the bundled example -----------------------------------------------------

const std::string kCrLfNote =
    "SQUISH.CFG:1: note: lines end in CR LF, which DOS, OS/2 and Windows Squish read as line "
    "ends; the Unix port keeps the CR in each line: check with --unix, convert with sed -i "
    "'s/\\r$//' SQUISH.CFG\n";
// Kept apart from the reports that hold it, so that a test can cut exactly this text out once
// compress.cfg exists. It ends in a line feed, so cutting it takes away the whole line and leaves
// no blank one.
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
    linklessAreas(5) + "\nSQUISH.CFG:22: warning: " + noRouting() + "\n";

const std::string kFourD = kCrLfNote + kNoCompress + "SQUISH.CFG:13: note: " + linklessAreas(5) +
                           "\nSQUISH.CFG:19: warning: " + noRouting() + "\n";

// Runs the same SQUISH.CFG twice, first without and then with a compress.cfg beside it. The two
// expected reports differ in that one warning and in the count of the summary line.
TEST(CheckExample, FiveDWarnsAboutTheMainZoneOutbound) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", support::readFile(kExamples / "SQUISH-5d.CFG"));
  Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, kFiveD + summary("SQUISH.CFG", 0, 3, 5));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);

  // Giving Squish its compress.cfg brings the warnings from 3 down to 2. The status stays 1, since
  // the main zone's Outbound and the lack of routing are still reported.
  support::writeFile(dir / "compress.cfg", kArchivers);
  outcome = check(dir.path(), {});
  std::string without = kFiveD;
  // If kNoCompress were no longer part of kFiveD, find() would give npos and erase() would throw
  // std::out_of_range, so the two constants have to be changed together.
  without.erase(without.find(kNoCompress), kNoCompress.size());
  EXPECT_EQ(outcome.out, without + summary("SQUISH.CFG", 0, 2, 5));
  EXPECT_EQ(outcome.status, 1);
}

// tolvane writes no Routing statement: a warning until tolvane-nodes adds
// its Include of NODES.CFG, which names ROUTE.CFG.
TEST(CheckExample, FourDWarnsOnlyOfTheRoutingOnceCompressCfgIsThere) {
  // Goes through three stages in one directory: the example alone, then with compress.cfg, then
  // with the routing and links of a NODES.CFG. The files of one stage stay in place for the next,
  // so the order of the writes matters.
  support::TempDir dir;
  const std::string written = support::readFile(kExamples / "SQUISH-4d.CFG");
  support::writeFile(dir / "SQUISH.CFG", written);
  Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, kFourD + summary("SQUISH.CFG", 0, 2, 2));
  EXPECT_EQ(outcome.status, 1);

  support::writeFile(dir / "compress.cfg", kArchivers);
  outcome = check(dir.path(), {});
  std::string without = kFourD;
  without.erase(without.find(kNoCompress), kNoCompress.size());
  EXPECT_EQ(outcome.out, without + summary("SQUISH.CFG", 0, 1, 2));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);

  // What tolvane-nodes adds: links on second declarations with the path as
  // Squish holds it, passwords in secure mode, packers, a passthrough area
  // and the routing file.
  support::writeFile(dir / "SQUISH.CFG", written + "Include NODES.CFG\r\n");
  support::writeFile(dir / "NODES.CFG",
                     "; NODES.CFG written by tolvane-nodes\r\n"
                     "Routing ROUTE.CFG\r\n"
                     "Secure\r\n"
                     "Password 2:201/0.0 UPLINK\r\n"
                     "Password 21:1/100.0 FSXHUB\r\n"
                     "Pack ZIP 2:201/0.0 21:1/100.0\r\n"
                     "EchoArea FSX_BOT C:\\MSG\\FSXBOT -f 21:1/100.0\r\n"
                     "EchoArea FIDOTEST C:\\MSG\\FIDOTEST -$ 2:201/0.0 2:201/330.0\r\n"
                     "EchoArea R20_INTUSE C:\\MSG\\R20INT -$ 2:201/0.0\r\n"
                     "EchoArea FSX_GEN C:\\MSG\\FSXGEN -$ 21:1/100.0\r\n"
                     "EchoArea PT_NET C:\\FD\\PASSTHRU\\PT0010 -0 -$ -p2:201/329.0 2:201/0.0 "
                     "2:201/330.0\r\n");
  // These lines end in CR LF too, yet the expected report has the CR LF note for SQUISH.CFG and
  // NODES.CFG and none for the routing file.
  support::writeFile(dir / "ROUTE.CFG",
                     "; ROUTE.CFG written by tolvane-nodes\r\nSend Crash 2:201/0.0\r\n"
                     "Send Normal 21:1/100.0 2:201/330.0\r\n");
  outcome = check(dir.path(), {});
  // Findings of the checked file come first and those of the included file after them, but the one
  // summary counts both: two CR LF notes and one on linkless areas make 3.
  EXPECT_EQ(outcome.out,
            kCrLfNote + "SQUISH.CFG:16: note: " + linklessAreas(1) +
                "\nNODES.CFG:1: note: lines end in CR LF, which DOS, OS/2 and Windows Squish read "
                "as line ends; the Unix port keeps the CR in each line: check with --unix, "
                "convert with sed -i 's/\\r$//' NODES.CFG\n" +
                summary("SQUISH.CFG", 0, 0, 3));
  // Notes alone leave the status at 0; it takes a warning or an error to make it 1.
  EXPECT_EQ(outcome.status, 0);
}

// The Unix port keeps the CR of every line: the example as written stops it
// at line 6 of its own reading, looking for "compress.cfg\r"; and it reads
// the DOS paths from the root.
TEST(CheckExample, UnixPortNeedsLfLines) {
  // Checks the example for the Unix port twice, as written and with its CRs taken out. The
  // findings common to both runs are put in `dosPaths` and `rest`, so what differs is what the CRs
  // cause.
  support::TempDir dir;
  const std::string written = support::readFile(kExamples / "SQUISH-4d.CFG");
  support::writeFile(dir / "SQUISH.CFG", written);
  support::writeFile(dir / "compress.cfg", kArchivers);
  // The 12 lines with DOS paths share one warning on the first of them, so they add 1 to the count
  // and not 12.
  const std::string dosPaths =
      "SQUISH.CFG:7: warning: 12 lines with a DOS path, the first here: the Unix port drops a "
      "drive letter and reads backslashes as slashes, \"C:\\FD\\INBOUND\" as \"/FD/INBOUND\"\n";
  // These two findings do not depend on the line ends, so both runs below expect them at the same
  // lines with the same words.
  const std::string rest = "SQUISH.CFG:13: note: " + linklessAreas(5) +
                           "\nSQUISH.CFG:19: warning: " + noRouting() + "\n";
  Outcome outcome = check(dir.path(), {"--unix"});
  EXPECT_EQ(outcome.out,
            "SQUISH.CFG:1: error: 19 lines end in CR LF, the first here: the Unix port keeps the "
            "CR at the end of each, here in \"2:201/329.0<CR>\"\n"
            "SQUISH.CFG:5: warning: \"BinkPoint<CR>\" is no keyword Squish knows: it prints "
            "\"Invalid command in SQUISH.CFG\" and ignores the line\n"
            "SQUISH.CFG:6: warning: Squish opens \"compress.cfg<CR>\" from its current directory "
            "at start and stops when it is missing: there is none beside SQUISH.CFG\n" +
                dosPaths + rest + summary("SQUISH.CFG", 1, 4, 1));
  EXPECT_EQ(outcome.status, 1);

  // Without the CRs, BinkPoint is a known keyword again and compress.cfg is found, so the error
  // and two of the four warnings go. The DOS paths and the lack of routing remain, and with them
  // status 1.
  support::writeFile(dir / "SQUISH.CFG", withLf(written));
  outcome = check(dir.path(), {"--unix"});
  EXPECT_EQ(outcome.out, dosPaths + rest + summary("SQUISH.CFG", 0, 2, 1));
  EXPECT_EQ(outcome.status, 1);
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

// Converts `image`, adds the Include of a NODES.CFG that names a routing
// file, as tolvane-nodes does, and checks the result beside a compress.cfg;
// gives the report's finding lines in SQUISH.CFG, "LINE: severity: message".
std::vector<std::string> findings(const Image& image, const std::string& mode, int& status) {
  // The sandbox is local to the call, so the base system and a changed one are converted in
  // separate directories and cannot see each other's files.
  support::Sandbox box;
  box.input(image);
  const Outcome converted = box.run({"tolvane", mode});
  EXPECT_EQ(converted.status, 0) << converted.err;
  // Without this file the report on any system would hold the warning about compress.cfg, and the
  // base could not come out with status 0.
  support::writeFile(box.workDir() / "compress.cfg", kArchivers);
  const fs::path squishCfg = box.workDir() / "SQUISH.CFG";
  // The Include goes at the end, so the lines tolvane wrote keep their numbers. Put at the top it
  // would move every finding down by one.
  support::writeFile(squishCfg, support::readFile(squishCfg) + "Include NODES.CFG\r\n");
  // The Routing statement stands in the included file and not in SQUISH.CFG, which is enough to
  // keep the warning about missing routing out of the report.
  support::writeFile(box.workDir() / "NODES.CFG", "Routing ROUTE.CFG\r\n");
  support::writeFile(box.workDir() / "ROUTE.CFG", "Send Normal 2:201/330.0\r\n");
  const Outcome outcome = check(box.workDir(), {});
  EXPECT_EQ(outcome.err, "");
  status = outcome.status;
  std::vector<std::string> out;
  std::istringstream report(outcome.out);
  std::string line;
  while (std::getline(report, line)) {
    // "SQUISH.CFG:" is 11 bytes long, so line[11] is the first character after the colon, and a
    // digit there marks a finding with its line number. A line of exactly 11 bytes is no problem,
    // as a std::string gives a null character at its size. The cast is needed because std::isdigit
    // is undefined for negative values other than EOF.
    if (line.starts_with("SQUISH.CFG:") && std::isdigit(static_cast<unsigned char>(line[11]))) {
      // Cuts the file name off, so "SQUISH.CFG:7: note: ..." is kept as "7: note: ...", the form
      // in which the cases write their findings.
      out.push_back(line.substr(11));
    }
  }
  return out;
}

// The difference of two reports, in the order of `all`. A finding is dropped wherever its full
// text, line number included, occurs in `these`. One that merely moves to another line therefore
// counts as both added and removed, and one that is repeated is dropped each time, however often
// `these` holds it.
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

// The constructor lets a row leave out the last two lists. A row without them claims that its
// change alters no finding, as "OriginTabIsHarmless" does.
struct OutputCase : support::Row {
  OutputCase(const char* name, std::string mode, std::function<void(Image&)> change,
             std::vector<std::string> added = {}, std::vector<std::string> removed = {})
      : Row{name},
        mode(std::move(mode)),
        change(std::move(change)),
        added(std::move(added)),
        removed(std::move(removed)) {}

  // The option given to tolvane, "-4d" or "-5d". The base system is converted with the same one,
  // so what the mode itself brings does not show up as a finding of the change.
  std::string mode;
  // Works on a fresh copy of system(), so a row can alter or append what it likes without touching
  // the base or another row.
  std::function<void(Image&)> change;
  std::vector<std::string> added;    // findings the change adds to those of system()
  std::vector<std::string> removed;  // and those it takes away
};

// Holds no state of its own; it ties the rows to the test below.
class TolvaneOutputs : public testing::TestWithParam<OutputCase> {};

// Checks two systems, the base and the changed one, and compares the reports in both directions.
// What they share is not compared with any expected text, so a row names just its differences.
TEST_P(TolvaneOutputs, FindingsOfTheChange) {
  const OutputCase& c = GetParam();
  int baseStatus = -1;
  const std::vector<std::string> base = findings(system(), c.mode, baseStatus);
  // Needed because findings common to both reports cancel out below: a warning in the base would
  // otherwise go unnoticed by every row.
  EXPECT_EQ(baseStatus, 0) << "the base system has nothing but notes";
  Image image = system();
  c.change(image);
  int status = -1;
  const std::vector<std::string> got = findings(image, c.mode, status);
  EXPECT_EQ(without(got, base), c.added);
  EXPECT_EQ(without(base, got), c.removed);
  // Looks at all findings in SQUISH.CFG and not at the added ones alone. A warning in NODES.CFG or
  // ROUTE.CFG is filtered out by findings(), so it would make the status 1 with nothing flagged
  // here, and the test would fail.
  const bool flagged = std::any_of(got.begin(), got.end(), [](const std::string& f) {
    return f.find(": error: ") != std::string::npos || f.find(": warning: ") != std::string::npos;
  });
  EXPECT_EQ(status, flagged ? 1 : 0);
}

// The echo area of system(): a stray word makes a link of its own.
const std::string kLinkless = "7: note: " + linklessAreas(1);

// The rest of a domain with a blank is no link: Squish ignores it.
const std::string kIgnoresNet =
    "warning: Squish ignores \"net\" after the path: a link begins with a digit or \".\", a flag "
    "with \"-\"";

// The start shared by the rows in which Squish splits the EchoArea line at other places than
// meant; each row adds what it reads instead. With an empty tag, for example, the path moves up
// into the tag's place and "-$" into the path's.
const std::string kShifted =
    "error: the tag or the path is empty or holds a blank, tab or backspace: Squish reads ";

// Line numbers are those after the change. "NoAddressAtAll" loses the Address line, so the note on
// the linkless area moves from 7 to 6 and the row lists it under both added and removed. In
// "LongOutbound" the 3 bytes of "C:\\" and 70 of "O" make the 73 that exceed the 64-byte buffer.
// "FirstAddressInZone0" gives one warning for the Address and one for each of the four area lines,
// 6 to 9.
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
                    "tag \"FIDOTEST\" and path \"C:\\MSG\\FIDO\", and ignores \"TEST\""}},
        OutputCase{"BackspaceInTag",
                   "-4d",
                   [](Image& i) { i.areas[0].tag = "FIDO\bTEST"; },
                   {"7: " + kShifted +
                    "tag \"FIDO\" and path \"TEST\", and ignores \"C:\\MSG\\FIDOTEST\""}},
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
                   {"8: warning: tag \"fidotest\" is already the area on line 7 with the path "
                    "\"C:\\MSG\\FIDOTEST\": Squish logs this on every run and takes the path "
                    "\"C:\\MSG\\F2\"",
                    "8: warning: tag \"fidotest\" is already the area on line 7: Squish stores it "
                    "as *.MSG rather than a Squish base and takes \"2:201/329.0\" as its primary "
                    "address"}},
        OutputCase{"BadAreaStoredAsHudson",
                   "-4d",
                   [](Image& i) { i.areas[1].storage = 0; },
                   {"9: error: no BadArea: Squish stops"}},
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
             "6: " + kIgnoresNet, "7: " + kIgnoresNet, "8: " + kIgnoresNet, "9: " + kIgnoresNet},
            {"1: note: Squish ignores the \"@domain\" of addresses: it reads "
             "\"2:201/329.0@fidonet\" as 2:201/329.0"}}),
    support::RowName());

// ---- hand-made files, the command line and the statuses ----------------------------

const std::string kRoutes = "Send Crash 2:201/330\n";

// Its folders are relative to the folder Squish runs in, the file's own,
// where the tests make the spool/ above them that the Unix port needs.
const std::string kClean =
    "Address 2:201/329.0\n"
    "Compress compress.cfg\n"
    "Routing route.cfg\n"
    "OutBound spool/out\n"
    "NetArea NETMAIL spool/netmail -f\n"
    "EchoArea FIDOTEST spool/fidotest -$ 2:201/330 331\n"
    "DupeArea DUPES spool/dupes -$\n"
    "BadArea BAD_MAIL spool/bad -f\n";

// The summary has to show no notes either, so the text uses LF line ends, addresses without a
// domain and paths that mean the same to both ports.
TEST(CheckProgram, CleanFileGivesStatus0) {
  support::TempDir dir;
  // Needed for the run with --unix, which reports a missing folder above an area or outbound. The
  // folders within spool/ are not made here, and the report stays empty without them.
  fs::create_directory(dir / "spool");
  support::writeFile(dir / "SQUISH.CFG", kClean);
  support::writeFile(dir / "compress.cfg", kArchivers);
  support::writeFile(dir / "route.cfg", kRoutes);
  // The first round checks for the DOS port, the second for the Unix port. The vectors are spelled
  // out because the loop could not deduce a type from bare braces.
  for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--unix"}}) {
    const Outcome outcome = check(dir.path(), args);
    EXPECT_EQ(outcome.out, summary("SQUISH.CFG", 0, 0, 0));
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

// An empty file gives one error in place of separate ones for the missing Address, BadArea and
// routing, so the summary counts 1. It is a finding and not a failure to read, hence status 1 and
// not 2.
TEST(CheckProgram, EmptyFileLacksWhatSquishNeeds) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", "");
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out,
            "SQUISH.CFG:1: error: SQUISH.CFG is empty: Squish finds no Address, BadArea or "
            "anything else in it and stops\n" +
                summary("SQUISH.CFG", 1, 0, 0));
  EXPECT_EQ(outcome.status, 1);
}

// The findings name the file as given; Compress looks beside it, not in the
// current directory, on DOS in any case and on Unix exactly.
TEST(CheckProgram, FileElsewhereAndCompressBesideIt) {
  support::TempDir dir;
  fs::create_directories(dir / "sq" / "spool");
  std::string text = kClean;
  // 12 is the length of "compress.cfg". The new name differs from the old one in case alone, which
  // lets the same file serve for the DOS and the Unix lookup below.
  text.replace(text.find("compress.cfg"), 12, "Compress.Cfg");
  support::writeFile(dir / "sq" / "ftn.cfg", text);
  support::writeFile(dir / "compress.cfg", kArchivers);  // in the current directory: not used
  support::writeFile(dir / "sq" / "route.cfg", kRoutes);
  const std::string missing =
      "sq/ftn.cfg:2: warning: Squish opens \"Compress.Cfg\" from its current directory at start "
      "and stops when it is missing: there is none beside sq/ftn.cfg\n" +
      summary("sq/ftn.cfg", 0, 1, 0);
  // A compress.cfg does lie in the current directory at this point, in a case DOS would accept.
  // The warning shows that it was not looked at.
  EXPECT_EQ(check(dir.path(), {"sq/ftn.cfg"}).out, missing);

  // "COMPRESS.CFG" matches the written "Compress.Cfg" when case is ignored, so the DOS run is
  // clean, while the run with --unix gives the same report as before the file was there.
  support::writeFile(dir / "sq" / "COMPRESS.CFG", kArchivers);
  Outcome outcome = check(dir.path(), {"sq/ftn.cfg"});
  EXPECT_EQ(outcome.out, summary("sq/ftn.cfg", 0, 0, 0));
  EXPECT_EQ(outcome.status, 0);
  outcome = check(dir.path(), {"--unix", "sq/ftn.cfg"});
  EXPECT_EQ(outcome.out, missing);
  EXPECT_EQ(outcome.status, 1);
}

// An Include is looked up beside the checked file, one folder at a time, in
// any case for DOS and exactly for the Unix port; findings in it carry its
// own name, the summary the checked file's.
TEST(CheckProgram, IncludedFilesAreFoundByPartsAndNamed) {
  support::TempDir dir;
  fs::create_directories(dir / "sq" / "Nodes");
  fs::create_directories(dir / "sq" / "spool");
  std::string text = kClean;
  text.replace(text.find("Routing route.cfg\n"), 18, "Include nodes\\AREAS.CFG\n");
  support::writeFile(dir / "sq" / "ftn.cfg", text);
  support::writeFile(dir / "sq" / "compress.cfg", kArchivers);
  support::writeFile(dir / "sq" / "route.cfg", kRoutes);
  support::writeFile(dir / "sq" / "Nodes" / "areas.cfg",
                     "Routing route.cfg\nEchoArea fidotest spool/fidotest -$ 2:201/330 "
                     "2:201/329.0\nPassword 2:201/330 SECRETPASS\nSecure\n");
  Outcome outcome = check(dir.path(), {"sq/ftn.cfg"});
  EXPECT_EQ(outcome.out,
            "sq/ftn.cfg:6: warning: link 2:201/330.0 of \"FIDOTEST\" is already on line 2 of "
            "sq/Nodes/areas.cfg: Squish logs it and keeps both\n"
            "sq/Nodes/areas.cfg:2: warning: link \"2:201/329.0\" is this system's own address "
            "2:201/329.0: Squish would send the area's mail to itself\n"
            "sq/Nodes/areas.cfg:3: error: password of 10 characters overruns Squish's 9-byte "
            "password buffer and crashes it\n" +
                summary("sq/ftn.cfg", 1, 2, 0));
  // The password finding may state the length, 10 characters for a 9-byte buffer, but must not
  // quote the password itself.
  EXPECT_EQ(outcome.out.find("SECRETPASS"), std::string::npos);
  EXPECT_EQ(outcome.status, 1);

  // The included file is not found now, so nothing in it is reported. Its Routing statement is not
  // read either, yet the missing file is the one finding expected: no second warning says that
  // there is no routing.
  outcome = check(dir.path(), {"--unix", "sq/ftn.cfg"});
  EXPECT_EQ(outcome.out,
            "sq/ftn.cfg:3: warning: Squish opens \"nodes\\AREAS.CFG\" from its current directory "
            "at start and stops when it is missing: there is none beside sq/ftn.cfg\n" +
                summary("sq/ftn.cfg", 0, 1, 0));

  // A file that includes the checked one, named as Squish finds it: from
  // its current directory, the checked file's folder.
  support::writeFile(dir / "sq" / "Nodes" / "areas.cfg", "Routing route.cfg\nInclude FTN.CFG\n");
  // FTN.CFG is recognised as the checked ftn.cfg because the DOS lookup ignores case. The loop is
  // reported once, on the Include that closes it, and the checker goes on to a normal summary with
  // status 1.
  outcome = check(dir.path(), {"sq/ftn.cfg"});
  EXPECT_EQ(outcome.out,
            "sq/Nodes/areas.cfg:2: error: sq/ftn.cfg is already being read here: Squish reads it "
            "from within itself again and again until it crashes\n" +
                summary("sq/ftn.cfg", 1, 0, 0));
}

// The file is one byte longer than 2 MiB, 2097153 bytes of ";". It is refused before any report:
// standard output stays empty, the reason goes to standard error and the status is 2, not the 1 of
// a file with findings.
TEST(CheckProgram, FileOver2MiBIsRefused) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", std::string((2u << 20) + 1, ';'));
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, cannotRead("SQUISH.CFG", "more than the 2 MiB that tolvane-check reads"));
  EXPECT_EQ(outcome.status, 2);
}

using support::CommandCase;

// Each row brings its arguments, the expected output and error text and the status.
class CommandLine : public testing::TestWithParam<CommandCase> {};

// No SQUISH.CFG is written here, and "NoSquishCfg" relies on that. "-odd.cfg" holds the clean text
// but its spool folder is not made, which does no harm because its row checks without --unix,
// where folders are not looked up.
TEST_P(CommandLine, OutputAndStatus) {
  support::TempDir dir;
  fs::create_directory(dir / "folder");
  support::writeFile(dir / "-odd.cfg", kClean);
  support::writeFile(dir / "compress.cfg", kArchivers);
  support::writeFile(dir / "route.cfg", kRoutes);
  support::Invocation invocation;
  invocation.program = support::checkProgram();
  // Just the program's name: the arguments of the row are left for expectCommandLine to handle,
  // which gets the row along with this invocation.
  invocation.argv = {"tolvane-check"};
  invocation.cwd = dir.path();
  support::expectCommandLine(GetParam(), invocation);
}

// In "SecondFileRefusedBeforeHelp" the second file is an error although --help follows, so the
// order of the arguments decides. "FileAfterDoubleDash" needs the "--" since a name that begins
// with a dash would otherwise be read as an option. The rows with status 2 expect nothing on
// standard output.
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
