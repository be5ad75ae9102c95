// tolvane-nodes --unix: the set turned for the Unix port of Squish in the
// run that writes NODES.CFG, what a FROM=TO maps, and the reading of the
// files SQUISH.CFG includes (Secure, LogFile, DefaultPacker), end to end on
// images laid out by the fixture builder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "rows.h"
#include "sandbox.h"
#include "squish/unix_paths.h"

namespace {

using fixture::Image;
using fixture::Node;
using support::Sandbox;

// ---- What one FROM=TO maps ----

struct MapCase : support::Row {
  std::vector<std::string> given;  // each --unix
  std::string path;
  std::string mapped;
  bool uncovered = false;
};

class Mapped : public testing::TestWithParam<MapCase> {};

TEST_P(Mapped, ByTheLongestFrom) {
  const MapCase& c = GetParam();
  std::vector<tolvane::PathMap> maps;
  for (const std::string& word : c.given) {
    std::string why;
    const std::optional<tolvane::PathMap> map = tolvane::readPathMap(word, why);
    ASSERT_TRUE(map) << word << ": " << why;
    maps.push_back(*map);
  }
  tolvane::UnixPaths paths(maps);
  EXPECT_EQ(paths.map(c.path), c.mapped);
  EXPECT_EQ(paths.uncovered(),
            c.uncovered ? std::vector<std::string>{c.path} : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    UnixPaths, Mapped,
    testing::Values(
        MapCase{{"Drive"}, {"C:\\=/srv/fido"}, "C:\\FD\\IN", "/srv/fido/FD/IN"},
        MapCase{{"AnyCase"}, {"C:\\FD\\=/srv/fido/"}, "c:\\fd\\In", "/srv/fido/In"},
        MapCase{{"LongestWins"},
                {"C:\\=/srv/c", "C:\\FD=/var/spool/ftn", "C:\\F=/nowhere"},
                "C:\\FD\\OUT",
                "/var/spool/ftn/OUT"},
        // The final backslash FROM is given: C:\FD is no prefix of C:\FDOLD.
        MapCase{{"FromEndsAtAFolder"}, {"C:\\FD=/srv/fd"}, "C:\\FDOLD\\IN", "/FDOLD/IN", true},
        MapCase{{"FolderItself"}, {"C:\\FD\\=/srv/fd"}, "C:\\FD\\", "/srv/fd/"},
        MapCase{{"RestKeepsItsBytes"},
                {"C:\\=/srv/fido"},
                "C:\\Msg\\\xE4rm\xF6l\\",
                "/srv/fido/Msg/\xE4rm\xF6l/"},
        MapCase{
            {"UncoveredLosesItsDrive"}, {"C:\\=/srv/fido"}, "D:\\MSG\\THREE", "/MSG/THREE", true},
        MapCase{{"UnixPathIsKept"}, {"C:\\=/srv/fido"}, "/srv/fido/MSG", "/srv/fido/MSG"},
        MapCase{{"WordThatIsNoPath"}, {"C:\\=/srv/fido"}, "compress.cfg", "compress.cfg"}),
    support::RowName());

// ---- The whole set, turned ----

const std::string kVersionText(tolvane::kVersion);

// Two nodes on the base system, with folders on two drives, an area whose
// path ends at a backslash and one under no FROM.
Image unixSystem() {
  Image image = support::baseImage();
  image.netFilePath = "C:\\FD\\IN\\";
  image.outboundPath = "C:\\FD\\OUT\\";
  image.areas.push_back({.tag = "TWO", .path = "c:\\msg\\two\\", .orderText = "", .conference = 1});
  image.areas.push_back(
      {.tag = "THREE", .path = "D:\\MSG\\THREE", .orderText = "", .conference = 2});
  image.nodes = 0;
  image.nodeRecords = {Node{2, 240, 5, 0, 0xF008, "SECRET", {0, 1, 2}, {}},
                       Node{2, 240, 6, 0, 0xF000, "", {0}, {}}};
  return image;
}

const std::vector<std::string> kUnix = {"--unix", "C:\\=/srv/fido", "--unix",
                                        "C:\\FD\\=/var/spool/ftn/"};

struct Files {
  support::Outcome outcome;
  std::optional<std::string> squish, nodes, route;
};

std::optional<std::string> contents(const std::filesystem::path& path) {
  return std::filesystem::exists(path) ? std::optional(support::readFile(path)) : std::nullopt;
}

Files runNodes(const Sandbox& box, std::vector<std::string> args) {
  std::vector<std::string> argv = {"tolvane-nodes"};
  argv.insert(argv.end(), args.begin(), args.end());
  support::Invocation invocation = box.invocation(argv);
  invocation.program = support::nodesProgram();
  Files files{support::runTolvane(invocation), {}, {}, {}};
  files.squish = contents(box.workDir() / "SQUISH.CFG");
  files.nodes = contents(box.workDir() / "NODES.CFG");
  files.route = contents(box.workDir() / "ROUTE.CFG");
  return files;
}

const std::string kTurnedSquish =
    "Address 2:240/1.0\n"
    "Compress compress.cfg\n"
    "NetFile /var/spool/ftn/IN/\n"
    "Origin \n"
    "OutBound /var/spool/ftn/OUT/\n"
    "NetArea FastEcho_Netmail_Directory /var/spool/ftn/NETMAIL -f -p2:240/1.0\n"
    "EchoArea ONE /srv/fido/MSG/ONE -$ -p2:240/1.0\n"
    "EchoArea TWO /srv/fido/msg/two/ -$ -p2:240/1.0\n"
    "EchoArea THREE /MSG/THREE -$ -p2:240/1.0\n"
    "Include NODES.CFG\n";

// The files' heads name the FASTECHO.CFG read, here $FE's.
std::string fromLine(const Sandbox& box) {
  return "; from " + box.feDir().string() + "/FASTECHO.CFG, tolvane-nodes " + kVersionText + "\n";
}

std::string turnedNodes(const Sandbox& box) {
  return "; NODES.CFG written by tolvane-nodes\n" + fromLine(box) +
         "Routing ROUTE.CFG\n"
         "; Squish logs nothing without a LogFile, and stops when it cannot open its log:\n"
         "; the folder it runs in is the one that surely exists. Its log names the\n"
         "; password it expected of a packet it set aside: keep it as private as this file.\n"
         "LogFile SQUISH.LOG\n"
         "; Squish checks packet passwords only in secure mode: a packet with a wrong\n"
         "; password is set aside (.bad), and echomail from a node that is not a link of\n"
         "; its area goes to the bad area.\n"
         "Secure\n"
         "Password 2:240/5.0 SECRET\n"
         "EchoArea ONE /srv/fido/MSG/ONE -$ 2:240/5.0 2:240/6.0\n"
         // The path Squish holds of SQUISH.CFG's line, without its final slash.
         "EchoArea TWO /srv/fido/msg/two -$ 2:240/5.0\n"
         "EchoArea THREE /MSG/THREE -$ 2:240/5.0\n";
}

std::string turnedRoute(const Sandbox& box) {
  return "; ROUTE.CFG written by tolvane-nodes\n" + fromLine(box) +
         "Send Crash NoArc 2:240/5.0\n"
         "Send Normal NoArc 2:240/6.0\n";
}

const std::string kTurnedOut =
    "NODES.CFG: 2 nodes, 4 links in 3 areas, 1 password\n"
    "ROUTE.CFG: 2 nodes on 2 Send lines\n"
    "SQUISH.CFG: Include NODES.CFG appended\n"
    "create these folders, which Squish does not make itself:\n"
    "mkdir -p '/var/spool/ftn/IN' '/var/spool/ftn' '/srv/fido/MSG' '/srv/fido/msg' '/MSG'\n";

const std::string kUncoveredWarning =
    "tolvane-nodes: warning: the DOS path D:\\MSG\\THREE begins with no --unix FROM: it is "
    "written as the Unix port turns it, /MSG/THREE\n";

// tolvane then tolvane-nodes --unix, and both again: every file is turned,
// and a second run of either changes no byte.
TEST(NodesUnix, TolvaneThenNodesTurnTheSetAndRunsAgainChangeNothing) {
  Sandbox box;
  box.input(unixSystem());
  ASSERT_EQ(box.run({"tolvane", "-4d"}).status, 0);
  std::vector<std::string> args = kUnix;
  const Files first = runNodes(box, args);
  EXPECT_EQ(first.outcome.status, 0);
  EXPECT_EQ(first.squish, kTurnedSquish);
  EXPECT_EQ(first.nodes, turnedNodes(box));
  EXPECT_EQ(first.route, turnedRoute(box));
  EXPECT_EQ(first.outcome.out, kTurnedOut);
  EXPECT_EQ(first.outcome.err, kUncoveredWarning);

  const Files second = runNodes(box, args);
  EXPECT_EQ(second.outcome.status, 0);
  EXPECT_EQ(second.squish, first.squish);
  EXPECT_EQ(second.nodes, first.nodes);
  EXPECT_EQ(second.route, first.route);
  // NODES.CFG is written from FASTECHO.CFG's paths again.
  EXPECT_EQ(second.outcome.err, kUncoveredWarning);

  ASSERT_EQ(box.run({"tolvane", "-4d"}).status, 0);
  const Files again = runNodes(box, args);
  EXPECT_EQ(again.squish, first.squish);
  EXPECT_EQ(again.nodes, first.nodes);
  EXPECT_EQ(again.route, first.route);
}

// A passthrough area without a path gets one beside the outbound: under no
// FROM, that path is the one the warning names, not the folder it lies in,
// which no file holds.
TEST(NodesUnix, UncoveredWarningsNameThePathsWritten) {
  Sandbox box;
  Image image = unixSystem();
  image.outboundPath = "D:\\FD\\OUT";
  image.areas.push_back({.tag = "PT", .storage = 7, .path = "", .orderText = "", .conference = 3});
  image.nodeRecords[0].areas.push_back(3);
  box.input(image);
  ASSERT_EQ(box.run({"tolvane", "-4d"}).status, 0);
  const Files run = runNodes(box, kUnix);
  EXPECT_EQ(run.outcome.status, 0);
  ASSERT_TRUE(run.nodes);
  EXPECT_NE(run.nodes->find("EchoArea PT /FD/PASSTHRU/PT0003 -0 "), std::string::npos);
  const std::string about = "warning: the DOS path ";
  EXPECT_NE(run.outcome.err.find(about + "D:\\FD\\PASSTHRU\\PT0003 begins"), std::string::npos)
      << run.outcome.err;
  EXPECT_EQ(run.outcome.err.find(about + "D:\\FD\\PASSTHRU begins"), std::string::npos)
      << run.outcome.err;
}

// Without --unix the same system keeps CR LF and DOS paths.
TEST(NodesUnix, WithoutUnixTheDosFlowKeepsItsLineEndsAndPaths) {
  Sandbox box;
  box.input(unixSystem());
  ASSERT_EQ(box.run({"tolvane", "-4d"}).status, 0);
  const std::string before = *contents(box.workDir() / "SQUISH.CFG");
  const Files run = runNodes(box, {});
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.squish, before + "Include NODES.CFG\r\n");
  EXPECT_NE(run.nodes->find("EchoArea TWO c:\\msg\\two -$ 2:240/5.0\r\n"), std::string::npos);
  EXPECT_EQ(run.outcome.err, "");
}

// SQUISH.CFG is cut at its first Ctrl-Z, and the lines after it are said to
// be dropped; its CR LF become LF.
TEST(NodesUnix, SquishCfgIsCutAtItsFirstCtrlZ) {
  Sandbox box;
  box.input(unixSystem());
  support::writeFile(box.workDir() / "SQUISH.CFG",
                     std::string("Secure\r\nLogFile C:\\FD\\SQUISH.LOG\r\n\x1A"
                                 "Include NODES.CFG\r\n"));
  const Files run = runNodes(box, kUnix);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.squish, "Secure\nLogFile /var/spool/ftn/SQUISH.LOG\nInclude NODES.CFG\n");
  EXPECT_EQ(run.outcome.err,
            "tolvane-nodes: warning: SQUISH.CFG has lines after its first Ctrl-Z, which DOS "
            "Squish never read: the turned SQUISH.CFG ends at the Ctrl-Z\n" +
                kUncoveredWarning);
  // Its LogFile stands: NODES.CFG names none, and Secure is on already.
  EXPECT_EQ(run.nodes->find("LogFile"), std::string::npos);
  EXPECT_EQ(run.nodes->find("Secure"), std::string::npos);
}

