// tolvane-nodes end to end: the bytes of ROUTE.CFG, NODES.CFG and SQUISH.CFG,
// both streams and the status, run on images laid out by the fixture builder
// in a folder of their own.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "base/version.h"
#include "command_cases.h"
#include "rows.h"
#include "sandbox.h"

namespace {

using fixture::Image;
using fixture::Node;
using support::Sandbox;

// A std::string rather than the constant itself, so that the expected texts below can join it to
// literals with +. They follow the version of the program under test and need no edit when it
// changes.
const std::string kVersionText(tolvane::kVersion);

// Ends every line with `end`, the last one too, so that two results can be joined with + and still
// be whole lines: lines({"a", "b"}) gives "a\r\nb\r\n". A row whose SQUISH.CFG has bare LF passes
// "\n".
std::string lines(std::initializer_list<std::string> each, const std::string& end = "\r\n") {
  std::string out;
  for (const auto& line : each) {
    out += line + end;
  }
  return out;
}

// What NODES.CFG gets when SQUISH.CFG does not say Secure itself: three comment lines and the
// keyword. A change to a single word here must match the program's text, since the rows compare
// whole files.
const std::initializer_list<std::string> kSecure = {
    "; Squish checks packet passwords only in secure mode: a packet with a wrong",
    "; password is set aside (.bad), and echomail from a node that is not a link of",
    "; its area goes to the bad area.", "Secure"};

// The two comment lines that open a routing file. A ROUTE.CFG that holds them is taken for the
// program's own: ExistingFileModes lays down one of just this head and expects no warning that it
// is kept, while the hand-made one without it is kept.
std::string routeHead(const std::string& end = "\r\n") {
  return lines({"; ROUTE.CFG written by tolvane-nodes",
                "; from FASTECHO.CFG, tolvane-nodes " + kVersionText},
               end);
}

// LogFile has a bare name, so the log opens in whatever folder Squish runs in. nodesHead puts
// these lines after Routing and before Secure.
const std::initializer_list<std::string> kLogFile = {
    "; Squish logs nothing without a LogFile, and stops when it cannot open its log:",
    "; the folder it runs in is the one that surely exists. Its log names the",
    "; password it expected of a packet it set aside: keep it as private as this file.",
    "LogFile SQUISH.LOG"};

// The head of NODES.CFG: Routing, the LogFile that a SQUISH.CFG without one
// gets, and Secure.
std::string nodesHead(bool secure = true, const std::string& end = "\r\n", bool log = true) {
  // The order of the parts matters, as the rows compare NODES.CFG byte by byte: the two comment
  // lines, Routing, the LogFile block, then Secure.
  std::string text =
      lines({"; NODES.CFG written by tolvane-nodes",
             "; from FASTECHO.CFG, tolvane-nodes " + kVersionText, "Routing ROUTE.CFG"},
            end);
  if (log) {
    text += lines(kLogFile, end);
  }
  // `secure` is false for a SQUISH.CFG that already says Secure, and also where other lines come
  // before it: the ArcmailAttach row expects CheckZones between LogFile and Secure, so it takes
  // the head without Secure and adds kSecure itself.
  return secure ? text + lines(kSecure, end) : text;
}

// The folders of the base system that Squish does not make: the netmail
// area's parent and the echo areas'; without the base SQUISH.CFG only the
// echo areas' of NODES.CFG.
const std::string kBaseFolders =
    "create these folders, which Squish does not make itself:\nC:\\FD\nC:\\MSG\n";
const std::string kMsgFolder =
    "create these folders, which Squish does not make itself:\nC:\\MSG\n";

// The base SQUISH.CFG names a compress.cfg that the sandbox does not hold.
const std::string kBareUnderAttach =
    " is sent bare packets, which Squish does not send with ArcmailAttach: no NoArc, Squish's "
    "default packer, of which none was found (no DefaultPacker, and compress.cfg cannot be "
    "read)\n";

// The base system with two nodes linked to its area ONE (conference 0), sent
// bare packets (packer 15), so that the empty packer table names none.
Image twoNodes() {
  // The common start of nearly all tests here; a row that needs something else changes its own
  // copy, so a change here shifts the expected texts of them all.
  Image image = support::baseImage();
  image.nodes = 0;
  // 0xF008 is packer 15 in the top four bits and Crash in bit 0x0008, so this node gives "Send
  // Crash NoArc"; the second, 0xF000, has no Crash bit and gives "Send Normal NoArc". Only the
  // first has a password, so just one Password line is expected.
  image.nodeRecords = {Node{2, 240, 5, 0, 0xF008, "SECRET", {0}, {}},
                       Node{2, 240, 6, 0, 0xF000, "", {0}, {}}};
  return image;
}

// The SQUISH.CFG most rows start from. Its last line is already ended, so the appended line
// follows at once and the rows expect kSquish + "Include NODES.CFG\r\n". It has neither Secure nor
// LogFile, which is why NODES.CFG then carries both.
const std::string kSquish = support::baseSquish(support::kBaseFourD);

// What one run left behind: its streams and status, and each file as it stood afterwards. A file
// that is absent, is a folder or cannot be read is nullopt, which is not the same as an empty
// file.
struct Ran {
  support::Outcome outcome;
  std::optional<std::string> route, routeNew, nodes, squish;
};

// The bytes of a file the run left, or nothing when there is no file of
// that name (or one this user cannot read).
std::optional<std::string> contents(const std::filesystem::path& path) {
  // The type is asked first because opening a folder for reading can succeed on POSIX; a missing
  // file fails this test as well. The stream is opened only to learn whether this user may read
  // the file, so that readFile is not called on one it cannot.
  if (!std::filesystem::is_regular_file(path) || !std::ifstream(path, std::ios::binary)) {
    return std::nullopt;
  }
  return support::readFile(path);
}

// Writes the image as FASTECHO.CFG, runs tolvane-nodes on it and collects the files. The box
// belongs to the caller: what a test put there beforehand is what the run finds, and a second call
// with the same box sees the output of the first.
Ran runNodes(const Sandbox& box, const Image& image) {
  support::writeFile(box.workDir() / "FASTECHO.CFG", image.bytes());
  support::Invocation invocation = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
  // The program to start is set apart from argv, so putting tolvane-nodes in argv[0] is not
  // enough; every test that builds an invocation of its own does this too.
  invocation.program = support::nodesProgram();
  // The run comes first in the initialiser and the four files are filled in below, once it has
  // ended. Reading them any earlier would show the state before the run.
  Ran run{support::runTolvane(invocation), {}, {}, {}, {}};
  run.route = contents(box.workDir() / "ROUTE.CFG");
  run.routeNew = contents(box.workDir() / "ROUTE.NEW");
  run.nodes = contents(box.workDir() / "NODES.CFG");
  run.squish = contents(box.workDir() / "SQUISH.CFG");
  return run;
}

// One run and everything it must leave. The image is a function, so it is built when the test runs
// and afresh for each of the two runs; a row can pass twoNodes itself or a lambda that alters its
// result.
struct NodesCase : support::Row {
  std::function<Image()> image;
  std::optional<std::string> squish;  // SQUISH.CFG before the run
  std::string route;                  // ROUTE.CFG after it
  std::string nodes;                  // NODES.CFG after it
  // SQUISH.CFG after the run; nullopt means there must be none, since the program only names a
  // missing one on standard output and does not make it.
  std::optional<std::string> squishAfter;
  std::string out;
  std::string err;
};

// Rows that end with status 0. Some of them expect warnings in `err`: a warning does not change
// the status.
class Written : public testing::TestWithParam<NodesCase> {};

TEST_P(Written, GivesTheseBytes) {
  const NodesCase& c = GetParam();
  Sandbox box;
  // Without a value no file is written at all, which is the case of a missing SQUISH.CFG and not
  // of an empty one.
  if (c.squish) {
    support::writeFile(box.workDir() / "SQUISH.CFG", *c.squish);
  }
  const Ran run = runNodes(box, c.image());
  EXPECT_EQ(run.outcome.err, c.err);
  EXPECT_EQ(run.outcome.out, c.out);
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.route.value_or("<none>"), c.route);
  EXPECT_EQ(run.nodes.value_or("<none>"), c.nodes);
  // Compared as optionals, so a row that expects no SQUISH.CFG fails if the run makes one, even an
  // empty one.
  EXPECT_EQ(run.squish, c.squishAfter);

