// tolvane-nodes' text builders in-process: what NODES.CFG and ROUTE.CFG say
// and which warnings come with them, for images laid out by the fixture
// builder; and how the SQUISH.CFG found is read.

#include "squish/nodes_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/version.h"
#include "fastecho/loader.h"
#include "fastecho/nodes.h"
#include "fastecho/shown_text.h"
#include "fastecho/source.h"
#include "rows.h"
#include "sandbox.h"
#include "squish/existing_squish.h"
#include "squish/ordering.h"
#include "squish/text_words.h"

namespace {

using fixture::Image;
using fixture::Node;
using namespace std::string_literals;

// What one run of the builder yields, copied out as plain values so that a test can look at it
// after the image and the plan behind it are gone. `warnings` stays in the order the builder gave
// them, and the tests compare that order too.
struct Planned {
  std::string route;
  std::string nodes;
  std::vector<std::string> warnings;
};

// Takes an image through the steps in the order they depend on one another: load the bytes, order
// the areas, collect the nodes, read the SQUISH.CFG, then build the plan from all of these.
// `squish` as nullopt means that no SQUISH.CFG was found, which is not the same as an empty one:
// the first hands the plan a null pointer, the second a pointer to the facts of an empty text.
Planned plan(const fixture::Bytes& bytes, const std::optional<std::string>& squish,
             std::string_view name = "FASTECHO.CFG") {
  // The image is filled in place, so it has to be loaded before `orderAreas` and `NodeList` look
  // at it. It lives on the heap, and the areas, nodes and facts are locals declared before `made`,
  // so they outlive it whether or not it keeps references to them.
  tolvane::MemorySource in(bytes);
  const auto image = std::make_unique<tolvane::ConfigImage>();
  tolvane::loadImage(in, *image);
  const tolvane::AreaList alist = tolvane::orderAreas(*image);
  const tolvane::NodeList nodes(*image);
  std::optional<tolvane::ExistingSquish> facts;
  // `facts` must keep its value until the plan has written its texts, since the plan gets its
  // address. It is therefore a local of the whole function and not of this block.
  if (squish) {
    facts = tolvane::readExistingSquish(*squish);
  }
  const tolvane::NodesPlan made(
      {*image, alist, nodes, facts ? &*facts : nullptr, name, tolvane::kVersion});
  // The texts are taken before the warnings, and all three are moved out of the plan's reach
  // before it goes out of scope.
  Planned out;
  out.route = made.routeText();
  out.nodes = made.nodesText();
  out.warnings = made.warnings();
  return out;
}

// Compared byte for byte, CRLFs included. If the wording of this block changes in the builder and
// not here, `body()` no longer strips it and the rows whose NODES.CFG starts with it fail.
const std::string kLogFile =
    "; Squish logs nothing without a LogFile, and stops when it cannot open its log:\r\n"
    "; the folder it runs in is the one that surely exists. Its log names the\r\n"
    "; password it expected of a packet it set aside: keep it as private as this file.\r\n"
    "LogFile SQUISH.LOG\r\n";

// NODES.CFG after its two comment lines, the Routing line and the LogFile
// that a SQUISH.CFG without one gets (the rows of LogFileLines show when).
std::string body(const std::string& nodes) {
  // Leaves `at` just after the third newline. A missing newline makes `find` return npos, and npos
  // + 1 wraps to 0, so a text with too few lines is searched again from its start and shows up as
  // a mismatch, not as an exception.
  std::size_t at = 0;
  for (int line = 0; line < 3; ++line) {
    at = nodes.find('\n', at) + 1;
  }
  // The block is optional, so it is skipped only when it stands exactly here. `compare` clips its
  // range to what is left of the text, so a NODES.CFG shorter than the block just compares
  // unequal.
  if (nodes.compare(at, kLogFile.size(), kLogFile) == 0) {
    at += kLogFile.size();
  }
  return nodes.substr(at);
}

// Ends each piece in CRLF, the last one too, so results can be joined with `+`. An empty list
// gives an empty string, the same as an expected body of "".
std::string lines(std::initializer_list<std::string> each) {
  std::string out;
  for (const auto& line : each) {
    out += line + "\r\n";
  }
  return out;
}

// One node, 2:240/5, linked to the base image's area ONE (conference 0),
// sent bare packets; the SQUISH.CFG of every row turns secure mode on, so
// that NODES.CFG has no Secure line.
Image oneNode() {
  // `image.nodes` counts records that lie before those of `nodeRecords`, as the offset in
  // `withArcdest` shows. Setting it to 0 makes this node the first record, which the warnings call
  // node record 1. The `{0}` is the list of conference numbers the node is linked to.
  Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {Node{2, 240, 5, 0, 0xF000, "", {0}, {}}};
  return image;
}

// Each counted Secure line flips the mode, so one line leaves it on. The row with SECURE, secure
// and "Secure ; on" has three that count (those after a \";\" do not) and expects no Secure line
// in NODES.CFG; the row with two ends up off and expects one.
const std::string kSecureOn = "Secure\r\n";

// Writes `address` as the arcdest of node record `record` (at 8 of the
// record), which the description does not carry.
fixture::Bytes withArcdest(const Image& image, std::size_t record,
                           std::initializer_list<std::uint16_t> address) {
  fixture::Bytes bytes = image.bytes();
  // The record's place is worked out from the layout: header, junk, then fixed-size node records,
  // with the `image.nodes` ones first. For `oneNode()` and record 0 that is the header size plus
  // the junk size plus 8. It has to be computed from the same image that `bytes()` laid out, or
  // the patch lands in another field.
  std::size_t at =
      fixture::kHeaderSize + image.junk().size() + (image.nodes + record) * fixture::kNodeSize + 8;
  for (const std::uint16_t part : address) {
    // Each part takes two bytes, low byte first, whatever the host's byte order: 240 becomes F0
    // 00. The four parts of an address thus fill eight bytes. Nothing checks the end of `bytes`,
    // so `record` must exist.
    bytes[at++] = static_cast<std::uint8_t>(part);
    bytes[at++] = static_cast<std::uint8_t>(part >> 8);
  }
  return bytes;
}

// oneNode() changed by `change`, laid out.
std::function<fixture::Bytes()> oneNodeWith(std::function<void(Image&)> change) {
  // `change` is captured by value because the returned function is stored in the table of rows and
  // called later, when the row runs. Each call starts from a fresh `oneNode()`, so rows cannot
  // affect each other.
  return [change] {
    Image image = oneNode();
    change(image);
    return image.bytes();
  };
}

// `area` is the tag as the warning shows it, with control bytes already escaped, and not the raw
// tag: a tag holding byte 2 is passed here as \"B%02;D\".
std::string misread(const std::string& area, const std::string& why) {
  return "area " + area + ": " + why +
         ": Squish does not read its line as written, so it gets no links line (tolvane-check "
         "shows the fix)";
}

// FrontDoor (attach mailer) and nodes 2:240/5 and 21:240/5, packed by ZIP.
void attachTwoZones(Image& image) {
  // Expects an image that already has one node record, since it changes record 0 below. It gives a
  // starting point: a row may replace the nodes afterwards and keep the mailer flag, folder and
  // packer set here.
  image.flags = 0x10;
  image.outboundPath = "C:\\FD\\OUT";
  // Clears the 0xF000 that `oneNode()` sets for bare packets. With it the node would be left out
  // of the Pack line and bring a warning under ArcmailAttach, as the row with the long outbound
  // folder shows.
  image.nodeRecords[0].flags = 0;
  // Net and node are the same as in record 0 and the zone alone differs. That one pair calls for
  // CheckZones and makes the two bundle names collide when they share a folder.
  image.nodeRecords.push_back(Node{21, 240, 5, 0, 0x0000, "", {}, {}});
  // Writes the packer's name over three bytes of the header, outside the fields the description
  // carries. The expected \"Pack ZIP\" line is read from there.
  image.headerPatches = {{1308, 'Z'}, {1309, 'I'}, {1310, 'P'}};
}

// The order matters beyond the joined text: the row with two nodes in one zone needs no CheckZones
// and picks entries 3 and 4 by index, so a line added before them would shift what it expects. The
// strings behind this list live as long as the list itself, because it is initialized directly
// from the braces.
const std::initializer_list<std::string> kAttachLines = {
    "; Two nodes differ only in their zone: without CheckZones Squish would match",
    "; their passwords and links without zones and take them for one.",
    "CheckZones",
    "; FastEcho's mailer reads netmail file attaches: Squish sends each bundle as an",
    "; attach through the netmail area instead of a BinkleyTerm outbound.",
    "ArcmailAttach"};

// One image, one SQUISH.CFG and the exact output expected of them. `bytes` is a function, not the
// bytes themselves, so an image is laid out when its own row runs and a failure in building it
// belongs to that row.
struct PlanCase : support::Row {
  std::function<fixture::Bytes()> bytes;
  std::optional<std::string> squish;
  std::string body;  // NODES.CFG after the Routing line
  std::vector<std::string> warnings;
};

class Plans : public testing::TestWithParam<PlanCase> {};

// Both comparisons are of the whole result: an extra comment line, an extra warning or a changed
// order fails a row just as a missing one does.
TEST_P(Plans, WriteThisTextWithTheseWarnings) {
  const PlanCase& c = GetParam();
  const Planned made = plan(c.bytes(), c.squish);
  EXPECT_EQ(body(made.nodes), c.body);
  EXPECT_EQ(made.warnings, c.warnings);
}

const std::string kOneLink = "EchoArea ONE C:\\MSG\\ONE -$ 2:240/5.0";

INSTANTIATE_TEST_SUITE_P(
    NodesText, Plans,
    testing::Values(
        PlanCase{{"ControlBytesOfTagsShownAsEscapesInComments"},
                 [] {
                   Image image = oneNode();
                   // The storage value 0 is what makes the area come out as a comment with its
                   // links and not as an EchoArea line. The escape \\x01 ends at the S, which is
                   // no hex digit, so the tag has byte 1 followed by SON.
                   image.areas.push_back({.tag = "HUD\x01SON\x7F",
                                          .storage = 0,
                                          .path = "",
                                          .orderText = "",
                                          .conference = 1});
                   image.nodeRecords[0].areas = {0, 1};
                   // The flags differ from the first node's in the bit 0x0400 alone, and that bit
                   // makes the node passive: it is missing from the links of ONE and HUD and is
                   // named in a comment with the areas it is linked to.
                   image.nodeRecords.push_back(Node{2, 240, 6, 0, 0xF400, "", {0, 1}, {}});
                   return image.bytes();
                 },
                 kSecureOn,
                 lines({kOneLink,
                        "; not converted, area HUD%01SON%7F (stored as Hudson), links: 2:240/5.0",
                        "; passive node 2:240/6.0, linked to: ONE HUD%01SON%7F"}),
                 {}},
        // An area whose only links are passive gets no links line, and its
        // comment says why.
        PlanCase{{"AreaLinkedOnlyToPassiveNodes"},
                 oneNodeWith([](Image& image) {
                   // Conference 1 appears in the passive node's list only, while ONE has both
                   // nodes. ONE therefore keeps its line with 2:240/5.0 alone, and TWO is left
                   // with no node to write.
                   image.areas.push_back(
                       {.tag = "TWO", .path = "C:\\MSG\\TWO", .orderText = "", .conference = 1});
                   image.nodeRecords.push_back(Node{2, 240, 6, 0, 0xF400, "", {0, 1}, {}});
                 }),
                 kSecureOn,
                 lines({kOneLink,
                        "; area TWO is linked only to passive nodes, named below: it gets no "
                        "links line",
                        "; passive node 2:240/6.0, linked to: ONE TWO"}),
                 {}},
        PlanCase{
            {"LinksInEveryWordOfTheBitmapAndOfEachRecordOfANode"},
            oneNodeWith([](Image& image) {
              // The conferences 63 and 64 lie on either side of a 64-bit boundary and 130 falls in
              // the third such word. They are added out of numeric order, and the expected lines
              // follow the order of the areas, not that of the conference numbers.
              image.areas.push_back(
                  {.tag = "C130", .path = "C:\\MSG\\C", .orderText = "", .conference = 130});
              image.areas.push_back(
                  {.tag = "A63", .path = "C:\\MSG\\A", .orderText = "", .conference = 63});
              image.areas.push_back(
                  {.tag = "B64", .path = "C:\\MSG\\B", .orderText = "", .conference = 64});
              // Bits past every area's conference are no link of any.
              image.nodeRecords.push_back(Node{2, 240, 7, 0, 0xF000, "", {63, 131, 2047}, {}});
              // The address is that of record 1, so the two records count as one node. Its links
              // become 0 from the first and 64 and 130 from this one, which is why ONE, B64 and
              // C130 all name 2:240/5.0. Record numbers in the warning start at 1, and this is the
              // third.
              image.nodeRecords.push_back(Node{2, 240, 5, 0, 0xF000, "", {64, 130}, {}});
            }),
            kSecureOn,
            lines({kOneLink, "EchoArea C130 C:\\MSG\\C -$ 2:240/5.0",
                   "EchoArea A63 C:\\MSG\\A -$ 2:240/7.0", "EchoArea B64 C:\\MSG\\B -$ 2:240/5.0"}),
            {"node record 3 (2:240/5.0) has the address of node record 1: one node, the "
             "links of both, the password, flags and arcdest of the first"}},
        PlanCase{
            {"ControlBytesOfAMisreadTagShownAsEscapes"},
            oneNodeWith([](Image& image) {
              // Shares conference 0 with ONE, so the node is linked to it as well. The area has no
              // line because of its tag and not for want of links. The warning escapes the control
              // byte but shows the \";\" as it is.
              image.areas.push_back(
                  {.tag = "B\x02;D", .path = "C:\\MSG\\BAD", .orderText = "", .conference = 0});
            }),
            kSecureOn,
            lines({kOneLink}),
            {misread("B%02;D", "its tag holds a blank, tab, backspace or \";\"")}},
        PlanCase{{"TagWithABlankGetsNoLinksLine"},
                 oneNodeWith([](Image& image) { image.areas[0].tag = "ONE TWO"; }),
                 kSecureOn,
                 "",
                 {misread("ONE TWO", "its tag holds a blank, tab, backspace or \";\"")}},
        PlanCase{{"TagOfAnotherAreaInOtherCaseGivesBothNoLinksLine"},
                 oneNodeWith([](Image& image) {
                   // Has conference 0 too, so without the clash both areas would get a line.
                   // Neither tag wins: each is reported with the other's place in the list,
                   // counted from 1.
                   image.areas.push_back(
                       {.tag = "one", .path = "C:\\MSG\\ONE2", .orderText = "", .conference = 0});
                 }),
                 kSecureOn,
                 "",
                 {misread("ONE", "its tag is also that of area 2 (one), without regard to case"),
                  misread("one", "its tag is also that of area 1 (ONE), without regard to case")}},
        PlanCase{
            {"TagOfTheNetmailAreaInOtherCase"},
            oneNodeWith([](Image& image) { image.areas[0].tag = "FASTECHO_NETMAIL_DIRECTORY"; }),
            kSecureOn,
            "",
            {misread("FASTECHO_NETMAIL_DIRECTORY",
                     "its tag is also that of the netmail area tolvane writes, without "
                     "regard to case")}},
        // tolvane refuses an area it writes with such a path; a passthrough
        // area, which it does not write, is left out here.
        PlanCase{{"CarriageReturnInAPassthroughPathLeavesItOut"},
                 oneNodeWith([](Image& image) {
                   // The value 7 marks the area as passthrough. Its path holds a CR, since \\r is
                   // an escape here while the other backslashes are doubled.
                   image.areas[0].storage = 7;
                   image.areas[0].path = "C:\\MSG\rONE";
                 }),
                 kSecureOn,
                 "",
                 {"passthrough area ONE left out: its path holds a CR, line feed or Ctrl-Z, where "
                  "the line or the file ends"}},
        PlanCase{{"PasswordFillingItsFieldGetsNoPasswordLine"},
                 oneNodeWith([](Image& image) { image.nodeRecords[0].password = "NINECHARS"; }),
                 kSecureOn,
                 lines({kOneLink}),
                 {"node 2:240/5.0: its packet password has 9 characters, which overrun Squish's "
                  "9-byte buffer: no Password line"}},
        PlanCase{{"ArcdestElsewhereIsACommentAndAWarning"},
                 [] {
                   // The address differs from the node's own in its node number, 99 against 5, so
                   // it is reported both in the file and as a warning. The EchoArea line still
                   // names 2:240/5.0.
                   return withArcdest(oneNode(), 0, {2, 240, 99, 0});
                 },
                 kSecureOn,
                 lines({kOneLink,
                        "; node 2:240/5.0: FastEcho sends its ARCmail to 2:240/99.0 "
                        "(not converted)"}),
                 {"node 2:240/5.0: FastEcho sends its ARCmail to 2:240/99.0; not converted, "
                  "since a Route would also readdress its packets and change their password"}},
        PlanCase{{"ArcdestOfItsOwnAddressIsNothing"},
                 [] {
                   // Equal to the node's own address in all four parts, so there is no detour to
                   // report and the output is the same as for a node without an arcdest.
                   return withArcdest(oneNode(), 0, {2, 240, 5, 0});
                 },
                 kSecureOn,
                 lines({kOneLink}),
                 {}},
        PlanCase{{"OwnPointsWithoutMailerFlagWarnWithoutBinkPoint"},
                 [] {
                   Image image = oneNode();
                   image.nodeRecords[0] = Node{2, 240, 1, 7, 0xF000, "", {0}, {}};
                   // A point too, but of 2:240/2, which is not one of the system's addresses. It
                   // must not show up in the warning, which lists 2:240/1.7 alone. It has no
                   // links, so it adds no line either.
                   image.nodeRecords.push_back(Node{2, 240, 2, 3, 0xF000, "", {}, {}});
                   return image.bytes();
                 },
                 kSecureOn,
                 lines({"EchoArea ONE C:\\MSG\\ONE -$ 2:240/1.7"}),
                 {"points of the system's own addresses (2:240/1.7) and no BinkPoint in "
                  "SQUISH.CFG: Squish files all their mail under the system's own address, one "
                  "bundle, which no mailer delivers (add BinkPoint when the mailer reads point "
                  "folders)"}},
        PlanCase{{"OwnPointsWithBinkleyTermWarnWhenSquishCfgLacksBinkPoint"},
                 [] {
                   Image image = oneNode();
                   // With a mailer flag set the warning has to be the same as in the row without
                   // one: what decides is whether SQUISH.CFG has a BinkPoint line.
                   image.flags = 0x40;
                   image.nodeRecords[0] = Node{2, 240, 1, 7, 0xF000, "", {0}, {}};
                   return image.bytes();
                 },
                 kSecureOn,
                 lines({"EchoArea ONE C:\\MSG\\ONE -$ 2:240/1.7"}),
                 {"points of the system's own addresses (2:240/1.7) and no BinkPoint in "
                  "SQUISH.CFG: Squish files all their mail under the system's own address, one "
                  "bundle, which no mailer delivers (add BinkPoint when the mailer reads point "
                  "folders)"}},
        PlanCase{{"OwnPointsWithBinkPointInSquishCfgInAnyCase"},
                 [] {
                   Image image = oneNode();
                   // The same point that brings the warning in the two rows before. The one
                   // difference is the lower-case \"binkpoint\" in SQUISH.CFG, which is enough to
                   // silence it.
                   image.nodeRecords[0] = Node{2, 240, 1, 7, 0xF000, "", {0}, {}};
                   return image.bytes();
                 },
                 kSecureOn + "binkpoint\r\n",
                 lines({"EchoArea ONE C:\\MSG\\ONE -$ 2:240/1.7"}),
                 {}},
        PlanCase{{"SecureOnInSquishCfgGivesNoSecureLine"},
                 [] { return oneNode().bytes(); },
                 "SECURE\r\nsecure\r\n; Secure\r\nAddress 2:240/1.0 ; Secure\r\nSecure ; on\r\n",
                 lines({kOneLink}),
                 {}},
        PlanCase{{"SecureOffInSquishCfgGivesASecureLine"},
                 [] { return oneNode().bytes(); },
                 "Secure\r\n\tsecure\r\n",
                 lines({"; Squish checks packet passwords only in secure mode: a packet with a "
                        "wrong",
                        "; password is set aside (.bad), and echomail from a node that is not a "
                        "link of",
                        "; its area goes to the bad area.", "Secure", kOneLink}),
                 {}},
        PlanCase{{"AttachZonesInFoldersOfTheirOwnNeedNoOutboundLine"},
                 oneNodeWith(attachTwoZones),
                 kSecureOn + "OutBound C:\\FD\\OUT\r\nOutbound C:\\FD\\Z21 21\r\n",
                 lines(kAttachLines) + lines({"Pack ZIP 2:240/5.0 21:240/5.0", kOneLink}),
                 {}},
        PlanCase{
            {"AttachZoneWhoseLineNamesTheMainFolderInOtherCaseIsParted"},
            oneNodeWith(attachTwoZones),
            kSecureOn + "OutBound C:\\FD\\OUT\r\nOutbound C:\\FD\\Z21 21\r\n" +
                "Outbound c:\\fd\\out\\ 21\r\n",
            lines(kAttachLines) +
                lines({"; Bundles of these zones would take the names of another zone's in "
                       "one folder:",
                       "; each gets a folder of its own (the mailer follows the attach's "
                       "path).",
                       "Outbound C:\\FD\\ZONE21 21", "Pack ZIP 2:240/5.0 21:240/5.0", kOneLink}),
            {}},
        PlanCase{{"AttachNodeAndPointOfOneBundleNameInOneZone"},
                 oneNodeWith([](Image& image) {
                   attachTwoZones(image);
                   // Replaces both nodes that `attachTwoZones` left. The numbers 16 and 32 are the
                   // net and node of the first and the node and point of the second, which gives
                   // both the same bundle name. Both are in zone 2, so a folder for each zone
                   // cannot part them and a warning is all that remains.
                   image.nodeRecords = {Node{2, 16, 32, 0, 0x0000, "", {0}, {}},
                                        Node{2, 5, 16, 32, 0x0000, "", {}, {}}};
                 }),
                 kSecureOn,
                 lines({kAttachLines.begin()[3], kAttachLines.begin()[4], "ArcmailAttach",
                        "Pack ZIP 2:16/32.0 2:5/16.32", "EchoArea ONE C:\\MSG\\ONE -$ 2:16/32.0"}),
                 {"nodes 2:16/32.0 and 2:5/16.32 have the same bundle name with ArcmailAttach, "
                  "and one zone cannot be parted"}},
        PlanCase{{"MoreThan128NodesUnderArcmailAttach"},
                 [] {
                   Image image = support::baseImage();
                   image.nodes = 0;
                   image.flags = 0x20;
                   image.headerPatches = {{1308, 'A'}, {1309, 'R'}, {1310, 'J'}};
                   // 129 is the smallest count past the limit of 128. The nodes have no areas, so
                   // no EchoArea line follows the Pack lines.
                   for (std::uint16_t n = 1; n <= 129; ++n) {
                     image.nodeRecords.push_back(Node{2, 241, n, 0, 0x0000, "", {}, {}});
                   }
                   return image.bytes();
                 },
                 kSecureOn,
                 [] {
                   std::string pack[3];
                   for (std::uint16_t n = 1; n <= 129; ++n) {
                     // A Pack line takes at most 64 nodes before another one starts. Nodes 1 to 64
                     // go to index 0 and 65 to 128 to index 1, and (129 - 1) / 64 = 2 puts the
                     // last one alone on the third line.
                     pack[(n - 1) / 64] += " 2:241/" + std::to_string(n) + ".0";
                   }
                   return lines(
                       {"; FastEcho's mailer reads netmail file attaches: Squish sends "
                        "each bundle as an",
                        "; attach through the netmail area instead of a BinkleyTerm "
                        "outbound.",
                        "ArcmailAttach", "Pack ARJ" + pack[0], "Pack ARJ" + pack[1],
                        "Pack ARJ" + pack[2]});
                 }(),
                 {"129 nodes with ArcmailAttach: past 128 unsent attaches Squish logs \"Too many "
                  "netmail attaches!\" (raise MaxAttach)"}},
        PlanCase{{"LongOutboundFolderUnderArcmailAttachShownEscaped"},
                 [] {
                   Image image = oneNode();
                   image.flags = 0x80;
                   // 3 + 50 + 4 = 57 bytes, two past the limit of 55. The byte 1 counts as one
                   // byte of the folder, though the warning shows it as the three characters %01.
                   image.outboundPath = "C:\\" + std::string(50, 'F') + "\\O\x01T";
                   // Bare packets and ArcmailAttach exclude each other, so no NoArc line is
                   // expected and the warning about it comes before the one about the folder.
                   image.nodeRecords[0].flags = 0xF000;
                   return image.bytes();
                 },
                 kSecureOn,
                 lines({"; FastEcho's mailer reads netmail file attaches: Squish sends each "
                        "bundle as an",
                        "; attach through the netmail area instead of a BinkleyTerm outbound.",
                        "ArcmailAttach", kOneLink}),
                 {"node 2:240/5.0 is sent bare packets, which Squish does not send with "
                  "ArcmailAttach: no NoArc, Squish's default packer",
                  "outbound folder C:\\" + std::string(50, 'F') +
                      "\\O%01T is longer than 55 bytes: an attach's subject holds 71, so the "
                      "bundle's path is cut"}}),
    support::RowName());

// Tags and paths of every length up to their whole fields, each field
// without a NUL at its full length, are written whole; tags the same but for
// the case of a letter anywhere in them are found however long, and tags
// that differ only in their last byte are not taken for the same; a control
// byte that Squish reads as part of the word leaves the line in.
TEST(NodesText, TagsAndPathsOfEveryLengthAreReadWhole) {
  // One node is linked to all the areas added below, so a tag or path that is read wrongly shows
  // up as a missing line. `oneNode()` has already put conference 0 in its links, the number the
  // first added area takes.
  Image image = oneNode();
  image.areas.clear();
  std::vector<std::string> written;
  std::vector<std::string> twins;
  const auto add = [&image](const std::string& tag, const std::string& path) {
    // Read before the push, so it is the index of the new area: the first gets 0, the next 1.
    // Distinct conferences keep the links of one area from standing in for another's.
    const auto conference = static_cast<std::uint16_t>(image.areas.size());
    image.areas.push_back({.tag = tag, .path = path, .orderText = "", .conference = conference});
    image.nodeRecords[0].areas.push_back(conference);
  };
  for (std::size_t n = 1; n <= 41; ++n) {
    // The last letter changes with the length while the rest is T: n = 1 gives \"B\" and n = 4
    // gives \"TTTE\". A tag cut short or run on into the next field would not match the line
    // expected.
    const std::string tag = std::string(n - 1, 'T') + static_cast<char>('A' + n % 26);
    // Paths from 3 to 56 bytes, every fourth one ending in a backslash,
    // which the line drops.
    const std::size_t length = 3 + (n * 53) / 41;
    // The length grows from 4 at n = 1 to 56 at n = 41. For n = 4 it is 3 + 212 / 41 = 8:
    // \"C:\\eeee\\\" is stored and its first seven bytes are expected in the line.
    std::string path = "C:\\" + std::string(length - 3, static_cast<char>('a' + n % 26));
    if (n % 4 == 0) {
      path.back() = '\\';
    }
    add(tag, path);
    written.push_back("EchoArea " + tag + " " + (n % 4 == 0 ? path.substr(0, length - 1) : path) +
                      " -$ 2:240/5.0");
  }
  // Lengths on both sides of a multiple of sixteen, and the longest ones up to the 41 bytes of the
  // field, so that a comparison made in blocks is tried where a block ends and where a rest is
  // left over.
  for (const std::size_t n : {16, 17, 32, 33, 40, 41}) {
    // Differs from the area above only in its last byte: not the same.
    std::string other = std::string(n - 1, 'T') + static_cast<char>('A' + (n + 1) % 26);
    add(other, "C:\\D" + std::to_string(n));
    written.push_back("EchoArea " + other + " C:\\D" + std::to_string(n) + " -$ 2:240/5.0");
    // The same as another but for the case of one letter, early or late.
    std::string upper = "W" + std::string(n - 1, 'X');
    std::string lower = upper;
    // Even lengths change the first letter and odd ones the last: 16 gives a tag starting with
    // \"w\", 17 one ending in \"x\". Both tags of a pair must lose their line, so both go into
    // `twins`.
    lower[n % 2 == 0 ? 0 : n - 1] = n % 2 == 0 ? 'w' : 'x';
    add(upper, "C:\\U" + std::to_string(n));
    add(lower, "C:\\L" + std::to_string(n));
    twins.push_back(upper);
    twins.push_back(lower);
  }
  // The literal is split because C and D are hex digits: written in one piece, they would be taken
  // as part of the escape and not as letters of the tag.
  add("AB\x01"
      "CD",
      "C:\\CTRL");
  written.push_back(
      "EchoArea AB\x01"
      "CD C:\\CTRL -$ 2:240/5.0");

  const Planned made = plan(image.bytes(), kSecureOn);
  for (const std::string& line : written) {
    // The line is looked for with a CRLF on both sides, so one that merely contains the expected
    // text, with a longer path or more links, does not pass.
    EXPECT_NE(made.nodes.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  }
  for (const std::string& tag : twins) {
    // The blank after the tag keeps a longer tag from matching. The search minds the case, so the
    // two tags of a pair are checked apart from each other.
    EXPECT_EQ(made.nodes.find("EchoArea " + tag + " "), std::string::npos) << tag;
  }
  // Six lengths with two tags each make twelve warnings, one for each twin. Equality also shows
  // that none of the written areas, the one with the control byte included, brings a warning.
  EXPECT_EQ(made.warnings.size(), twins.size());
  for (const std::string& warning : made.warnings) {
    EXPECT_NE(warning.find(", without regard to case: Squish does not read"), std::string::npos)
        << warning;
  }
}

TEST(NodesText, InputNameInTheHeadersIsEscaped) {
  // Covers three treatments in one name: the control byte is escaped, the blank inside stays as it
  // is, and the one at the end becomes %20, since it could not be seen there.
  const Planned made = plan(oneNode().bytes(), kSecureOn, "DIR\x1B/FE CFG ");
  const std::string second =
      "; from DIR%1B/FE CFG%20, tolvane-nodes " + std::string(tolvane::kVersion) + "\r\n";
  EXPECT_EQ(made.route.substr(0, made.route.find('\n') + 1),
            "; ROUTE.CFG written by tolvane-nodes\r\n");
  // Compares just the second line, starting after the first newline. ROUTE.CFG and NODES.CFG must
  // name the input in the same way.
  EXPECT_EQ(made.route.substr(made.route.find('\n') + 1, second.size()), second);
  EXPECT_EQ(made.nodes.substr(made.nodes.find('\n') + 1, second.size()), second);
}

TEST(NodesText, LongInputNameKeepsItsLast200BytesAndWholeEscapes) {
  // The cut falls inside "%01", so the name starts after it; or one byte
  // from the start.
  const std::string nnn(199, 'N');
  // \"%01\" and 199 letters make 202 characters, whose last 200 begin with the \"1\" of the
  // escape. That rest is dropped, which leaves 199. The other name has 201 characters and loses
  // its M alone. Counting before escaping would give different results for the first.
  for (const auto& [name, shown] :
       {std::pair{"\x01" + nnn, nnn}, std::pair{"M" + nnn + "N", nnn + "N"}}) {
    const Planned made = plan(oneNode().bytes(), kSecureOn, name);
    const std::string second =
        "; from ..." + shown + ", tolvane-nodes " + std::string(tolvane::kVersion);
    EXPECT_EQ(made.nodes.substr(made.nodes.find('\n') + 1, second.size()), second);
  }
}

// ---- the SQUISH.CFG found ---------------------------------------------------

struct SquishCase : support::Row {
  // The facts a row expects: the line end to write with, how many Secure lines count, whether
  // NODES.CFG is already included and in which case, and whether the last line has its line end.
  // `text` is a std::string because some rows hold NUL bytes.
  std::string text;
  tolvane::LineEnd lineEnd;
  std::size_t secure;
  tolvane::ExistingSquish::Include include;
  bool ended;
};

class ReadSquish : public testing::TestWithParam<SquishCase> {};

// The text belongs to the row and stays alive while the facts are compared, whatever the facts may
// refer to in it.
TEST_P(ReadSquish, GivesTheseFacts) {
  const SquishCase& c = GetParam();
  const tolvane::ExistingSquish facts = tolvane::readExistingSquish(c.text);
  EXPECT_EQ(facts.lineEnd, c.lineEnd);
  EXPECT_EQ(facts.secureLines, c.secure);
  EXPECT_EQ(facts.include, c.include);
  EXPECT_EQ(facts.ended, c.ended);
}

// The host's way of turning sixteen compared bytes into bits (one file for
// each kind of host, chosen by the build): bit i is byte i in memory order
// on hosts of either byte order, whatever else the byte holds.
TEST(NodesText, ByteBitsGiveEachFlaggedByteInMemoryOrder) {
  // The patterns cover no byte, the first alone, the last alone, one half, a mixture that is not
  // the same when reversed, and all sixteen. A reversed or half-swapped order would give another
  // number for at least one of them.
  for (const std::uint32_t bits : {0x0000u, 0x0001u, 0x8000u, 0x00FFu, 0xA5C3u, 0xFFFFu}) {
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < 16; ++i) {
      // A flagged byte has its top bit set and its index in the low bits; an unflagged one has
      // every bit but the top one. Code that tests for nonzero, or for all ones, fails here, so
      // the top bit has to be what counts.
      bytes[i] = (bits >> i & 1) != 0 ? static_cast<std::uint8_t>(0x80 | i) : 0x7F;
    }
    const tolvane::words::Bytes16 v = tolvane::words::load16(bytes.data());
    EXPECT_EQ(tolvane::words::byteBits16(v), bits);
    // The comparison turns each byte into all ones or all zeros, the other form in which flags
    // come. It must give the same bits as the raw bytes did. The cast is needed because a
    // comparison of vectors has a signed element type.
    EXPECT_EQ(tolvane::words::byteBits16(reinterpret_cast<tolvane::words::Bytes16>(v >= 0x80)),
              bits);
  }
  // A ";" and the bytes 0x20 and below, the ends of a word.
  const std::string text = "ab;c d\tefghij\001klmn";
  // Works out the expected mask one byte at a time. The stops are at 2, 4, 6 and 13, which makes
  // 0x2054. The text has 18 bytes, so the sixteen looked at lie inside it.
  std::uint32_t stops = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    // The cast to unsigned char matters where char is signed: a byte of 0x80 or above would
    // otherwise be negative and count as a stop.
    stops |= (text[i] == ';' || static_cast<unsigned char>(text[i]) <= 0x20 ? 1u : 0u) << i;
  }
  EXPECT_EQ(tolvane::words::wordStopBits16(reinterpret_cast<const std::uint8_t*>(text.data())),
            stops);
}

