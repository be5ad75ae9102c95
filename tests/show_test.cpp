// tolvane-show seen from outside: what it prints of a system about to
// migrate, its stops and refusals, its command line, and the round trip:
// what it prints, laid out again by mkimage, converts exactly like the file
// it was shown.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>

#include "base/version.h"
#include "cmd/tolvane-show/round_trip.h"
#include "command_cases.h"
#include "fastecho/checks.h"
#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace checks = tolvane::checks;
using fixture::Bytes;
using fixture::Image;
using support::Sandbox;

// tolvane-show on FASTECHO.CFG of the box, named as a file of the folder
// it runs in, so that messages name it "FASTECHO.CFG".
support::Outcome show(const Sandbox& box,
                      std::vector<std::string> argv = {"tolvane-show", "FASTECHO.CFG"}) {
  // Starts from the box's own invocation and changes just the program and the folder it runs in,
  // so whatever else the box sets up stays as it is for the converter. The bare name FASTECHO.CFG
  // is found because the program starts in feDir; a test that passes another name in argv has to
  // name it as seen from there.
  support::Invocation invocation = box.invocation(std::move(argv));
  invocation.program = support::showProgram();
  invocation.cwd = box.feDir();
  return support::runTolvane(invocation);
}

// A point system with what the conversion leaves behind: links, packet
// passwords, a second origin line, Hudson boards, areas of every fate.
Image migratingSystem() {
  // The values here and kMigratingSystemShown below belong together: MigratingSystem compares the
  // whole output, so a change to one field mostly needs a change to several lines of the expected
  // text, the closing counts among them. The Carried suite uses this image too.
  Image image;
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.netFilePath = "C:\\FD\\IN";
  image.outboundPath = "C:\\FD\\OUT";
  image.originText = "Lund BBS";
  image.originLines[2] = "Second origin";
  image.akaCount = 2;  // the table holds 11
  image.akas[0] = {.zone = 2, .net = 201, .node = 329, .point = 0, .domain = "fidonet"};
  image.akas[1] = {.zone = 21, .net = 1, .node = 101, .point = 0, .domain = "fsxnet"};
  // nodes asks for records beside those listed in nodeRecords. At 0 the file holds just the five
  // below, which is what the expected text counts.
  image.nodes = 0;
  // Flavours, packers, an arcdest elsewhere, a password Squish cannot take,
  // a second record of one address and a record that is not a node.
  image.packers[0] = {"ZIP", "pkzip -a", "@"};
  // The top four bits of a node's flags pick the packer: 0xF480 gives 15, 0x900C gives 9. Just the
  // fourth record, 0x3000, names packer 3, and since it repeats the address of the first its flags
  // are not read. That is why the expected text says 0 nodes use this entry.
  image.packers[3] = {"ARJ", "arj a -e", ""};
  // The first brace list of a record holds conference numbers, not positions in the area table:
  // the third record's 3, 4 and 5 reach four areas, because FSX.JAM and GONE share conference 4.
  // The fourth record's 7 meets no area at all.
  image.nodeRecords = {
      {2, 201, 0, 0, 0x0008, "SECRET1", {1, 2}, {}},
      {2, 201, 5, 0, 0xF480, "", {1}, {2, 201, 0, 0}},
      {21, 1, 100, 0, 0x900C, "PW 21", {3, 4, 5}, {21, 1, 100, 0}},
      {2, 201, 0, 0, 0x3000, "LONGPASS9", {7}, {}},
      {0, 0, 0, 0, 0, "", {1}, {}},
  };
  image.areas = {
      {.tag = "FIDO.ECHO",
       .orderKey = 1,
       .path = "C:\\MSG\\FIDO",
       .orderText = "fido",
       .board = 0x4000,
       .conference = 1},
      {.tag = "NETMAIL2",
       .type = 1,
       .storage = 1,
       .path = "C:\\MSG\\NET2",
       .orderText = "",
       .board = 0x4000,
       .conference = 2},
      {.tag = "OLD.HUDSON",
       .storage = 0,
       .path = "5",
       .orderText = "",
       .origin = 2,
       .board = 5,
       .conference = 3},
      {.tag = "FSX.JAM",
       .type = 2,
       .storage = 3,
       .akaIndex = 1,
       .path = "C:\\MSG\\FSXJAM",
       .orderText = "",
       .board = 0x4000,
       .conference = 4},
      {.tag = "GONE",
       .orderKey = 2,
       .akaIndex = 1,
       .path = "C:\\MSG\\GONE",
       .orderText = "gone",
       .board = 0x8000,
       .conference = 4},
      {.tag = "ODD.CODE",
       .storage = 5,
       .path = "C:\\MSG\\ODD",
       .orderText = "",
       .board = 0x4000,
       .conference = 3000},
      {.tag = "PASS",
       .storage = 7,
       .akaIndex = 1,
       .path = "",
       .orderText = "",
       .board = 0x4000,
       .conference = 5},
  };
  // A single trailing byte, so that the description has to end its data with a tail of 1 and the
  // byte 1a.
  image.tail = {0x1A};
  return image;
}