  // A second run over the same input gives the same bytes in all three.
  const Ran again = runNodes(box, c.image());
  // This run finds the first one's files: ROUTE.CFG and NODES.CFG must come out the same, and
  // SQUISH.CFG must not get a second Include. The streams are not compared, because where the
  // first run said "Include NODES.CFG appended" the line is now already there.
  EXPECT_EQ(again.outcome.status, 0);
  EXPECT_EQ(again.route, run.route);
  EXPECT_EQ(again.nodes, run.nodes);
  EXPECT_EQ(again.squish, run.squish);
}

// Both nodes are linked to ONE, hence 2 links in 1 area. One is Crash and the other Normal, and a
// Send line has one flavour, hence 2 Send lines.
const std::string kTwoNodesSummary =
    "NODES.CFG: 2 nodes, 2 links in 1 area, 1 password\n"
    "ROUTE.CFG: 2 nodes on 2 Send lines\n";

// Nodes 2:240/1 to 2:240/65, all linked to area ONE. An EchoArea line takes 64 links, so 65 is the
// smallest number that needs a second line, which then holds a single address.
Image manyLinks() {
  Image image = support::baseImage();
  image.nodes = 0;
  for (std::uint16_t n = 1; n <= 65; ++n) {
    image.nodeRecords.push_back(Node{2, 240, n, 0, 0xF000, "", {0}, {}});
  }
  return image;
}

// The addresses from `from` to `to`, both included, each with a blank before it so that the text
// can follow "-$" directly: addresses(65, 65) is " 2:240/65.0". `to` must stay below 65535, as the
// 16-bit counter would wrap to 0 there and the loop would not end.
std::string addresses(std::uint16_t from, std::uint16_t to) {
  std::string text;
  for (std::uint16_t n = from; n <= to; ++n) {
    text += " 2:240/" + std::to_string(n) + ".0";
  }
  return text;
}

std::string sendLines() {
  // 255 bytes a line at most: "Send Normal NoArc" and about ten addresses.
  std::string text;
  std::string line = "Send Normal NoArc";
  for (std::uint16_t n = 1; n <= 65; ++n) {
    const std::string address = " 2:240/" + std::to_string(n) + ".0";
    // The 2 is for CR and LF. The head is 17 bytes, an address 10 up to node 9 and 11 from node 10
    // on: the first line takes nodes 1 to 22 (17 + 90 + 143 = 250, 252 with its end), and another
    // 11 would pass 255. The next two lines take 23 to 43 and 44 to 64, the fourth node 65, hence
    // "65 nodes on 4 Send lines".
    if (line.size() + address.size() + 2 > 255) {
      text += line + "\r\n";
      line = "Send Normal NoArc";
    }
    // Added after the check, so the address that did not fit opens the new line and none is lost.
    line += address;
  }
  // The line still open when the loop ends has not been added yet. It holds at least one address,
  // since each new line gets one at once.
  return text + line + "\r\n";
}