// A text as messages quote it: each byte that would not show as itself
// escaped wherever in the text it lies, also past the first sixteen bytes
// and in the last ones, which overlap them.
TEST(NodesText, ShownTextEscapesEachByteThatWouldNotShow) {
  using tolvane::ShownBlanks;
  // Twenty bytes are more than one block of sixteen and less than two, so a byte put after them is
  // found in the last, overlapping block. It must be escaped once, not twice.
  const std::string plain = "C:\\FD\\MSG\\ECHOMAIL\\A";  // 20 bytes
  // `blanks` chooses which blanks are escaped: `AtEnds` leaves those between other characters
  // alone, `All` turns each into %20. The text \"a b\" is tried with both for that reason.
  struct Case {
    std::string text;
    ShownBlanks blanks;
    std::string shown;
  };
  // \"%\" is escaped itself, as %25, so that it cannot be mistaken for the start of an escape. The
  // last row runs from \"~\" down to \"o\" and ends in \"!\", the outermost characters that still
  // show as themselves.
  const std::vector<Case> cases = {
      {plain, ShownBlanks::AtEnds, plain},
      {plain + "%", ShownBlanks::AtEnds, plain + "%25"},
      {plain + std::string(1, '\x7F') + "x", ShownBlanks::AtEnds, plain + "%7Fx"},
      {plain + "\x1F", ShownBlanks::AtEnds, plain + "%1F"},
      {plain + "\xE9" + plain, ShownBlanks::AtEnds, plain + "%E9" + plain},
      {"a b" + plain, ShownBlanks::AtEnds, "a b" + plain},
      {"a b" + plain, ShownBlanks::All, "a%20b" + plain},
      {plain + " ", ShownBlanks::AtEnds, plain + "%20"},
      {" " + plain, ShownBlanks::AtEnds, "%20" + plain},
      {"~}|{zyxwvutsrqpo!", ShownBlanks::All, "~}|{zyxwvutsrqpo!"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tolvane::shownText(c.text, c.blanks), c.shown) << c.text;
  }
}