// Everything after the title, which the test puts in front because it names the file. The last
// count can be traced through the links comments: seven links in all, two in area 1 and one each
// in areas 2, 3, 4, 5 and 7. The link of the passive 2:201/5.0 is left behind, as are those of
// OLD.HUDSON, FSX.JAM and PASS, whose areas get no line. That makes 4 left and 3 carried.
const std::string kMigratingSystemShown = R"(revision 5
flags 0x0
netmail C:\FD\NETMAIL
netfile C:\FD\IN
outbound C:\FD\OUT
origin Lund BBS
originline 2 Second origin
noarc
packer 0 name=ZIP command=pkzip%20-a list=@
packer 3 name=ARJ command=arj%20a%20-e
akacount 2
# FastEcho 1.41 keeps eight origin lines of 56 bytes from the start of the origin, and each area chooses one; tolvane writes only the Origin line, the origin statement:
#   origin line 0 (Lund BBS)
#   origin line 2 (Second origin)
#   the other origin lines are empty
# FastEcho 1.41's packer table, in NoArcPath's field from offset 1308; each node names an entry, which tolvane-nodes writes as its Pack line:
#   packer 0: name (ZIP), command (pkzip -a), list prefix (@); 1 node uses it
#   packer 3: name (ARJ), command (arj a -e), list prefix (empty); 0 nodes use it
#   the other packer entries are empty
# the mailer FastEcho 1.41's flags name: none

akas 11
aka 0 2:201/329.0 fidonet
aka 1 21:1/101.0 fsxnet
# the AKA table holds 11 entries of 42 bytes; the header's AKA count (FastEcho 1.41) is 2, which does not match

node 2:201/0.0 crash password areas=1-2
# node 1, 2:201/0.0: Crash; packer 0 (ZIP); a packet password that tolvane-nodes writes (not shown)
# node 1 areas: 1 (FIDO.ECHO), 2 (NETMAIL2)
node 2:201/5.0 hold passive packer=15 arcdest=2:201/0.0 areas=1
# node 2, 2:201/5.0: Hold; passive: linked, but sent nothing; no packing (packer 15: bare packets); ARCmail to 2:201/0.0, a route tolvane-nodes leaves to you; no packet password
# node 2 areas: 1 (FIDO.ECHO)
node 21:1/100.0 direct crash packer=9 arcdest=21:1/100.0 password=***%20**** areas=3-5
# node 3, 21:1/100.0: Crash (the first of the Crash, Direct and Hold it sets); packer 9, which names no entry (Squish's default packer); a packet password that Squish cannot take (not shown): it holds a blank, tab, backspace, ";" or a byte below 0x21
# node 3 areas: 3 (OLD.HUDSON), 4 (FSX.JAM, GONE), 5 (PASS)
node 2:201/0.0 packer=3 password=********* areas=7
# node 4, 2:201/0.0: a second record of the address of node 1, whose links it adds to; its flags, arcdest and password are not read
# node 4 areas: 7 (no area)
node 0:0/0.0 areas=1
# node 5, 0:0/0.0: not a node (its address is all zero), left out with its links
# node 5 areas: 1 (FIDO.ECHO)

area type=0 storage=2 aka=0 key=1 tag=FIDO.ECHO path=C:\MSG\FIDO text=fido board=0x4000 conference=1
# area 1 (FIDO.ECHO): EchoArea, area line 2 of 3
# area 1 (FIDO.ECHO), FastEcho 1.41: origin line 0 (Lund BBS); no Hudson board
# area 1 (FIDO.ECHO) links: 2:201/0.0, 2:201/5.0 (passive)
area type=1 storage=1 aka=0 key=0 tag=NETMAIL2 path=C:\MSG\NET2 text= board=0x4000 conference=2
# area 2 (NETMAIL2): NetArea, area line 1 of 3
# area 2 (NETMAIL2), FastEcho 1.41: origin line 0 (Lund BBS); no Hudson board
# area 2 (NETMAIL2) links: 2:201/0.0
area type=0 storage=0 aka=0 key=0 tag=OLD.HUDSON path=5 text= origin=2 board=5 conference=3
# area 3 (OLD.HUDSON): no line: stored as Hudson (0)
# area 3 (OLD.HUDSON), FastEcho 1.41: origin line 2 (Second origin); Hudson board 5
# area 3 (OLD.HUDSON) links: 21:1/100.0
area type=2 storage=3 aka=1 key=0 tag=FSX.JAM path=C:\MSG\FSXJAM text= board=0x4000 conference=4
# area 4 (FSX.JAM): no line: stored as JAM (3)
# area 4 (FSX.JAM), FastEcho 1.41: origin line 0 (Lund BBS); no Hudson board
# area 4 (FSX.JAM) links: 21:1/100.0
area type=0 storage=2 aka=1 key=2 tag=GONE path=C:\MSG\GONE text=gone board=0x8000 conference=4
# area 5 (GONE): EchoArea, area line 3 of 3
# area 5 (GONE), FastEcho 1.41: origin line 0 (Lund BBS); marked deleted (board 0x8000)
# area 5 (GONE) links: 21:1/100.0
area type=0 storage=5 aka=0 key=0 tag=ODD.CODE path=C:\MSG\ODD text= board=0x4000 conference=3000
# area 6 (ODD.CODE): no line: storage code 5
# area 6 (ODD.CODE), FastEcho 1.41: origin line 0 (Lund BBS); no Hudson board
# area 6 (ODD.CODE) links: none (conference 3000 has no bit in the node records, which hold 2048)
area type=0 storage=7 aka=1 key=0 tag=PASS path= text= board=0x4000 conference=5
# area 7 (PASS): no line: passthrough (7)
# area 7 (PASS), FastEcho 1.41: origin line 0 (Lund BBS); no Hudson board
# area 7 (PASS) links: 21:1/100.0

tail 1
bytes 1a
# 7 areas: 3 with a line (1 NetArea, 2 EchoArea), 4 without (1 Hudson, 1 JAM, 1 of storage code 5, 1 passthrough); area lines are counted after the netmail line
# 3 nodes in 5 node records, 2 with a packet password (not shown here), 1 of them one that Squish cannot take
# tolvane-nodes carries 3 links of the areas above and leaves 4 behind (1 of passive nodes, 3 of areas that get no links line)
)";