// Each row takes the base system and changes one thing. The summary on standard output has a fixed
// order: NODES.CFG, ROUTE.CFG, what was left out, SQUISH.CFG, then the folders to create. Warnings
// go to standard error.
INSTANTIATE_TEST_SUITE_P(
    NodesProgram, Written,
    testing::Values(
        NodesCase{
            {"TwoNodesWithSquishCfg"},
            twoNodes,
            kSquish,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}),
            kSquish + "Include NODES.CFG\r\n",
            kTwoNodesSummary + "SQUISH.CFG: Include NODES.CFG appended\n" + kBaseFolders,
            ""},
        NodesCase{
            {"MissingSquishCfgIsNamedOnStdout"},
            twoNodes,
            std::nullopt,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}),
            std::nullopt,
            kTwoNodesSummary +
                "SQUISH.CFG: not found; it must include NODES.CFG (a line \"Include "
                "NODES.CFG\")\n" +
                kMsgFolder,
            ""},
        NodesCase{
            {"LfSquishCfgGivesLfFilesAndItsLastLineEnded"},
            twoNodes,
            std::string("Secure\nAddress 2:240/1.0"),
            routeHead("\n") +
                lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}, "\n"),
            nodesHead(false, "\n") + lines({"Password 2:240/5.0 SECRET",
                                            "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"},
                                           "\n"),
            std::string("Secure\nAddress 2:240/1.0\nInclude NODES.CFG\n"),
            kTwoNodesSummary + "SQUISH.CFG: Include NODES.CFG appended\n" + kMsgFolder,
            ""},
        NodesCase{
            {"IncludeAppendKeepsEveryOtherByte"},
            twoNodes,
            std::string("Secure\r\n\0\x1A\xFF\tlone\rCR ;\r\n\r\nInclude NODES.CFG.OLD", 46),
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead(false) + lines({"Password 2:240/5.0 SECRET",
                                      "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}),
            // The line goes before the Ctrl-Z, where DOS Squish stops reading.
            std::string("Secure\r\n\0\r\nInclude NODES.CFG\r\n\x1A\xFF\tlone\rCR ;\r\n\r\n"
                        "Include NODES.CFG.OLD",
                        67),
            kTwoNodesSummary + "SQUISH.CFG: Include NODES.CFG appended\n" + kMsgFolder,
            ""},
        NodesCase{
            {"IncludePresentInAnyCaseLeavesSquishCfg"},
            twoNodes,
            std::string("include nodes.cfg ; ours\r\n"),
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}),
            std::string("include nodes.cfg ; ours\r\n"),
            kTwoNodesSummary + "SQUISH.CFG: already includes NODES.CFG\n" + kMsgFolder,
            support::windowsHost()
                ? ""
                : "tolvane-nodes: warning: SQUISH.CFG includes NODES.CFG under another "
                  "case, which the Unix port of Squish does not open: name it NODES.CFG\n"},
        NodesCase{
            {"DuplicateNodesAreOneWithTheLinksOfBoth"},
            [] {
              Image image = twoNodes();
              // The path ends with a backslash, which the expected line drops: Squish is given
              // C:\MSG\TWO. Nodes refer to the area by its conference number, 1.
              image.areas.push_back(
                  {.tag = "TWO", .path = "C:\\MSG\\TWO\\", .orderText = "", .conference = 1});
              // Record 3 has the address of record 1 but another password, other flags and a link
              // to TWO. The merged node keeps SECRET, Crash and bare packets from the first and
              // gains the link, so TWO appears with 2:240/5.0 and the count is 3 links in 2 areas.
              image.nodeRecords.push_back(Node{2, 240, 5, 0, 0x0080, "OTHER", {1}, {}});
              // Record 4 has zone 0 and so is no node, yet it is linked to TWO. The link is
              // dropped with a warning, and together with the merged record it makes the "2 node
              // records" left out.
              image.nodeRecords.push_back(Node{0, 0, 0, 0, 0, "", {1}, {}});
              return image;
            },
            kSquish,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0",
                                 "EchoArea TWO C:\\MSG\\TWO -$ 2:240/5.0"}),
            kSquish + "Include NODES.CFG\r\n",
            "NODES.CFG: 2 nodes, 3 links in 2 areas, 1 password\n"
            "ROUTE.CFG: 2 nodes on 2 Send lines\n"
            "left out: 2 node records (no node, or merged)\n"
            "SQUISH.CFG: Include NODES.CFG appended\n" +
                kBaseFolders,
            "tolvane-nodes: warning: node record 3 (2:240/5.0) has the address of node "
            "record 1: one node, the links of both, the password, flags and arcdest of "
            "the first\n"
            "tolvane-nodes: warning: node record 4 (0:0/0.0) has links but is no node "
            "(its zone is 0): left out\n"},
        NodesCase{
            // SQUISH.CFG lists TWO first, by its order text; Squish joins the
            // links to each tag wherever they come.
            {"EchoAreaLinesTakeTheOrderOfFastechoCfg"},
            [] {
              Image image = twoNodes();
              // By order text TWO (AAA) would come before ONE (ZZZ). The expected EchoArea lines
              // have ONE first, as the areas stand in the image.
              image.areas[0].orderText = "ZZZ";
              image.areas.push_back(
                  {.tag = "TWO", .path = "C:\\MSG\\TWO", .orderText = "AAA", .conference = 1});
              // The second node is in both areas and the first only in ONE, so the two lines
              // differ in their links and a swap of areas would show: 3 links in 2 areas.
              image.nodeRecords[1].areas = {0, 1};
              return image;
            },
            kSquish,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0",
                                 "EchoArea TWO C:\\MSG\\TWO -$ 2:240/6.0"}),
            kSquish + "Include NODES.CFG\r\n",
            "NODES.CFG: 2 nodes, 3 links in 2 areas, 1 password\n"
            "ROUTE.CFG: 2 nodes on 2 Send lines\n"
            "SQUISH.CFG: Include NODES.CFG appended\n" +
                kBaseFolders,
            ""},
        NodesCase{
            {"PasswordThatCannotBeWrittenIsLeftOutUnquoted"},
            [] {
              Image image = twoNodes();
              // The blank would split the Password line. Only that line goes: the node keeps its
              // Send line and its link. The expected warning names the node and the kinds of byte,
              // and does not quote the password.
              image.nodeRecords[0].password = "SEC RET";
              return image;
            },
            kSquish,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}),
            kSquish + "Include NODES.CFG\r\n",
            "NODES.CFG: 2 nodes, 2 links in 1 area, 0 passwords\n"
            "ROUTE.CFG: 2 nodes on 2 Send lines\n"
            "left out: 1 password\n"
            "SQUISH.CFG: Include NODES.CFG appended\n" +
                kBaseFolders,
            "tolvane-nodes: warning: node 2:240/5.0: its packet password holds a blank, "
            "tab, backspace, \";\" or control byte, where Squish splits the line: no "
            "Password line\n"},
        NodesCase{{"SixtyFiveLinksSplitOverTwoLines"},
                  manyLinks,
                  kSquish,
                  routeHead() + sendLines(),
                  nodesHead() + lines({"EchoArea ONE C:\\MSG\\ONE -$" + addresses(1, 64),
                                       "EchoArea ONE C:\\MSG\\ONE -$" + addresses(65, 65)}),
                  kSquish + "Include NODES.CFG\r\n",
                  "NODES.CFG: 65 nodes, 65 links in 1 area, 0 passwords\n"
                  "ROUTE.CFG: 65 nodes on 4 Send lines\n"
                  "SQUISH.CFG: Include NODES.CFG appended\n" +
                      kBaseFolders,
                  "tolvane-nodes: warning: area ONE has 65 links: Squish 1.12 can crash on a "
                  "message that arrives with few SEEN-BY lines into an area of about 90 links "
                  "or more\n"},
        NodesCase{
            {"AreaLinkedOnlyToPassiveNodesIsCounted"},
            [] {
              Image image = twoNodes();
              // Bit 0x0400 added to 0xF000. The packer and the flavour are unchanged, so the node
              // still gets its "Send Normal NoArc": being passive takes its links, not its route.
              image.nodeRecords[1].flags = 0xF400;  // passive
              // With the first node linked to nothing, the passive one is the only link of ONE. No
              // EchoArea line is left to write, so the area and the node appear as comments in
              // NODES.CFG and the summary counts 0 links in 0 areas.
              image.nodeRecords[0].areas = {};
              return image;
            },
            kSquish,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "; area ONE is linked only to passive nodes, named below: it "
                                 "gets no links line",
                                 "; passive node 2:240/6.0, linked to: ONE"}),
            kSquish + "Include NODES.CFG\r\n",
            "NODES.CFG: 2 nodes, 0 links in 0 areas, 1 password\n"
            "ROUTE.CFG: 2 nodes on 2 Send lines\n"
            "left out: 1 passive link, 1 area linked only to passive nodes (no links line)\n"
            "SQUISH.CFG: Include NODES.CFG appended\n" +
                kBaseFolders,
            ""},
        NodesCase{
            {"PassthroughAreaGetsItsFolderUnderOutbound"},
            [] {
              Image image = twoNodes();
              // The folder for passthrough areas is placed beside the outbound's last folder,
              // under its parent: C:\FD\OUT gives C:\FD\PASSTHRU.
              image.outboundPath = "C:\\FD\\OUT";
              // An area of storage 7 has no path of its own, so one is made from its conference
              // number in four decimal digits: 10 gives PT0010. Only the parent, C:\FD\PASSTHRU,
              // is listed among the folders to create.
              image.areas.push_back(
                  {.tag = "PASS", .storage = 7, .path = "", .orderText = "", .conference = 10});
              // Links are conference numbers, not places in image.areas: PASS is the second area,
              // but it is 10 here.
              image.nodeRecords[1].areas = {0, 10};
              return image;
            },
            std::nullopt,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}),
            nodesHead() + lines({"Password 2:240/5.0 SECRET",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0",
                                 "EchoArea PASS C:\\FD\\PASSTHRU\\PT0010 -0 -$ "
                                 "-p2:240/1.0 2:240/6.0"}),
            std::nullopt,
            "NODES.CFG: 2 nodes, 3 links in 2 areas, 1 password\n"
            "ROUTE.CFG: 2 nodes on 2 Send lines\n"
            "SQUISH.CFG: not found; it must include NODES.CFG (a line \"Include "
            "NODES.CFG\")\n"
            "create these folders, which Squish does not make itself:\n"
            "C:\\MSG\n"
            "C:\\FD\\PASSTHRU\n",
            ""},
        NodesCase{{"ArcmailAttachPartsTwoZonesOfOneNetAndNode"},
                  [] {
                    Image image = twoNodes();
                    // This flag is what brings ArcmailAttach into NODES.CFG. Under it the Send
                    // line has no NoArc although both nodes take bare packets, and each node gets
                    // the kBareUnderAttach warning instead.
                    image.flags = 0x10;  // FrontDoor
                    // The folder for the second zone goes under the parent of this one:
                    // C:\FD\ZONE21, which also joins the folders to create.
                    image.outboundPath = "C:\\FD\\OUT";
                    // Net, node and point are those of the first node and only the zone differs,
                    // which calls for CheckZones and for an Outbound line for zone 21. Both nodes
                    // are Crash, so they share one Send line; this one has no password, so a
                    // single Password line remains.
                    image.nodeRecords[1] = Node{21, 240, 5, 0, 0xF008, "", {0}, {}};
                    return image;
                  },
                  kSquish,
                  routeHead() + lines({"Send Crash 2:240/5.0 21:240/5.0"}),
                  nodesHead(false) +
                      lines({"; Two nodes differ only in their zone: without "
                             "CheckZones Squish would match",
                             "; their passwords and links without zones and take "
                             "them for one.",
                             "CheckZones"}) +
                      lines(kSecure) +
                      lines({"; FastEcho's mailer reads netmail file attaches: Squish sends "
                             "each bundle as an",
                             "; attach through the netmail area instead of a BinkleyTerm "
                             "outbound.",
                             "ArcmailAttach",
                             "; Bundles of these zones would take the names of another zone's "
                             "in one folder:",
                             "; each gets a folder of its own (the mailer follows the "
                             "attach's path).",
                             "Outbound C:\\FD\\ZONE21 21", "Password 2:240/5.0 SECRET",
                             "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 21:240/5.0"}),
                  kSquish + "Include NODES.CFG\r\n",
                  "NODES.CFG: 2 nodes, 2 links in 1 area, 1 password\n"
                  "ROUTE.CFG: 2 nodes on 1 Send line\n"
                  "SQUISH.CFG: Include NODES.CFG appended\n" +
                      kBaseFolders + "C:\\FD\\ZONE21\n",
                  "tolvane-nodes: warning: node 2:240/5.0" + kBareUnderAttach +
                      "tolvane-nodes: warning: node 21:240/5.0" + kBareUnderAttach}),
    support::RowName());