using tolvane::LineEnd;
using Include = tolvane::ExistingSquish::Include;

// A line is taken in reads of 4095 bytes, and each read is a statement. \"Origin \" has 7 bytes
// and 4088 more fill the first read, so the Secure behind them starts the second and counts. In
// the row with blanks and backspaces three of four lines count, since SecureX is another word. The
// row holding a NUL needs the s suffix, or its text would end there.
INSTANTIATE_TEST_SUITE_P(
    NodesText, ReadSquish,
    testing::Values(
        SquishCase{{"EmptyFileIsCrLfAndEnded"}, "", LineEnd::CrLf, 0, Include::None, true},
        SquishCase{
            {"LfLinesGiveLf"}, "Secure\nAddress 1:2/3\n", LineEnd::Lf, 1, Include::None, true},
        SquishCase{{"OneCrLfLineGivesCrLf"},
                   "Address 1:2/3\nSecure\r\n",
                   LineEnd::CrLf,
                   1,
                   Include::None,
                   true},
        SquishCase{{"UnendedLastLine"}, "Secure\r\nSecure", LineEnd::CrLf, 2, Include::None, false},
        SquishCase{{"SecureInAnyCaseBlanksAndBackspaces"},
                   "secure\r\n \b\tSECURE \r\nSecureX\r\nSecure on\r\n",
                   LineEnd::CrLf,
                   3,
                   Include::None,
                   true},
        SquishCase{{"LineCutBeforeTheKeywordDoesNotCount"},
                   ";Secure\r\n  ; Secure\r\nAddress 1:2/3 ;Secure\r\n\0Secure\r\n"s,
                   LineEnd::CrLf,
                   0,
                   Include::None,
                   true},
        SquishCase{{"LongLineGoesOnAsAStatementOfItsOwn"},
                   "Origin " + std::string(4088, 'o') + "Secure\r\n",
                   LineEnd::CrLf,
                   1,
                   Include::None,
                   true},
        SquishCase{
            {"IncludeExactly"}, "Include NODES.CFG\r\n", LineEnd::CrLf, 0, Include::Exact, true},
        SquishCase{{"IncludeInOtherCase"},
                   "INCLUDE nodes.cfg\r\n",
                   LineEnd::CrLf,
                   0,
                   Include::OtherCase,
                   true},
        SquishCase{{"IncludeExactlyWinsOverOtherCase"},
                   "include Nodes.Cfg\r\ninclude NODES.CFG ; here\r\n",
                   LineEnd::CrLf,
                   0,
                   Include::Exact,
                   true},
        SquishCase{{"IncludeInsideAComment"},
                   "; Include NODES.CFG\r\nAddress 1:2/3 ; Include NODES.CFG\r\n",
                   LineEnd::CrLf,
                   0,
                   Include::None,
                   true},
        SquishCase{{"IncludeOfAnotherFile"},
                   "Include NODES.CFG.OLD\r\nInclude AREAS.CFG\r\n",
                   LineEnd::CrLf,
                   0,
                   Include::None,
                   true}),
    support::RowName());