TEST(Show, MigratingSystem) {
  Sandbox box;
  box.input(migratingSystem());
  const support::Outcome outcome = show(box);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  // Compared as one text, so an extra, missing or reordered line fails as well as a wrong one.
  EXPECT_EQ(outcome.out, support::show::title("FASTECHO.CFG") + kMigratingSystemShown);
  // A sysop may paste this anywhere: no packet password shows.
  EXPECT_EQ(outcome.out.find("SECRET1"), std::string::npos);
  // The comparison above covers this as long as the expected text is right. These searches still
  // fail if a password is ever copied into the expected text along with new output.
  EXPECT_EQ(outcome.out.find("PW 21"), std::string::npos);
  EXPECT_EQ(outcome.out.find("LONGPASS9"), std::string::npos);
}

// The closing comment's count of carried links is tolvane-nodes' own: run on
// the same file, it writes exactly that many links, also where an area's
// line is one Squish misreads or a passthrough area has no place for its
// folder.
struct CarriedCase : support::Row {
  // A function and not a finished image, so that each system is built when its own test runs.
  std::function<Image()> image;
};

class Carried : public testing::TestWithParam<CarriedCase> {};

std::string numberAfter(const std::string& text, const std::string& before) {
  const std::size_t at = text.find(before);
  if (at == std::string::npos) {
    return "<none>";
  }
  const std::size_t from = at + before.size();
  return text.substr(from, text.find(' ', from) - from);
}

TEST_P(Carried, AsTolvaneNodesWritesThem) {
  Sandbox box;
  // Built once and kept, so both programs read the same bytes from the same box.
  const Image image = GetParam().image();
  box.input(image);
  const support::Outcome shown = show(box);
  // Unlike show(), this leaves the folder the program runs in as the box sets it, so the file is
  // named by its path in feDir.
  support::Invocation invocation =
      box.invocation({"tolvane-nodes", (box.feDir() / "FASTECHO.CFG").string()});
  invocation.program = support::nodesProgram();
  const support::Outcome nodes = support::runTolvane(invocation);
  // Fatal, because without a finished run there is no summary line to take a count from.
  ASSERT_EQ(nodes.status, 0) << nodes.err;
  // "NODES.CFG: 2 nodes, 3 links in 2 areas, ...".
  const std::string summary = nodes.out.substr(0, nodes.out.find('\n'));
  // numberAfter looks for a mere ", " in this line, so the line must first be known to be the
  // summary. In the form quoted above, the first ", " follows the node count and the word after it
  // is the number of links: 3.
  ASSERT_TRUE(summary.starts_with("NODES.CFG: ")) << nodes.out;
  EXPECT_EQ(numberAfter(shown.out, "# tolvane-nodes carries "), numberAfter(summary, ", "))
      << shown.out << nodes.out;
}

// The base image with two nodes of its own, both linked to conference 0, then the caller's change.
// With nodes at 0 no further record adds links. The change runs last, so it may also alter the
// nodes. Flags 0xF000 mean packer 15, bare packets, with no other flag set; a passive node would
// have its links left out of the count.
Image linkedTwice(std::function<void(Image&)> change) {
  Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {fixture::Node{2, 240, 5, 0, 0xF000, "", {0}},
                       fixture::Node{2, 240, 6, 0, 0xF000, "", {0}}};
  change(image);
  return image;
}

// Beside the mixed system, two where an area's links depend on more than its storage code, so that
// counting lines or links by a simpler rule in either program would make the two numbers differ.
INSTANTIATE_TEST_SUITE_P(Show, Carried,
                         testing::Values(CarriedCase{{"MigratingSystem"}, migratingSystem},
                                         CarriedCase{{"TagsEqualWithoutCase"},
                                                     [] {
                                                       return linkedTwice([](Image& image) {
                                                         // The base image's own area is tagged ONE, so the
                                                         // two tags differ in case alone.
                                                         image.areas.push_back(
                                                             {.tag = "one",
                                                              .path = "C:\\MSG\\ONE2",
                                                              .orderText = ""});
                                                       });
                                                     }},
                                         CarriedCase{{"PassthroughWithoutAPlaceForItsFolder"},
                                                     [] {
                                                       return linkedTwice([](Image& image) {
                                                         // A bare name, with no folder above it, while the
                                                         // passthrough area below has an empty path of its
                                                         // own to fall back on.
                                                         image.outboundPath = "OUT";
                                                         image.areas.push_back({.tag = "PASS",
                                                                                .storage = 7,
                                                                                .path = "",
                                                                                .orderText = "",
                                                                                .conference = 0});
                                                       });
                                                     }}),
                         support::RowName());

// The bytes of the base image after one edit, so that a case states just what is wrong with its
// file. The edit is made before the image is laid out, and anything not set by hand follows from
// it.
Bytes changed(const std::function<void(Image&)>& change) {
  Image image = support::baseImage();
  change(image);
  return image.bytes();
}

// Keeps the first `keep` bytes, for files that end too early. It must be less than the size of the
// base image: a larger number would add zero bytes and cut nothing.
Bytes cut(std::size_t keep) {
  Bytes bytes = support::baseImage().bytes();
  bytes.resize(keep);
  return bytes;
}

struct StopCase : support::Row {
  std::function<Bytes()> bytes;
  // The number of the check that stops the reading, taken from the table in checks.h and not
  // written out here. It appears in both streams: after the words on the error stream, as in
  // "(check 70)", and in the note that closes the output.
  int check;
  std::string words;
};

class Stops : public testing::TestWithParam<StopCase> {};