// The rows above leave the packer table empty, and their nodes name packer
// entry 0 (flags 0): no Pack line. Here entry 1 is named, set at its offset
// in the header (entry i at 1308 + 60 * i, the name its first 4 bytes).
TEST(NodesProgram, PackLinesNameThePackerTable) {
  Sandbox box;
  Image image = twoNodes();
  // 1308 + 60 = 1368, the first byte of the name in entry 1.
  const std::size_t entry = 1308 + 60 * 1;
  // The top four bits are now 1 in place of 15, so the node names entry 1 and its Send line loses
  // NoArc; the other node stays on bare packets to show both forms side by side.
  image.nodeRecords[0].flags = 0x1008;  // Crash, packer 1
  image.nodeRecords[1].flags = 0xF000;  // bare packets
  // Three of the four name bytes are set; the fourth stays as it is in the empty table, and the
  // name is read as ZIP.
  image.headerPatches = {{entry, 'Z'}, {entry + 1, 'I'}, {entry + 2, 'P'}};
  const Ran run = runNodes(box, image);
  EXPECT_EQ(run.outcome.status, 0);
  // Pack lines come after the passwords and before the areas. The node on bare packets gets none.
  EXPECT_EQ(run.nodes.value_or(""),
            nodesHead() + lines({"Password 2:240/5.0 SECRET", "Pack ZIP 2:240/5.0",
                                 "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0 2:240/6.0"}));
  EXPECT_EQ(run.route.value_or(""),
            routeHead() + lines({"Send Crash 2:240/5.0", "Send Normal NoArc 2:240/6.0"}));
  EXPECT_EQ(run.outcome.err, "");
  // Only this line of the summary matters here, so it is searched for and the rest is left to the
  // Written rows.
  EXPECT_NE(run.outcome.out.find("compress.cfg must define these Archivers: ZIP\n"),
            std::string::npos);
}