// Every fact read from a SQUISH.CFG, as one line of text.
std::string shownFacts(const tolvane::ExistingSquish& facts) {
  // Facts that are absent leave no trace in the text, so a row need name only what it expects, and
  // anything found beyond that still breaks the comparison.
  std::string shown = facts.lineEnd == LineEnd::Lf ? "LF" : "CRLF";
  shown += facts.ended ? " ended" : " unended";
  shown += " secure=" + std::to_string(facts.secureLines);
  shown += facts.binkPoint ? " bink" : "";
  shown += facts.include == Include::Exact       ? " include"
           : facts.include == Include::OtherCase ? " include-other-case"
                                                 : "";
  // Tested before it is read, since a file without a usable OutBound line has no main folder. A
  // line without a path does not count, so the first one that has a path becomes it.
  if (facts.mainOutbound) {
    shown += " main=" + std::string(*facts.mainOutbound);
  }
  // The zones appear in the order of their lines in the file, not sorted by number. 0 stands for a
  // line that names no zone.
  for (const auto& zone : facts.zoneOutbounds) {
    shown += " " + std::to_string(zone.zone) + "=" + std::string(zone.path);
  }
  return shown;
}

// For rows where several facts matter at once; `facts` is the text that `shownFacts` makes of
// them.
struct StatementCase : support::Row {
  std::string text;
  std::string facts;
};