// What was read is shown, then the check in words on the error stream.
TEST_P(Stops, ShowWhatWasReadThenSayWhy) {
  const StopCase& c = GetParam();
  Sandbox box;
  box.input(c.bytes());
  const support::Outcome outcome = show(box);
  // The error stream is compared whole. The output is checked at both ends only, since what stands
  // between title and note depends on how far the reading came. Even an empty file gets its title.
  EXPECT_EQ(outcome.err, support::show::stopped("FASTECHO.CFG", c.words, c.check));
  // Status 1 means that the file could not be read to its end. A file that is read whole but
  // refused by the conversion ends with 0, and a bad command line or a file that cannot be opened
  // with 2.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(outcome.out.starts_with(support::show::title("FASTECHO.CFG"))) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with(support::show::stopNote(c.check))) << outcome.out;
}

// Goes between a count and its limit. The limits are the largest that fit: a node record takes 306
// bytes, so 214 of them need 65484 bytes and 215 would need 65790, more than the 65535 allowed.
const std::string kDos = " do not fit the 64 KiB blocks of the DOS memory model";
// Where the node table of the base image starts, right after its extension data: 4644 bytes of
// header, 6 of block head and 462 of AKA table make 5112. Cases that cut the file inside a later
// table count from here.
const std::size_t kJunkEnd =
    fixture::kHeaderSize + fixture::kBlockHeadSize + fixture::kAkaTableSize;

// In the order in which the file is laid out: header, extension data, nodes, areas, trailing
// bytes. The extension data and the trailing bytes are each tried at 65536 and at 65537, because
// the two sizes stop at different checks although the words give the same limit.
INSTANTIATE_TEST_SUITE_P(
    Show, Stops,
    testing::Values(
        StopCase{"Empty", [] { return Bytes{}; }, checks::kHeaderRead.line,
                 "the file holds 0 bytes, less than its 4644-byte header"},
        StopCase{"ShortHeader", [] { return cut(100); }, checks::kHeaderRead.line,
                 "the file holds 100 bytes, less than its 4644-byte header"},
        StopCase{"Revision4", [] { return changed([](Image& i) { i.revision = 4; }); },
                 checks::kRevision.line,
                 "its format revision is 4, not 5 (FastEcho 1.41 writes revision 5; 1.42 and later "
                 "write "
                 "6, which tolvane does not read)"},
        StopCase{"TextFile",
                 [] {
                   // The text overwrites the start of a well-formed image, so the size is right
                   // and the revision check is the first to fail. The revision is the first two
                   // bytes, low byte first: ";" is 0x3B and the blank 0x20, which gives 0x203B, or
                   // 8251.
                   Bytes b = changed([](Image&) {});
                   const std::string text = "; SQUISH.CFG, not FastEcho's\r\n";
                   std::copy(text.begin(), text.end(), b.begin());
                   return b;
                 },
                 checks::kRevision.line,
                 "its format revision is 8251, not 5 (FastEcho 1.41 writes revision 5; 1.42 and "
                 "later write 6, which tolvane does not read); its first bytes are text: it looks "
                 "like a text file"},
        StopCase{"OffsetZero", [] { return changed([](Image& i) { i.offset = 0; }); },
                 checks::kOffsetSet.line,
                 "its header gives the extension data no length (offset 0)"},
        StopCase{"Offset65536", [] { return changed([](Image& i) { i.offset = 65536; }); },
                 checks::kJunkGranted.line,
                 "65536 bytes of extension data" + kDos + " (at most 65535)"},
        StopCase{"Offset65537", [] { return changed([](Image& i) { i.offset = 65537; }); },
                 checks::kJunkRead.line,
                 "65537 bytes of extension data" + kDos + " (at most 65535)"},
        StopCase{"FileEndsInExtensionData", [] { return cut(fixture::kHeaderSize + 100); },
                 checks::kJunkRead.line,
                 "the file ends inside the extension data, after 100 of its 468 bytes"},
        StopCase{"NoAkaTable",
                 [] {
                   return changed([](Image& i) {
                     i.akaBlock = false;
                     // A block of another type keeps the extension data from being empty, so the
                     // file passes the checks on its length and stops where the table is looked
                     // for.
                     i.blocksBefore = {{3, Bytes(9, 0), {}}};
                   });
                 },
                 checks::kAkasFound.line,
                 "its extension data holds no AKA table (no block of type 7)"},
        StopCase{"NoNodes", [] { return changed([](Image& i) { i.nodes = 0; }); },
                 checks::kNodesGranted.line, "the node table is empty (0 nodes)"},
        StopCase{"Nodes215", [] { return changed([](Image& i) { i.nodes = 215; }); },
                 checks::kNodesGranted.line, "215 nodes" + kDos + " (at most 214)"},
        StopCase{"FileEndsInNodes",
                 [] {
                   Bytes b = changed([](Image& i) { i.nodes = 2; });
                   // One whole record of 306 bytes and 94 bytes of the second, hence "after 1 of
                   // its 2 records".
                   b.resize(kJunkEnd + 400);
                   return b;
                 },
                 checks::kNodesRead.line,
                 "the file ends inside the node table, after 1 of its 2 records"},
        StopCase{"NoAreas", [] { return changed([](Image& i) { i.areas.clear(); }); },
                 checks::kAreasGranted.line, "the area table is empty (0 areas)"},
        StopCase{"Areas400",
                 [] { return changed([](Image& i) { i.areas.assign(400, i.areas[0]); }); },
                 checks::kAreasGranted.line, "400 areas" + kDos + " (at most 399)"},
        StopCase{"FileEndsInAreas", [] { return cut(kJunkEnd + 306 + 100); },
                 checks::kAreasRead.line,
                 "the file ends inside the area table, after 0 of its 1 records"},
        StopCase{"Tail65536", [] { return changed([](Image& i) { i.tail.assign(65536, 1); }); },
                 checks::kTailGranted.line,
                 "65536 bytes of trailing data after the area table" + kDos + " (at most 65535)"},
        StopCase{"Tail65537", [] { return changed([](Image& i) { i.tail.assign(65537, 1); }); },
                 checks::kTailRead.line,
                 "65537 bytes of trailing data after the area table" + kDos + " (at most 65535)"}),
    support::RowName());