TEST(NodesProgram, HandMadeRouteCfgIsKeptAndRouteNewWritten) {
  Sandbox box;
  // It has no head of tolvane-nodes, and that alone makes it the sysop's file, although its Send
  // line is one the program could have written.
  const std::string mine = "Send Crash 2:240/5.0\r\n";
  support::writeFile(box.workDir() / "ROUTE.CFG", mine);
  const Ran run = runNodes(box, twoNodes());
  EXPECT_EQ(run.outcome.status, 0);
  // Kept byte for byte, while ROUTE.NEW gets exactly what ROUTE.CFG would have held. The run still
  // counts as a success, with status 0 and a warning.
  EXPECT_EQ(run.route, mine);
  EXPECT_EQ(run.routeNew,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}));
  EXPECT_EQ(run.outcome.err,
            "tolvane-nodes: warning: ROUTE.CFG was not written by tolvane-nodes and is kept: the "
            "routing lines are in ROUTE.NEW; merge them into it\n");
}

// A ROUTE.CFG or SQUISH.CFG that stands there but cannot be read is the
// sysop's, never a missing file to make anew. A folder of that name is
// unreadable on every host and for every user; a file without permissions is
// unreadable too, but root (and Windows, which keeps no POSIX mode) reads it,
// so that row runs only where this user cannot.
struct UnreadableCase : support::Row {
  std::string file;
  // True puts a folder under the name; false, the default, puts a file there and takes all its
  // permissions away.
  bool folder = false;
};

class Unreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(Unreadable, IsKeptAndNeverReplaced) {
  namespace fs = std::filesystem;
  const UnreadableCase& c = GetParam();
  Sandbox box;
  const fs::path path = box.workDir() / c.file;
  // What the file holds before the run. The folder rows do not write it, and the check of the
  // contents at the end is for the file rows only.
  const std::string mine = c.file == "SQUISH.CFG" ? kSquish : "Send Crash 2:240/5.0\r\n";
  // The ROUTE.CFG rows need a readable SQUISH.CFG, so that the run gets far enough to append its
  // Include.
  if (c.file != "SQUISH.CFG") {
    support::writeFile(box.workDir() / "SQUISH.CFG", kSquish);
  }
  if (c.folder) {
    fs::create_directory(path);
  } else {
    support::writeFile(path, mine);
    fs::permissions(path, fs::perms::none);
    // Tries to open the file instead of asking who the user is, which covers root and Windows
    // alike. The permissions are given back before the skip, so that no file without them stays
    // behind in the box.
    if (std::ifstream(path, std::ios::binary)) {
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
      GTEST_SKIP() << "this user reads a file without permissions";
    }
  }
  const Ran run = runNodes(box, twoNodes());
  // The type is checked too: a folder replaced by a file of the same name would still exist.
  const bool stillThere = c.folder ? fs::is_directory(path) : fs::is_regular_file(path);
  EXPECT_TRUE(stillThere);
  if (!c.folder) {
    // The mode must be checked before the next line changes it, and that line must come before
    // readFile, which could not open the file otherwise.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::none);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(support::readFile(path), mine);
  }
  // An unreadable SQUISH.CFG stops the whole run with status 3 before ROUTE.CFG and NODES.CFG are
  // written: what NODES.CFG must hold, such as Secure and the kind of line end, depends on what
  // SQUISH.CFG says.
  if (c.file == "SQUISH.CFG") {
    EXPECT_EQ(run.outcome.status, 3);
    EXPECT_EQ(run.outcome.out, "");
    EXPECT_EQ(run.outcome.err,
              "tolvane-nodes: SQUISH.CFG exists but cannot be read; not written: ROUTE.CFG, "
              "NODES.CFG, SQUISH.CFG\n");
    EXPECT_FALSE(run.route || run.routeNew || run.nodes);
    return;
  }
  // An unreadable ROUTE.CFG is only a warning, as the routing lines can go to ROUTE.NEW. The
  // wording differs from that for a hand-made file, but the outcome is the same.
  EXPECT_EQ(run.outcome.status, 0);
  EXPECT_EQ(run.routeNew,
            routeHead() + lines({"Send Crash NoArc 2:240/5.0", "Send Normal NoArc 2:240/6.0"}));
  EXPECT_EQ(run.outcome.err,
            "tolvane-nodes: warning: ROUTE.CFG cannot be read and is kept: the routing lines are "
            "in ROUTE.NEW; merge them into it\n");
  // NODES.CFG still points to ROUTE.CFG and not to ROUTE.NEW, since the sysop is to merge the new
  // lines into the file that is kept.
  EXPECT_NE(run.nodes.value_or("").find("Routing ROUTE.CFG"), std::string::npos);
  EXPECT_EQ(run.squish, kSquish + "Include NODES.CFG\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    NodesProgram, Unreadable,
    testing::Values(UnreadableCase{{"RouteCfgIsAFolder"}, "ROUTE.CFG", true},
                    UnreadableCase{{"RouteCfgWithoutPermissions"}, "ROUTE.CFG"},
                    UnreadableCase{{"SquishCfgIsAFolder"}, "SQUISH.CFG", true},
                    UnreadableCase{{"SquishCfgWithoutPermissions"}, "SQUISH.CFG"}),
    support::RowName());

TEST(NodesProgram, UnwritableOutputKeepsTheOldFilesAndEndsWith3) {
  if (support::windowsHost()) {
    GTEST_SKIP() << "a folder in place of NODES.CFG is a POSIX case";
  }
  Sandbox box;
  support::writeFile(box.workDir() / "SQUISH.CFG", kSquish);
  // A folder under the name of the output: a file cannot be put in its place, even by root, so
  // this needs no permissions to be set and no skip for root.
  std::filesystem::create_directory(box.workDir() / "NODES.CFG");
  const Ran run = runNodes(box, twoNodes());
  EXPECT_EQ(run.outcome.status, 3);
  EXPECT_EQ(run.outcome.out, "");
  // ROUTE.CFG is not among the files named, as it is written before NODES.CFG and is in place by
  // the time that one fails. SQUISH.CFG comes last, so it must not get an Include of a NODES.CFG
  // that was not written.
  EXPECT_EQ(run.outcome.err,
            "tolvane-nodes: cannot write NODES.CFG; not written: NODES.CFG, SQUISH.CFG\n");
  EXPECT_EQ(run.squish, kSquish);
}

TEST(NodesProgram, NewNodesCfgIsTheOwnersAlone) {
  if (support::windowsHost()) {
    GTEST_SKIP() << "POSIX permission bits";
  }
  Sandbox box;
  // The steps of runNodes are repeated here because it offers no way to set the umask.
  support::writeFile(box.workDir() / "FASTECHO.CFG", twoNodes().bytes());
  support::Invocation invocation = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
  invocation.program = support::nodesProgram();
  // A umask of 0 takes nothing away, so the 0600 below can only come from the mode the program
  // itself asks for.
  invocation.umask = 0;
  EXPECT_EQ(support::runTolvane(invocation).status, 0);
  const auto perms = std::filesystem::status(box.workDir() / "NODES.CFG").permissions();
  EXPECT_EQ(perms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// A new routing file gives only its owner the right to write it, whatever
// the umask: Squish runs its Dos lines. NODES.CFG is its owner's alone.
TEST(NodesProgram, NewRoutingFileIsTheOwnersToWrite) {
  if (support::windowsHost()) {
    GTEST_SKIP() << "POSIX permission bits";
  }
  namespace fs = std::filesystem;
  // The masks give 0644, 0644 and 0600 for the routing file: 022 takes only write bits that 0644
  // does not have, while 077 also takes the read bits of group and others.
  for (const unsigned mask : {0u, 022u, 077u}) {
    for (const bool handMade : {false, true}) {
      Sandbox box;
      // With a hand-made ROUTE.CFG the routing lines go to ROUTE.NEW, so both names a new routing
      // file can have are checked under each umask.
      if (handMade) {
        support::writeFile(box.workDir() / "ROUTE.CFG", std::string("Send Crash 2:240/5.0\r\n"));
      }
      support::writeFile(box.workDir() / "FASTECHO.CFG", twoNodes().bytes());
      support::Invocation invocation = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
      invocation.program = support::nodesProgram();
      invocation.umask = mask;
      EXPECT_EQ(support::runTolvane(invocation).status, 0);
      const fs::path route = box.workDir() / (handMade ? "ROUTE.NEW" : "ROUTE.CFG");
      EXPECT_EQ(static_cast<unsigned>(fs::status(route).permissions()), 0644 & ~mask)
          << route.filename() << ", umask " << mask;
      // The same for all three masks, as none of them takes a bit from the owner.
      EXPECT_EQ(static_cast<unsigned>(fs::status(box.workDir() / "NODES.CFG").permissions()),
                0600u);
    }
  }
}

// An existing file that its group or others may write (or, for NODES.CFG,
// read) gets a warning naming the chmod; it keeps its mode. The files the
// rows do not name are the owner's alone.
struct ModeCase : support::Row {
  std::string file;
  // The mode set before the run, and expected unchanged after it.
  unsigned mode;
  std::string err;
};

class ExistingFileModes : public testing::TestWithParam<ModeCase> {};

TEST_P(ExistingFileModes, WarnOfWhatOthersMayDo) {
  if (support::windowsHost()) {
    GTEST_SKIP() << "POSIX permission bits";
  }
  namespace fs = std::filesystem;
  const ModeCase& c = GetParam();
  Sandbox box;
  // A starting state that gives no warning, so that whatever reaches standard error comes from the
  // row's own mode. ROUTE.CFG needs its head, or the run would warn that it keeps a hand-made
  // file. Reading by others is fine for SQUISH.CFG and ROUTE.CFG at 0644; NODES.CFG must be 0600.
  const std::map<std::string, std::pair<std::string, unsigned>> files = {
      {"SQUISH.CFG", {kSquish, 0644}},
      {"ROUTE.CFG", {routeHead(), 0644}},
      {"NODES.CFG", {nodesHead(), 0600}}};
  for (const auto& [name, file] : files) {
    support::writeFile(box.workDir() / name, file.first);
    // Set explicitly, because the mode of a newly written file depends on the umask the tests are
    // started with.
    fs::permissions(box.workDir() / name, static_cast<fs::perms>(file.second));
  }
  const fs::path path = box.workDir() / c.file;
  // ROUTE.NEW is not in the table above, so its rows make it here, empty.
  if (!fs::exists(path)) {
    support::writeFile(path, std::string());
  }
  // After the loop, since the table's mode for the same file would otherwise overwrite the row's.
  fs::permissions(path, static_cast<fs::perms>(c.mode));
  const Ran run = runNodes(box, twoNodes());
  EXPECT_EQ(run.outcome.err, c.err);
  EXPECT_EQ(run.outcome.status, 0);
  // NODES.CFG, for one, gets new contents in this run, and its mode must survive that: the program
  // names the chmod and leaves it to the sysop.
  EXPECT_EQ(static_cast<unsigned>(fs::status(path).permissions()), c.mode);
  // The NODES.CFG laid down above was only the head, with no Password line, so finding one proves
  // that the run wrote the file in spite of the warning.
  EXPECT_NE(run.nodes.value_or("").find("Password 2:240/5.0 SECRET"), std::string::npos);
}

// Goes between two copies of the file's name, the second completing the chmod command; hence the
// blank at both ends.
const std::string kWritableRoute =
    " may be written by its group or others, and Squish runs the Dos lines of a routing file: "
    "chmod go-w ";

// Each warning row gives the extra right to the group or to others, not to both, so a check that
// looks at one of the two fails: write by group in 0664 and 0620, by others in 0646 and 0602, read
// by group in 0640 and by others in 0604. ROUTE.NEW at 0444 shows that reading a routing file is
// no matter.
INSTANTIATE_TEST_SUITE_P(
    NodesProgram, ExistingFileModes,
    testing::Values(
        ModeCase{{"OwnersAlone"}, "NODES.CFG", 0600, ""},
        ModeCase{{"ReadableByAll"}, "ROUTE.NEW", 0444, ""},
        ModeCase{{"SquishCfgWritableByGroup"},
                 "SQUISH.CFG",
                 0664,
                 "tolvane-nodes: warning: SQUISH.CFG may be written by its group or others, and "
                 "Squish loads the library a Feature32 line names: chmod go-w SQUISH.CFG\n"},
        ModeCase{{"RouteCfgWritableByOthers"},
                 "ROUTE.CFG",
                 0646,
                 "tolvane-nodes: warning: ROUTE.CFG" + kWritableRoute + "ROUTE.CFG\n"},
        ModeCase{{"RouteNewWritableByGroup"},
                 "ROUTE.NEW",
                 0620,
                 "tolvane-nodes: warning: ROUTE.NEW" + kWritableRoute + "ROUTE.NEW\n"},
        ModeCase{{"NodesCfgReadableByGroup"},
                 "NODES.CFG",
                 0640,
                 "tolvane-nodes: warning: NODES.CFG may be read by its group or others, and it "
                 "holds the packet passwords: chmod 600 NODES.CFG\n"},
        ModeCase{{"NodesCfgReadableByOthers"},
                 "NODES.CFG",
                 0604,
                 "tolvane-nodes: warning: NODES.CFG may be read by its group or others, and it "
                 "holds the packet passwords: chmod 600 NODES.CFG\n"},
        ModeCase{{"NodesCfgWritableByOthers"},
                 "NODES.CFG",
                 0602,
                 "tolvane-nodes: warning: NODES.CFG may be written by its group or others, and "
                 "Squish reads it as part of SQUISH.CFG: chmod 600 NODES.CFG\n"}),
    support::RowName());

// A SQUISH.CFG of more than 2 MiB, which tolvane-check would not read
// either, is not read: nothing is written.
TEST(NodesProgram, SquishCfgOver2MiBIsNotRead) {
  // 2097152 bytes and one more: a file of exactly 2 MiB is still read.
  for (const std::size_t size : {std::size_t{2} << 20, (std::size_t{2} << 20) + 1}) {
    Sandbox box;
    // Padded with empty lines up to the exact size. They end in a bare LF, yet the Include is
    // expected with CRLF, as the lines of kSquish before them have it.
    const std::string squish = kSquish + std::string(size - kSquish.size(), '\n');
    support::writeFile(box.workDir() / "SQUISH.CFG", squish);
    const Ran run = runNodes(box, twoNodes());
    // The limit holds for what is read, not for what is written: with the 19 bytes of the Include
    // line the file ends up above 2 MiB.
    if (size == std::size_t{2} << 20) {
      EXPECT_EQ(run.outcome.err, "");
      EXPECT_EQ(run.outcome.status, 0);
      // Compared whole, not shown: a diff of 2 MiB costs more than the run.
      EXPECT_TRUE(run.squish == squish + "Include NODES.CFG\r\n");
      continue;
    }
    EXPECT_EQ(run.outcome.err,
              "tolvane-nodes: SQUISH.CFG holds more than the 2 MiB that tolvane-nodes reads; not "
              "written: ROUTE.CFG, NODES.CFG, SQUISH.CFG\n");
    EXPECT_EQ(run.outcome.status, 3);
    EXPECT_EQ(run.outcome.out, "");
    EXPECT_FALSE(run.route || run.nodes);
    // Untouched, with no Include, as NODES.CFG was not written either.
    EXPECT_TRUE(run.squish == squish);
  }
}

// An image the program must turn down, and all it says about it on standard error.
struct RefusedCase : support::Row {
  std::function<Image()> image;
  std::string err;
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WritesNothingAndEndsWith1) {
  Sandbox box;
  const Ran run = runNodes(box, GetParam().image());
  // Status 1 is for a FASTECHO.CFG that was read and refused. One that cannot be opened ends with
  // 2, like a wrong command line, and trouble with the files to write or to extend ends with 3.
  EXPECT_EQ(run.outcome.status, 1);
  EXPECT_EQ(run.outcome.err, GetParam().err);
  EXPECT_EQ(run.outcome.out, "");
  // The box starts without a SQUISH.CFG, so one found here would have been made by the run.
  EXPECT_FALSE(run.route || run.nodes || run.squish);
}

INSTANTIATE_TEST_SUITE_P(
    NodesProgram, Refused,
    testing::Values(RefusedCase{{"RevisionCheck"},
                                [] {
                                  Image image = twoNodes();
                                  // Another revision is refused as a whole, before any area or
                                  // node is looked at, since the message names the revision and
                                  // nothing else.
                                  image.revision = 7;
                                  return image;
                                },
                                "tolvane-nodes: FASTECHO.CFG: its format revision is 7, not 5 "
                                "(FastEcho 1.41 writes revision 5; 1.42 and later write 6, "
                                "which tolvane does not read) (check 51); nothing is written\n"},
                    RefusedCase{
                        {"AreaOnAnAkaTheTableDoesNotHold"},
                        [] {
                          Image image = twoNodes();
                          // One past the 11 the message gives for the table. Areas are counted
                          // from 1 in messages, so areas[0] is "area 1".
                          image.areas[0].akaIndex = 12;
                          return image;
                        },
                        "tolvane-nodes: FASTECHO.CFG: tolvane refuses this file and writes no "
                        "SQUISH.CFG: area 1 (ONE) uses AKA 12, but the AKA table holds 11; nothing "
                        "is written\n"},
                    // What tolvane refuses is not written here either: an
                    // EchoArea line of NODES.CFG would carry the same bytes.
                    RefusedCase{{"TagThatEndsALine"},
                                [] {
                                  Image image = twoNodes();
                                  // Written as it stands, this tag would end its EchoArea line
                                  // after ONE and begin a Password line for 2:240/5.0. The message
                                  // gives only the number of the area, unlike the one above with
                                  // its "(ONE)", so the LF does not reach standard error.
                                  image.areas[0].tag = "ONE\nPassword 2:240/5.0 X";
                                  return image;
                                },
                                "tolvane-nodes: FASTECHO.CFG: tolvane refuses this file and writes "
                                "no SQUISH.CFG: area 1: its tag holds CR, LF or Ctrl-Z; nothing "
                                "is written\n"}),
    support::RowName());

TEST(NodesProgram, NameThatCannotBeOpenedIsShownEscaped) {
  Sandbox box;
  // The bytes 0x01 and 0x7F must come out as %01 and %7F, so that a name cannot send control bytes
  // to the terminal. In the literal, \x01 ends at the "s" only because that is no hex digit; a
  // letter from a to f there would become part of the escape.
  support::Invocation invocation = box.invocation({"tolvane-nodes", "no\x01such\x7F"});
  invocation.program = support::nodesProgram();
  const support::Outcome run = support::runTolvane(invocation);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tolvane-nodes: no%01such%7F: cannot open the file\n");
}

TEST(NodesProgram, CommandLineAsTolvaneShowTakesIt) {
  Sandbox box;
  // Neither file exists in the box, and the message speaks only of their number: the words are
  // counted before any file is opened.
  support::Invocation invocation = box.invocation({"tolvane-nodes", "a", "b"});
  invocation.program = support::nodesProgram();
  const support::Outcome two = support::runTolvane(invocation);
  EXPECT_EQ(two.status, 2);
  EXPECT_EQ(two.err,
            "tolvane-nodes: one file at most\nUsage: tolvane-nodes [--unix FROM=TO]... "
            "[--create-folders] [FILE]; tolvane-nodes --help tells more.\n");
  // The same invocation with other words; the program set above stays.
  invocation.argv = {"tolvane-nodes", "--version"};
  const support::Outcome version = support::runTolvane(invocation);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tolvane-nodes (tolvane) " + kVersionText + "\n");
  invocation.argv = {"tolvane-nodes", "missing"};
  const support::Outcome missing = support::runTolvane(invocation);
  EXPECT_EQ(missing.status, 2);
  // No usage line follows here, although the status is 2 as for a wrong command line: the words
  // were right and only the file is missing.
  EXPECT_EQ(missing.err, "tolvane-nodes: missing: cannot open the file\n");
}

// The precedence tolvane-show's command line has: --help and --version win
// over files already given, an unknown option over a second file, and "--"
// makes the next word a file whatever it looks like.
class NodesCommandLine : public testing::TestWithParam<support::CommandCase> {};

TEST_P(NodesCommandLine, StreamsAndStatus) {
  Sandbox box;
  // Only the program's name; the words of the row are in GetParam(), and expectCommandLine gets
  // both.
  support::Invocation invocation = box.invocation({"tolvane-nodes"});
  invocation.program = support::nodesProgram();
  support::expectCommandLine(GetParam(), invocation);
}

// The line after each command-line error, its line end included. A file that cannot be opened does
// not get it, as the "--" row shows.
const std::string kUsage =
    "Usage: tolvane-nodes [--unix FROM=TO]... [--create-folders] [FILE]; tolvane-nodes --help "
    "tells more.\n";

// The box holds no FASTECHO.CFG, so the rows that name it also show that the options are checked
// before the file is opened: otherwise the error would be that it cannot be opened. "a b" alone is
// refused as two files, yet with --help it ends with 0, and with -x the option is what the error
// names.
INSTANTIATE_TEST_SUITE_P(
    NodesProgram, NodesCommandLine,
    testing::Values(support::CommandCase{"HelpAfterTwoFiles",
                                         {"a", "b", "--help"},
                                         "Usage: tolvane-nodes [--unix FROM=TO]... "
                                         "[--create-folders] [FILE]\n",
                                         "",
                                         0,
                                         true},
                    support::CommandCase{"UnknownOptionAfterTwoFiles",
                                         {"a", "b", "-x"},
                                         "",
                                         "tolvane-nodes: unknown option -x\n" + kUsage,
                                         2},
                    support::CommandCase{"DashDashBeforeAFileNamedLikeAnOption",
                                         {"--", "--help"},
                                         "",
                                         "tolvane-nodes: --help: cannot open the file\n",
                                         2},
                    support::CommandCase{"UnixWithoutItsValue",
                                         {"FASTECHO.CFG", "--unix"},
                                         "",
                                         "tolvane-nodes: --unix takes FROM=TO\n" + kUsage,
                                         2},
                    support::CommandCase{"UnixWithoutEquals",
                                         {"--unix", "C:\\FD\\", "FASTECHO.CFG"},
                                         "",
                                         "tolvane-nodes: --unix takes FROM=TO, a DOS folder and "
                                         "the Unix folder it becomes\n" +
                                             kUsage,
                                         2},
                    support::CommandCase{"UnixToThatIsRelative",
                                         {"--unix", "C:\\=srv/fido", "FASTECHO.CFG"},
                                         "",
                                         "tolvane-nodes: --unix C:\\=srv/fido: TO must start "
                                         "with /\n" +
                                             kUsage,
                                         2},
                    support::CommandCase{"CreateFoldersWithoutUnix",
                                         {"--create-folders", "FASTECHO.CFG"},
                                         "",
                                         "tolvane-nodes: --create-folders makes the folders of "
                                         "--unix: give --unix FROM=TO\n" +
                                             kUsage,
                                         2},
                    support::CommandCase{
                        "NoFileAndNoFe",
                        {},
                        "",
                        "tolvane-nodes: no file given, and FE is not set\n" + kUsage,
                        2,
                        false,
                        std::nullopt,
                        true}),
    support::RowName());

}  // namespace