class ReadSquishStatements : public testing::TestWithParam<StatementCase> {};

// One string is compared, so a failure prints all the facts that were found side by side with
// those expected.
TEST_P(ReadSquishStatements, GiveTheseFacts) {
  EXPECT_EQ(shownFacts(tolvane::readExistingSquish(GetParam().text)), GetParam().facts);
}

// A path long enough to be read sixteen bytes at a time.
const std::string kLongPath = "C:\\FD\\OUTBOUND\\ABCDEFGHIJ\\KLMNOPQRST\\UVWXYZ";
// Text that fills a line to one read of Squish's, 4095 bytes, after `start`.
std::string fillRead(const std::string& start) {
  // `start` must not be longer than 4095 bytes, or the subtraction wraps to a huge count. With
  // \"EchoArea \", 9 bytes, 4086 letters are added, and whatever is appended to the result begins
  // a read of its own.
  return start + std::string(4095 - start.size(), 'x');
}

// In the row on cut keywords, a NUL or \";\" inside Secure leaves \"Sec\", which is nothing, but
// one right after it leaves the whole word, so two lines count. In the row on long paths, a
// backspace ends a path as a tab does, while byte 1, a CR and byte 0x7F remain part of it. The
// zone after a NUL is cut off, which gives zone 0.
INSTANTIATE_TEST_SUITE_P(
    NodesText, ReadSquishStatements,
    testing::Values(
        StatementCase{{"EmptyFirstLine"}, "\nSecure\n", "LF ended secure=1"},
        StatementCase{{"LongLineOfAnotherKeywordGoesOnAsAStatement"},
                      fillRead("EchoArea ") + "Secure\r\n",
                      "CRLF ended secure=1"},
        StatementCase{{"EveryReadOfALongLineIsAStatement"},
                      fillRead("EchoArea ") + fillRead("BinkPoint ") + "secure\r\n",
                      "CRLF ended secure=1 bink"},
        StatementCase{{"LongUnendedLastLineGoesOnAsAStatement"},
                      fillRead("EchoArea ") + "Secure",
                      "CRLF unended secure=1"},
        StatementCase{{"NulOrSemicolonInsideTheKeywordCutsIt"},
                      "Sec\0ure\r\nBink;Point\r\nSecure\0 x\r\nSecure;x\r\n"s,
                      "CRLF ended secure=2"},
        StatementCase{{"CrInsideALineIsPartOfItsWord"},
                      "Secure\r \r\nSecure\rSecure\r\n",
                      "CRLF ended secure=0"},
        StatementCase{{"KeywordLongerThanSixteenBytesIsAnother"},
                      "SecureSecureSecureSecure\r\nOutBoundOutBoundOutBound C:\\A\r\n",
                      "CRLF ended secure=0"},
        StatementCase{{"OutBoundWithoutAPathIsPassedOver"},
                      "OutBound\r\nOutBound ;C:\\X\r\nOutBound\0C:\\Y\r\n OUTBOUND C:\\MAIN 2\r\n"s,
                      "CRLF ended secure=0 main=C:\\MAIN"},
        StatementCase{{"LongPathEndsAtItsSeparatorOrCut"},
                      "OutBound " + kLongPath + ";1\r\n" +                  //
                          "Outbound\t" + kLongPath + "\t2 ; comment\r\n" +  //
                          "outbound \b" + kLongPath + "\b3 4\r\n" +         //
                          "OutBound " + kLongPath + "\0 5\r\n"s +           //
                          "OutBound " + kLongPath + "\x01\r\x7f" + kLongPath + " 6\r\n",
                      "CRLF ended secure=0 main=" + kLongPath + " 2=" + kLongPath +
                          " 3=" + kLongPath + " 0=" + kLongPath + " 6=" + kLongPath + "\x01\r\x7f" +
                          kLongPath}),
    support::RowName());