// A file the conversion refuses is shown whole, with each refusal where it
// belongs, and status 0.
TEST(Show, RefusalsOnTheirAreas) {
  Sandbox box;
  box.input(changed([](Image& i) {
    // The base image's own area is number 1, so the three added here are 2, 3 and 4 in the
    // messages.
    i.areas.push_back({.tag = "ODD", .type = 5, .path = "C:\\MSG\\ODD", .orderText = ""});
    // The table holds 11 entries, 0 to 10, so index 11 is the first one past its end.
    i.areas.push_back(
        {.tag = "FAR", .storage = 1, .akaIndex = 11, .path = "C:\\MSG\\FAR", .orderText = ""});
    // The same bad index as on FAR, but a JAM area gets no line, so its AKA is never needed and it
    // is not refused.
    i.areas.push_back({.tag = "FAR.JAM",
                       .storage = 3,
                       .akaIndex = 11,
                       .path = "C:\\MSG\\FARJAM",
                       .orderText = ""});
  }));
  const support::Outcome outcome = show(box);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  // Kept in a variable because it is expected twice: on its own area, and again as the reason for
  // refusing the file. FAR is refused too, but the first refusal in the table is the one given for
  // the file.
  const std::string odd = support::areaOfType(2, "ODD", 5);
  // Each line is searched for with its newline, so text added at its end fails the test too. The
  // last one must add up: 1 with a line, 1 without and 2 refused make the 4 areas.
  for (const std::string& line : {
           std::string("# area 1 (ONE): would be EchoArea, but tolvane refuses the file\n"),
           "# area 2 (ODD): refused: " + odd + "\n",
           "# area 3 (FAR): refused: " + support::areaOnAka(3, "FAR", 11, 11) + "\n",
           std::string("# area 4 (FAR.JAM): no line: stored as JAM (3)\n"),
           "# tolvane refuses this file and writes no SQUISH.CFG: " + odd + "\n",
           std::string("# 4 areas: 1 that would have a line (1 EchoArea), 1 without (1 JAM), 2 "
                       "refused; area lines are counted after the netmail line\n"),
       }) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "in\n" << outcome.out;
  }
}

// A text that would end a line of SQUISH.CFG is refused where it stands:
// the header's under the AKA table, an area's on its area.
TEST(Show, LineBreaksRefusedWhereTheyStand) {
  Sandbox box;
  box.input(changed([](Image& i) {
    // Written out as it stands, this would put "LogFile X" on a line of its own in SQUISH.CFG,
    // where it would count as a statement.
    i.originText = "BBS\r\nLogFile X";
    // The description shows the line feed as %0A, so the broken tag cannot break the description's
    // own lines either.
    i.areas.push_back({.tag = "T\nAG", .path = "C:\\MSG\\TAG", .orderText = ""});
  }));
  const support::Outcome outcome = show(box);
  EXPECT_EQ(outcome.status, 0);
  for (const std::string& line : {
           "# tolvane refuses this file: " + support::breaksLine("origin") + "\n",
           std::string("# area 2 (T%0AAG): refused: area 2: its tag holds CR, LF or Ctrl-Z\n"),
       }) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "in\n" << outcome.out;
  }
}

// The trailing bytes of a huge file are counted in 64 bits: 30 GiB, a hole
// where the host allows one, never a count stuck at 32 bits.
TEST(Show, TrailingGibibytesCountedWhole) {
  Sandbox box;
  const Bytes bytes = support::baseImage().bytes();
  box.input(bytes);
  // 30 * 2^30 is 32212254720. Cut to 32 bits it would be 2147483648, still far over the limit, so
  // status and check would look right and just the printed number can tell the difference.
  const std::uint64_t trailing = std::uint64_t{30} << 30;
  // The base image already ends in 2 trailing bytes. They are taken off the new size so that the
  // trailing data comes to exactly `trailing` bytes and not 2 more.
  if (!support::extendSparse(box.feDir() / "FASTECHO.CFG", bytes.size() - 2 + trailing)) {
    GTEST_SKIP() << "this host cannot hold a file of 30 GiB here";
  }
  const support::Outcome outcome = show(box);
  EXPECT_EQ(outcome.status, 1);
  // Searched for and not compared whole, from the colon before the count, so that no digit can
  // stand in front of the number unnoticed.
  EXPECT_NE(outcome.err.find(": 32212254720 bytes of trailing data after the area table" + kDos +
                             " (at most 65535) (check 70)\n"),
            std::string::npos)
      << outcome.err;
}

TEST(Show, RefusedAkaTableAfterTheTable) {
  Sandbox box;
  box.input(changed([](Image& i) {
    // The block claims all 11 entries, 11 * 42 = 462 bytes, but the extension data ends after 400
    // of them. That leaves 9 whole entries (378 bytes) and part of a tenth. The size with the
    // block head, 406, is what the description gives as junk.
    i.akaLength = 462;
    i.junkSize = fixture::kBlockHeadSize + 400;
  }));
  const support::Outcome outcome = show(box);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("akas 11\naka 0 2:240/1.0 alpha\njunk 406\n"
                             "# the AKA table holds 9 entries of 42 bytes; the header's AKA count "
                             "(FastEcho 1.41) is 0, which does not match\n"
                             "# tolvane refuses this file: " +
                             support::cutAkaTable(400, 462) + "\n"),
            std::string::npos)
      << outcome.out;
  // The areas themselves are in order here, so the place of the line is still given. In
  // RefusalsOnTheirAreas, where areas are refused, the same remark comes without one.
  EXPECT_NE(
      outcome.out.find("# area 1 (ONE): would be EchoArea, area line 1 of 1, but tolvane refuses "
                       "the file\n"),
      std::string::npos)
      << outcome.out;
}