// ---- What the files SQUISH.CFG includes say ----

struct IncludedCase : support::Row {
  std::string squish;
  std::vector<std::pair<std::string, std::string>> files;  // beside it
  bool secureLine = false;
  bool logLine = false;
  std::string err;
};

class Included : public testing::TestWithParam<IncludedCase> {};

TEST_P(Included, CountAsSquishReadsThem) {
  const IncludedCase& c = GetParam();
  Sandbox box;
  Image image = support::baseImage();
  image.flags = 0x10;  // FrontDoor: bare packets warn under ArcmailAttach
  image.nodes = 0;
  image.nodeRecords = {Node{2, 240, 5, 0, 0xF000, "SECRET", {0}, {}}};
  box.input(image);
  support::writeFile(box.workDir() / "SQUISH.CFG", c.squish);
  for (const auto& [name, text] : c.files) {
    support::writeFile(box.workDir() / name, text);
  }
  const Files run = runNodes(box, {});
  EXPECT_EQ(run.outcome.status, 0);
  ASSERT_TRUE(run.nodes);
  EXPECT_EQ(run.nodes->find("\r\nSecure\r\n") != std::string::npos, c.secureLine);
  EXPECT_EQ(run.nodes->find("\r\nLogFile SQUISH.LOG\r\n") != std::string::npos, c.logLine);
  EXPECT_EQ(run.outcome.err, c.err);
}