TEST(NodesText, OutboundOfAZoneIsItsLastLineOrTheLastForEveryZone) {
  // The order of the lines is what is tested. For zone 2 the line without a zone comes after both
  // of its own and wins; for zone 3 a line of its own comes after that one and wins in turn. The
  // line in the comment must not change this.
  const tolvane::ExistingSquish facts = tolvane::readExistingSquish(
      "OutBound C:\\OUT 2\r\n"  // the first is the main outbound, whatever its zone
      "Outbound C:\\Z2 2\r\n"
      "Outbound C:\\Z3 3\r\n"
      "outbound C:\\Z2B 2\r\n"
      "Outbound C:\\ALL\r\n"
      "Outbound C:\\Z3B 3\r\n"
      "Outbound C:\\BIG 5000\r\n"
      "; Outbound C:\\NOT 3\r\n");
  EXPECT_EQ(facts.mainOutbound, "C:\\OUT");
  const auto folder = [&facts](std::uint16_t zone) {
    const auto* line = facts.outboundFor(zone);
    // A null pointer means that no line applies and the main outbound is used. It is turned into a
    // word here, so the checks below compare strings alike.
    return line != nullptr ? std::string(line->path) : std::string("main");
  };
  EXPECT_EQ(folder(2), "C:\\ALL");
  EXPECT_EQ(folder(3), "C:\\Z3B");
  EXPECT_EQ(folder(4), "C:\\ALL");
  // Zones 4096 to 65534 always take the main outbound.
  EXPECT_EQ(folder(5000), "main");
  // The highest zone number lies just past that range and is served by the line for every zone
  // again.
  EXPECT_EQ(folder(65535), "C:\\ALL");
}

}  // namespace