class ShowCommandLine : public testing::TestWithParam<support::CommandCase> {};

TEST_P(ShowCommandLine, StreamsAndStatus) {
  Sandbox box;
  box.input(support::baseImage());
  // For the case that names a folder where a file belongs.
  std::filesystem::create_directory(box.feDir() / "folder");
  // A real file with the name of an option. A plain -x must still be refused as an unknown option
  // although the file is there, and after "--" the same word must open it.
  support::writeFile(box.feDir() / "-x", support::baseImage().bytes());
  // Holds just the program's name; the arguments and the surroundings differ from case to case and
  // come from the CommandCase.
  support::Invocation invocation = box.invocation({"tolvane-show"});
  invocation.program = support::showProgram();
  invocation.cwd = box.feDir();
  support::expectCommandLine(GetParam(), invocation);
}

using support::CommandCase;

// Several cases fix which rule wins when more than one applies. --help is obeyed even after one
// file too many, and an unknown option is reported before the surplus file. With no file named, FE
// gives the folder, so FE set to "." shows up in the title as "./FASTECHO.CFG".
INSTANTIATE_TEST_SUITE_P(
    Show, ShowCommandLine,
    testing::Values(
        CommandCase{"Help", {"--help"}, "Usage: tolvane-show [FILE]\nShows", "", 0, true},
        CommandCase{"HelpAfterTwoFiles",
                    {"FASTECHO.CFG", "FASTECHO.CFG", "--help"},
                    "Usage: tolvane-show [FILE]\nShows",
                    "",
                    0,
                    true},
        CommandCase{"Version", {"--version", "x"}, support::versionLine("tolvane-show"), "", 0},
        CommandCase{"FileFromFe", {}, support::show::title("./FASTECHO.CFG"), "", 0, true, "."},
        CommandCase{"FileNamed",
                    {"FASTECHO.CFG"},
                    support::show::title("FASTECHO.CFG"),
                    "",
                    0,
                    true,
                    std::nullopt,
                    true},
        CommandCase{"DashDashBeforeAFileNamedLikeAnOption",
                    {"--", "-x"},
                    support::show::title("-x"),
                    "",
                    0,
                    true},
        CommandCase{"NoFileAndNoFe",
                    {},
                    "",
                    support::show::usageError("no file given, and FE is not set"),
                    2,
                    false,
                    std::nullopt,
                    true},
        CommandCase{"UnknownOption", {"-x"}, "", support::show::usageError("unknown option -x"), 2},
        CommandCase{"UnknownOptionAfterTwoFiles",
                    {"FASTECHO.CFG", "FASTECHO.CFG", "--unix"},
                    "",
                    support::show::usageError("unknown option --unix"),
                    2},
        CommandCase{"TwoFiles",
                    {"FASTECHO.CFG", "FASTECHO.CFG"},
                    "",
                    support::show::usageError("one file at most"),
                    2},
        CommandCase{"Missing", {"NONE.CFG"}, "", support::show::cannotOpen("NONE.CFG"), 2},
        CommandCase{"Folder", {"folder"}, "", support::show::cannotOpen("folder"), 2}),
    support::RowName());

// The version of --version is the one in every man page.
TEST(Show, ManPagesCarryTheVersion) {
  for (const char* page : {"tolvane.1", "tolvane-show.1", "tolvane-check.1"}) {
    const std::string text = support::readFile(std::filesystem::path(TOLVANE_SOURCE_DIR) / page);
    // Only the first line counts, so a version mentioned further down does not hide an old one in
    // the page's heading. The quotes are part of the search: a longer version that merely starts
    // the same does not match.
    const std::string th = text.substr(0, text.find('\n'));
    EXPECT_NE(th.find("\"tolvane " + std::string(tolvane::kVersion) + "\""), std::string::npos)
        << page << ": " << th;
  }
}

// ---- the round trip -----------------------------------------------------------

// Random systems, damaged now and then: every piece, text and count the
// description must carry, at the edges the loader cares about.
class RandomImages {
 public:
  // One seed gives the same run of images each time, so a failure at "random image 17" can be had
  // again by taking the eighteenth image of that seed. Adding, removing or moving a single draw
  // changes every image after it.
  explicit RandomImages(unsigned seed) : rng_(seed) {}