const std::string kBare =
    "tolvane-nodes: warning: node 2:240/5.0 is sent bare packets, which Squish does not send "
    "with ArcmailAttach: no NoArc, ";

INSTANTIATE_TEST_SUITE_P(
    NodesProgram, Included,
    testing::Values(
        IncludedCase{{"SecureAndLogFileInAnInclude"},
                     "Include AREAS.CFG\r\nCompress compress.cfg\r\n",
                     {{"AREAS.CFG", "Secure\r\nLogFile C:\\FD\\SQUISH.LOG\r\n"},
                      {"compress.cfg", "Archiver ARJ\r\nArchiver ZIP\r\n"}},
                     false,
                     false,
                     kBare + "Squish's default packer, ARJ (the first Archiver of "
                             "compress.cfg)\n"},
        // Only the last DefaultPacker counts, read after Compress.
        IncludedCase{{"LastDefaultPackerNamesIt"},
                     "Compress compress.cfg\r\nDefaultPacker ARJ\r\nInclude MORE.CFG\r\n",
                     {{"compress.cfg", "Archiver ARJ\r\nArchiver ZIP\r\n"},
                      {"MORE.CFG", "DefaultPacker ZIP\r\n"}},
                     true,
                     true,
                     kBare + "Squish's default packer, ZIP (the DefaultPacker of SQUISH.CFG)\n"},
        IncludedCase{{"NoArchiverInCompressCfg"},
                     "Compress compress.cfg\r\n",
                     {{"compress.cfg", "; none yet\r\n"}},
                     true,
                     true,
                     kBare + "Squish's default packer, of which none was found (no "
                             "DefaultPacker, and no Archiver in compress.cfg)\n"},
        // An Include that cannot be read may hold a Secure: NODES.CFG gets
        // its own, and the sysop hears of it.
        IncludedCase{{"MissingIncludeIsAWarning"},
                     "Include AREAS.CFG\r\n",
                     {},
                     true,
                     true,
                     kBare + "Squish's default packer, of which none was found (no "
                             "DefaultPacker, no Compress)\n"
                             "tolvane-nodes: warning: SQUISH.CFG:1: Include AREAS.CFG is not read "
                             "(there is no such file), so a Secure in it is not counted\n"}),
    support::RowName());

}  // namespace