  // Builds one file in three steps: random pieces, at times one damaged field, at times a cut in
  // the finished bytes. Many results are files that tolvane-show stops on or the conversion
  // refuses. That is intended, since the round trip has to hold for those as well.
  Bytes next() {
    Image image;
    image.flags = pick(4) == 0 ? static_cast<std::uint32_t>(rng_()) : 0x40u * pick(2);
    image.netmailPath = text(112);
    image.netFilePath = text(56);
    image.outboundPath = pick(3) == 0 ? text(168) : "C:\\FD\\" + text(20);
    // The eight origin lines of 56 bytes share one field of 448 bytes that starts with the origin,
    // so a text of 800 runs over all of them and beyond.
    image.originText = text(pick(8) == 0 ? 800 : 70);
    for (std::size_t k = 1; k < 8; ++k) {
      image.originLines[k] = pick(3) == 0 ? text(56) : "";
    }
    // Now and then a NoArcPath that runs into the packer table, or past it.
    image.noArcPath = pick(2) == 0 ? text(40) : "";
    if (pick(8) == 0) {
      image.noArcPath = std::string(150 + pick(60), 'N') + text(pick(3) == 0 ? 600 : 12);
    }
    for (auto& packer : image.packers) {
      if (pick(3) == 0) {
        packer = {text(4), text(54), text(2)};
      }
    }
    if (pick(2) == 0) {
      // 0 to 16, against a table that usually holds 11, so the header's count falls below, on and
      // above the real number.
      image.akaCount = static_cast<std::uint16_t>(pick(17));
    }
    for (auto& aka : image.akas) {
      if (pick(2) == 0) {
        aka = {number(), static_cast<std::uint16_t>(pick(3) == 0 ? 0 : number()), number(),
               number(), text(34)};
      }
    }
    // An entry takes 42 bytes. 462 is the full table of 11 and stands here three times to be drawn
    // more often; 461 cuts the last entry by a byte, while 504, 672 and 714 hold 12, 16 and 17
    // entries.
    const std::uint16_t lengths[] = {0, 42, 126, 420, 461, 462, 462, 462, 504, 672, 714};
    image.akaLength = lengths[pick(std::size(lengths))];
    image.akaBlock = pick(12) != 0;
    image.blocksBefore = blocks();
    image.blocksAfter = blocks();
    // Sets the size without regard to the blocks chosen above, so the extension data may end
    // inside a block or run on after the last one.
    if (pick(6) == 0) {
      image.junkSize = static_cast<std::uint32_t>(pick(900));
    }
    // Mostly 0, and the loop below may add no record either, so now and then the node table is
    // empty, which is one of the stops.
    image.nodes = pick(4) == 0 ? pick(3) : 0;
    for (std::size_t n = pick(5); n > 0; --n) {
      fixture::Node node;
      node.zone = number();
      node.net = number();
      node.node = number();
      node.point = number();
      node.flags = static_cast<std::uint16_t>(pick(2) == 0 ? 0x0400 : rng_());
      node.password = pick(2) == 0 ? text(9) : "";
      if (pick(3) == 0) {
        node.arcdest = pick(2) == 0 ? tolvane::Address{node.zone, node.net, node.node, node.point}
                                    : tolvane::Address{number(), number(), number(), number()};
      }
      // Up to five links to conferences 0 to 11, the range most areas below are drawn from, so
      // that links and areas meet. The same conference may come up twice.
      for (std::size_t a = pick(6); a > 0; --a) {
        node.areas.push_back(static_cast<std::uint16_t>(pick(12)));
      }
      image.nodeRecords.push_back(node);
    }
    for (std::size_t a = 1 + pick(8); a > 0; --a) {
      // Most values are ones the conversion accepts, with a few beyond its limits: type 5, which
      // is refused, an AKA index up to 15 in a table of 11, and conference 3000, which has no link
      // bit.
      image.areas.push_back(
          {.tag = text(41),
           .type = static_cast<std::uint8_t>(pick(20) == 0 ? 5 : pick(5)),
           .orderKey = static_cast<std::uint8_t>(pick(32)),
           .storage = static_cast<std::uint8_t>(pick(8)),
           .akaIndex = static_cast<std::uint8_t>(pick(6) == 0 ? pick(16) : pick(3)),
           .path = text(56),
           .orderText = text(42),
           .origin = static_cast<std::uint8_t>(pick(8)),
           .board = static_cast<std::uint16_t>(pick(2) == 0 ? 0x4000 : pick(201)),
           .conference = static_cast<std::uint16_t>(pick(10) == 0 ? 3000 : pick(12))});
    }
    image.tail = Bytes(pick(5) == 0 ? 0 : pick(40));
    for (auto& byte : image.tail) {
      byte = static_cast<std::uint8_t>(rng_());
    }
    // Must come before bytes(), since it changes fields of the image. The cut below works on the
    // finished bytes and can fall anywhere, from an empty file to one kept whole, which is why 1
    // is added to the size.
    damage(image);
    Bytes bytes = image.bytes();
    if (pick(10) == 0) {
      bytes.resize(pick(bytes.size() + 1));
    }
    return bytes;
  }

 private:
  // A number from 0 to n - 1. For n = 0 it gives 0 without drawing, as a remainder by zero is
  // undefined.
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  // Two times in three below 40, the size of everyday address parts; otherwise any 16-bit value.
  std::uint16_t number() { return static_cast<std::uint16_t>(pick(3) == 0 ? rng_() : pick(40)); }

  // Up to `field` bytes, now and then all of it (no NUL left), with spaces,
  // the escape, control and high bytes and now and then a NUL.
  std::string text(std::size_t field) {
    // The NUL is added apart because a string built from a literal ends at the first NUL. It has
    // to stay the last byte, as the choice below leaves it out by its place.
    static const std::string kBytes = std::string("ABCabc.:\\_- %#=\t\r\n\x7f\x82\xe9\xff") + '\0';
    // One time in five the whole field is filled; otherwise the text has at most 12 bytes, or
    // fewer in a smaller field such as a packer's 2-byte list prefix.
    const std::size_t length = pick(5) == 0 ? field : pick(std::min<std::size_t>(field, 12) + 1);
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
      // One character in four comes from kBytes, the rest are capitals. Of the 23 bytes there, the
      // NUL is at index 22: pick(22) cannot reach it, and just one time in eight pick(23) is used,
      // which can.
      out += pick(4) == 0 ? kBytes[pick(kBytes.size() - (pick(8) == 0 ? 0 : 1))]
                          : static_cast<char>('A' + pick(26));
    }
    return out;
  }

  std::vector<fixture::ExtensionBlock> blocks() {
    std::vector<fixture::ExtensionBlock> out;
    for (std::size_t b = pick(4) == 0 ? 1 + pick(3) : 0; b > 0; --b) {
      // Type 7, the AKA table's own, comes up more often than the others, so that a second table
      // may stand before or after the real one and the choice between them is tested.
      fixture::ExtensionBlock block{static_cast<std::uint16_t>(pick(3) == 0 ? 7 : pick(10)),
                                    Bytes(pick(60)), std::nullopt};
      for (auto& byte : block.body) {
        byte = static_cast<std::uint8_t>(pick(3) == 0 ? rng_() : 0);
      }
      // Gives the block a length that need not fit its body, so whoever walks the blocks may land
      // in the middle of one or past the end of the data.
      if (pick(6) == 0) {
        block.length = static_cast<std::uint16_t>(pick(3) == 0 ? rng_() : pick(80));
      }
      out.push_back(block);
    }
    return out;
  }

  void damage(Image& image) {
    // Five of the 14 draws change a field, at most one per image; the other nine leave the image
    // alone.
    switch (pick(14)) {
      case 0:
        // 0 to 6, so 5, the one revision that is read, is among them and the image may come out
        // unharmed.
        image.revision = static_cast<std::uint16_t>(pick(7));
        break;
      case 1:
        image.offset = static_cast<std::uint32_t>(pick(3) == 0 ? rng_() : pick(1000));
        break;
      case 2:
        // A count in the header that need not match the records that follow. If it is too high,
        // areas are read as nodes or the file ends early; if too low, nodes are read as areas.
        image.nodeCnt = static_cast<std::uint16_t>(pick(3) == 0 ? rng_() : pick(8));
        break;
      case 3:
        image.areaCnt = static_cast<std::uint16_t>(pick(3) == 0 ? rng_() : pick(12));
        break;
      case 4:
        // 65535, 65536 or 65537 bytes: the largest tail allowed and the two sizes that stop at
        // different checks in the Stops suite.
        image.tail.resize(65535 + pick(3), 0x55);
        break;
      default:
        break;
    }
  }

  std::mt19937 rng_;
};

TEST(RoundTrip, RandomImagesInProcess) {
  RandomImages images(20261222);
  for (int i = 0; i < 600; ++i) {
    const Bytes bytes = images.next();
    // An empty string means no difference; otherwise the text says what differs, and the failed
    // comparison prints it. All of this runs inside the test program, so hundreds of images cost
    // little.
    const std::string difference = support::roundTripDifference(bytes);
    ASSERT_EQ(difference, "") << "random image " << i;
  }
}

// The round trip as a sysop does it: tolvane-show FILE > TEXT, mkimage TEXT
// AGAIN, and both files converted in both modes, compared byte for byte.
void expectRoundTrip(const Bytes& bytes, const std::string& what) {
  // Two boxes, so that the rebuilt file cannot be mistaken for the first one and each conversion
  // writes a SQUISH.CFG of its own.
  Sandbox first;
  Sandbox again;
  first.input(bytes);
  const support::Outcome shown = show(first);
  // The text is passed on even when tolvane-show stopped with status 1: what it printed must still
  // be enough to rebuild a file that stops in the same way.
  support::writeFile(again.workDir() / "shown.txt", shown.out);
  support::Invocation mkimage;
  mkimage.program = support::mkimageProgram();
  mkimage.argv = {"mkimage", "shown.txt", (again.feDir() / "FASTECHO.CFG").string()};
  mkimage.cwd = again.workDir();
  const support::Outcome built = support::runTolvane(mkimage);
  // A failure here ends this function but not the calling test, so a loop in the caller goes on to
  // its next input. `what` is in each message to tell the inputs apart.
  ASSERT_EQ(built.err, "") << what;
  ASSERT_EQ(built.status, 0) << what;

  const support::Outcome shownAgain = show(again);
  // show() names both files FASTECHO.CFG, so even the titles agree and the outputs can be compared
  // whole, stops and refusals included.
  EXPECT_EQ(shownAgain.out, shown.out) << what;
  EXPECT_EQ(shownAgain.err, shown.err) << what;
  EXPECT_EQ(shownAgain.status, shown.status) << what;
  // Both modes run in the same pair of boxes, so the second finds whatever SQUISH.CFG the first
  // left. That is the same on both sides as long as the files convert alike.
  for (const char* mode : {"-4d", "-5d"}) {
    const support::Outcome was = first.run({"tolvane", mode});
    const support::Outcome is = again.run({"tolvane", mode});
    EXPECT_EQ(is.err, was.err) << what << " " << mode;
    EXPECT_EQ(is.status, was.status) << what << " " << mode;
    EXPECT_EQ(again.squish(), first.squish()) << what << " " << mode;
  }
}

TEST(RoundTrip, Example) {
  const std::string example =
      support::readFile(std::filesystem::path(TOLVANE_SOURCE_DIR) / "examples" / "FASTECHO.CFG");
  expectRoundTrip(Bytes(example.begin(), example.end()), "the example");
}

TEST(RoundTrip, BenchInputs) {
  support::TempDir dir;
  std::filesystem::create_directory(dir / "largest");
  std::filesystem::create_directory(dir / "one");
  support::Invocation mkbench;
  mkbench.program = MKBENCH_PATH;
  mkbench.argv = {"mkbench", (dir / "largest").string(), (dir / "one").string()};
  // Fatal, since the loop below reads the files this run writes into the two folders.
  ASSERT_EQ(support::runTolvane(mkbench).status, 0);
  for (const char* input : {"largest", "one"}) {
    const std::string bytes = support::readFile(dir / input / "FASTECHO.CFG");
    expectRoundTrip(Bytes(bytes.begin(), bytes.end()), input);
  }
}

TEST(RoundTrip, RandomImagesThroughThePrograms) {
  // Another seed than in the in-process test, so these are other systems. Each image takes seven
  // program runs, two of tolvane-show, one of mkimage and four of tolvane, which makes 175 for the
  // 25.
  RandomImages images(1);
  for (int i = 0; i < 25; ++i) {
    expectRoundTrip(images.next(), "random image " + std::to_string(i));
  }
}

}  // namespace
