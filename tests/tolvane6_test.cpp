// tolvane6 end to end: revision-6 files converted as tolvane converts their
// revision-5 twins, what revision 5 cannot hold, the stops of a file that
// cannot be laid out, and the companions on revision 6.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "description/description.h"
#include "description/image_builder.h"
#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

using fixture::Image;
using fixture::Image6;
using support::Sandbox;
namespace line = support::line;
namespace description = tolvane::description;

// What a run of a converter leaves: its streams, status and SQUISH.CFG.
struct Converted {
  support::Outcome outcome;
  std::optional<std::string> squish;
};

Converted convert(const std::string& program, const fixture::Bytes& bytes,
                  const std::string& mode) {
  Sandbox box;
  box.input(bytes);
  support::writeFile(box.output(), std::string("old\r\n"));
  support::Invocation invocation = box.invocation({"FE2SQ", mode});
  invocation.program = program;
  return {box.run(invocation), box.squish()};
}

std::string tolvane() {
  return "";
}

// The base system with a node record of its own instead of the filler one,
// which FastEcho 1.46 would not carry over.
Image baseWithNode() {
  Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {fixture::Node{2, 240, 5, 0, 0xF000, "SECRET", {0}, {}}};
  return image;
}

// tolvane-show's and tolvane-nodes' words for a refusal name the converter.
std::string asRevision5(std::string text) {
  for (std::size_t at = text.find("tolvane6 refuses"); at != std::string::npos;
       at = text.find("tolvane6 refuses", at)) {
    text.erase(at + 7, 1);
  }
  return text;
}

// ---- twins ------------------------------------------------------------------

Image exampleImage() {
  std::ifstream in(std::string(TOLVANE_SOURCE_DIR) + "/examples/FASTECHO.txt");
  std::stringstream text;
  text << in.rdbuf();
  return Image(description::readDescription(text.str()));
}

// A system of every kind of area, AKAs with and without domains and node
// records of every flavour and packer that revision 5 and 6 share.
Image everyKind() {
  Image image = baseWithNode();
  image.flags = 0x40;
  image.netFilePath = "C:\\FD\\IN";
  image.noArcPath = "C:\\FD\\NOARC";
  image.originText = "Twin BBS";
  image.originLines[1] = "Other BBS";
  image.outboundPath = "C:\\FD\\OUT\\";
  image.akas[1] = {21, 100, 5, 0, "fsxnet.org"};
  image.akas[2] = {46, 46, 33, 0, ""};
  image.akas[4] = {2, 240, 1, 7, "alpha"};
  image.packers[0] = {"ZIP", "pkzip -a", "@"};
  image.packers[2] = {"ARJ", "arj a -e", "!"};
  image.nodes = 0;
  image.nodeRecords = {
      fixture::Node{2, 240, 5, 0, 0x0008, "SECRET", {0, 2}, {}},
      fixture::Node{21, 100, 1, 0, 0x2080, "", {1}, {}},
      fixture::Node{46, 46, 1, 0, 0xF404, "NINECHARS", {0, 1, 2}, {}},
      fixture::Node{2, 240, 5, 0, 0x0000, "", {3}, {}},
      fixture::Node{2, 240, 9, 0, 0x100C, "PW", {2, 3}, {2, 240, 1, 0}},
  };
  const auto area = [](std::string tag, std::uint8_t type, std::uint8_t storage, std::uint8_t aka,
                       std::uint8_t key, std::string text, std::uint16_t conference) {
    return fixture::Area{.tag = tag,
                         .type = type,
                         .orderKey = key,
                         .storage = storage,
                         .akaIndex = aka,
                         .path = "C:\\MSG\\" + tag,
                         .orderText = text,
                         .origin = static_cast<std::uint8_t>(conference % 2),
                         .board = 0x4000,
                         .conference = conference};
  };
  image.areas = {area("ONE", 0, 2, 0, 3, "one", 0),   area("FSX", 2, 1, 1, 3, "Fsx", 1),
                 area("NET2", 1, 1, 0, 0, "", 2),     area("BAD", 3, 1, 0, 0, "", 3),
                 area("DUPES", 4, 2, 2, 0, "", 4),    area("JAM", 0, 3, 2, 0, "", 5),
                 area("PT", 0, 7, 1, 0, "", 6),       area("ALPHA", 0, 2, 4, 3, "ALPHA", 7),
                 area("beta", 0, 2, 0, 31, "beta", 8)};
  image.tail = {0x1A};
  return image;
}

struct Twin6Case : support::Row {
  std::function<Image()> image;
};

class Revision6Twins : public testing::TestWithParam<Twin6Case> {};

// The same system laid out by FastEcho 1.46 gives the very bytes, messages
// and status that tolvane gives from the one of FastEcho 1.41.
TEST_P(Revision6Twins, ConvertAsTheirRevisionFiveTwin) {
  const Image five = GetParam().image();
  const fixture::Bytes six = fixture::twinOf(five).bytes();
  for (const std::string mode : {"-4d", "-5d"}) {
    const Converted was = convert(tolvane(), five.bytes(), mode);
    const Converted is = convert(support::tolvane6Program(), six, mode);
    EXPECT_EQ(is.outcome.out, was.outcome.out) << mode;
    EXPECT_EQ(is.outcome.err, was.outcome.err) << mode;
    EXPECT_EQ(is.outcome.status, was.outcome.status) << mode;
    EXPECT_EQ(is.squish, was.squish) << mode;
  }
}

// tolvane-nodes writes the same files from both, and says the same.
TEST_P(Revision6Twins, GiveTolvaneNodesTheSameFiles) {
  const Image five = GetParam().image();
  const auto nodes = [](const fixture::Bytes& bytes) {
    Sandbox box;
    support::writeFile(box.workDir() / "FASTECHO.CFG", bytes);
    support::Invocation invocation = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
    invocation.program = support::nodesProgram();
    const support::Outcome outcome = support::runTolvane(invocation);
    std::string files;
    for (const char* name : {"ROUTE.CFG", "NODES.CFG"}) {
      const auto path = box.workDir() / name;
      files += std::filesystem::exists(path) ? support::readFile(path) : "<none>";
    }
    return outcome.out + outcome.err + std::to_string(outcome.status) + files;
  };
  EXPECT_EQ(asRevision5(nodes(fixture::twinOf(five).bytes())), nodes(five.bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    Tolvane6, Revision6Twins,
    testing::Values(Twin6Case{{"BaseSystem"}, baseWithNode}, Twin6Case{{"Example"}, exampleImage},
                    Twin6Case{{"EveryKind"}, everyKind},
                    Twin6Case{{"AreaOnAnAkaTheTableDoesNotHold"},
                              [] {
                                Image image = everyKind();
                                image.areas[1].akaIndex = 12;
                                return image;
                              }},
                    Twin6Case{{"OriginThatEndsALine"},
                              [] {
                                Image image = everyKind();
                                image.originText = "BBS\r\nLogFile X";
                                return image;
                              }},
                    Twin6Case{{"AreaOfATypeWithoutKeyword"},
                              [] {
                                Image image = everyKind();
                                image.areas[3].type = 9;
                                return image;
                              }},
                    Twin6Case{{"ManyAreasAndNodes"},
                              [] {
                                Image image = support::baseImage();
                                image.nodes = 0;
                                for (std::uint16_t i = 0; i < 300; ++i) {
                                  image.areas.push_back(
                                      {.tag = "AREA." + std::to_string(i),
                                       .type = static_cast<std::uint8_t>(i % 5),
                                       .orderKey = static_cast<std::uint8_t>(i % 7),
                                       .storage = static_cast<std::uint8_t>(1 + i % 2),
                                       .path = "C:\\MSG\\A" + std::to_string(i),
                                       .orderText =
                                           i % 2 == 0 ? "same" : "Same " + std::to_string(i % 9),
                                       .conference = i});
                                }
                                for (std::uint16_t n = 0; n < 120; ++n) {
                                  image.nodeRecords.push_back(fixture::Node{
                                      2,
                                      240,
                                      static_cast<std::uint16_t>(n + 2),
                                      0,
                                      static_cast<std::uint16_t>(0xF000 | (n % 3) << 2),
                                      "P" + std::to_string(n),
                                      {static_cast<std::uint16_t>(n),
                                       static_cast<std::uint16_t>(n + 100)},
                                      {}});
                                }
                                return image;
                              }}),
    support::RowName());

// ---- beyond revision 5 -------------------------------------------------------

// What revision 5 cannot hold: 32 AKAs, a tag of 51 bytes, an area on AKA 31
// and in group 200, as many areas as the file holds.
TEST(Tolvane6, HoldsWhatRevisionFiveCannot) {
  Image6 image;
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.outboundPath = "C:\\FD\\OUT";
  description::Block6 akas{.type = 7, .asRecords = true};
  for (std::uint16_t i = 0; i < 32; ++i) {
    akas.akas.push_back({static_cast<std::uint16_t>(i + 1), 100, i, 0, "d" + std::to_string(i)});
  }
  image.blocks.push_back(akas);
  const std::string tag(51, 'T');
  image.areas.push_back({.tag = tag, .aka = 31, .group = 200, .path = "C:\\MSG\\LONG"});
  for (std::uint16_t i = 0; i < 500; ++i) {
    image.areas.push_back({.tag = "E" + std::to_string(i),
                           .aka = static_cast<std::uint8_t>(i % 32),
                           .group = 1,
                           .conference = static_cast<std::uint16_t>(i + 1),
                           .path = "P" + std::to_string(i)});
  }
  const Converted run = convert(support::tolvane6Program(), Image6(image).bytes(), "-5d");
  ASSERT_EQ(run.outcome.err, "");
  ASSERT_EQ(run.outcome.status, 0);
  std::string wanted;
  for (std::uint16_t i = 0; i < 32; ++i) {
    wanted += line::address(std::to_string(i + 1) + ":100/" + std::to_string(i) + ".0@d" +
                            std::to_string(i));
  }
  wanted += line::compress() + line::netFile("") + line::origin("") + line::outBound("C:\\FD\\OUT");
  for (std::uint16_t i = 1; i < 32; ++i) {
    wanted += line::outbound("C:\\FD\\d" + std::to_string(i), i + 1);
  }
  wanted += line::netmail("1:100/0.0@d0");
  // Group 1 before group 200; the areas of group 1 by their empty
  // descriptions, so in file order.
  for (std::uint16_t i = 0; i < 500; ++i) {
    wanted += line::echoArea("E" + std::to_string(i), "P" + std::to_string(i), 2,
                             std::to_string(i % 32 + 1) + ":100/" + std::to_string(i % 32) +
                                 ".0@d" + std::to_string(i % 32));
  }
  wanted += line::echoArea(tag, "C:\\MSG\\LONG", 2, "32:100/31.0@d31");
  EXPECT_EQ(run.squish, wanted);
}

// ---- stops -------------------------------------------------------------------

// A small revision-6 system that converts: one AKA table, an origin block,
// one node record and one area record.
Image6 small6() {
  return fixture::twinOf(baseWithNode());
}

// Where its pieces lie.
std::size_t extensionsEnd() {
  return 4644 + small6().junk().size();
}
std::size_t fileSize() {
  return small6().bytes().size();
}
std::string at(std::size_t offset) {
  return std::to_string(offset);
}

struct Stop6Case : support::Row {
  std::function<fixture::Bytes()> bytes;
  std::function<std::string()> reason;  // after "<argument 0>: <input name>"
  // Whether the companions read it as a revision-6 file: its revision word
  // says 6.
  bool revision6 = true;
};

class Revision6Stops : public testing::TestWithParam<Stop6Case> {};

// A file that cannot be laid out ends with one line naming what is wrong,
// status 3, and the old SQUISH.CFG as it was; tolvane-show and tolvane-nodes
// stop on it with the same reason and status 1.
TEST_P(Revision6Stops, OneLineStatus3AndNothingWritten) {
  const Stop6Case& c = GetParam();
  Sandbox box;
  box.input(c.bytes());
  support::writeFile(box.output(), std::string("old\r\n"));
  support::Invocation invocation = box.invocation({"tolvane6", "-5d"});
  invocation.program = support::tolvane6Program();
  const support::Outcome outcome = box.run(invocation);
  const std::string name = box.feDir().string() + "/FASTECHO.CFG";
  const std::string reason = c.reason();
  EXPECT_EQ(outcome.err, "tolvane6: " + name + reason + ", exiting.\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(box.squish(), "old\r\n");

  if (!c.revision6) {
    return;  // the companions read it with the reader its revision word names
  }
  const std::string what = reason.substr(2);
  support::Invocation show = box.invocation({"tolvane-show", name});
  show.program = support::showProgram();
  const support::Outcome shown = box.run(show);
  EXPECT_EQ(shown.err, "tolvane-show: " + name + ": " + what + "\n");
  EXPECT_EQ(shown.status, 1);
  EXPECT_TRUE(shown.out.starts_with(support::show::title(name) + "revision 6\n")) << shown.out;

  support::Invocation nodes = box.invocation({"tolvane-nodes", name});
  nodes.program = support::nodesProgram();
  const support::Outcome noded = box.run(nodes);
  EXPECT_EQ(noded.err, "tolvane-nodes: " + name + ": " + what + "; nothing is written\n");
  EXPECT_EQ(noded.status, 1);
  EXPECT_FALSE(std::filesystem::exists(box.workDir() / "NODES.CFG"));
}

fixture::Bytes with6(const std::function<void(Image6&)>& change) {
  Image6 image = small6();
  change(image);
  return image.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Tolvane6, Revision6Stops,
    testing::Values(
        // A revision word that is not whole is no revision 6 to the
        // companions: they stop at tolvane's check 50.
        Stop6Case{
            {"OneByte"},
            [] { return fixture::Bytes{6}; },
            [] { return std::string(": the file holds 1 bytes, less than its 4644-byte header"); },
            false},
        Stop6Case{
            {"RevisionFive"},
            [] { return baseWithNode().bytes(); },
            [] { return std::string(" is revision 5 (FastEcho 1.41): convert it with tolvane"); },
            false},
        Stop6Case{{"RevisionSeven"},
                  [] {
                    fixture::Bytes bytes = small6().bytes();
                    bytes[0] = 7;
                    return bytes;
                  },
                  [] { return std::string(" is revision 7, not 6 (FastEcho 1.42 to 1.46)"); },
                  false},
        Stop6Case{{"ShorterThanTheHeader"},
                  [] {
                    fixture::Bytes bytes = small6().bytes();
                    bytes.resize(4000);
                    return bytes;
                  },
                  [] {
                    return std::string(
                        ": the file holds 4000 bytes, less than its 4644-byte header");
                  }},
        Stop6Case{{"OffsetPastTheEnd"},
                  [] { return with6([](Image6& i) { i.offset = 100000; }); },
                  [] {
                    return ": offset (at byte 4640) gives 100000 bytes of extensions, which run "
                           "past the end of the file at byte " +
                           at(fileSize());
                  }},
        Stop6Case{{"HeadPastTheExtensions"},
                  [] { return with6([](Image6& i) {
                         i.junkBytes = {1, 2, 3};
                       }); },
                  [] {
                    return ": the extension block at byte " + at(extensionsEnd()) +
                           " has a head that runs past the end of the extensions at byte " +
                           at(extensionsEnd() + 3);
                  }},
        Stop6Case{{"BodyPastTheExtensions"},
                  [] {
                    return with6([](Image6& i) {
                      i.blocks.push_back({.type = 0x000D, .bytes = {1, 2}, .length = 0xFFFFFFFF});
                    });
                  },
                  [] {
                    return ": the extension block at byte " + at(extensionsEnd()) +
                           " (type 13) has a body of 4294967295 bytes, which runs past the end of "
                           "the extensions at byte " +
                           at(extensionsEnd() + 8);
                  }},
        Stop6Case{
            {"NoAkaTable"},
            [] { return with6([](Image6& i) { i.blocks = {{.type = 3, .bytes = {1}}}; }); },
            [] { return std::string(": its extensions hold no AKA table (no block of type 7)"); }},
        Stop6Case{{"NodeRecordTooSmallForItsBitmap"},
                  [] {
                    return with6([](Image6& i) {
                      i.nodeRecSize = 96;
                      i.maxAreas = 16;
                    });
                  },
                  [] {
                    return std::string(
                        ": NodeRecSize (at byte 4638) is 96, less than the 97 bytes of a node "
                        "record (95 and MaxAreas 16 / 8 rounded up)");
                  }},
        Stop6Case{{"AreaRecordTooSmall"},
                  [] { return with6([](Image6& i) { i.areaRecSize = 189; }); },
                  [] {
                    return std::string(
                        ": AreaRecSize (at byte 4630) is 189, less than the 190 bytes of an area "
                        "record");
                  }},
        Stop6Case{
            {"NoConferenceForTheAreas"},
            [] {
              return with6([](Image6& i) {
                i.maxAreas = 0;
                i.nodes.clear();
              });
            },
            [] { return std::string(": MaxAreas (at byte 4634) is 0, and the file has 1 area"); }},
        Stop6Case{{"NodeTablePastTheEnd"},
                  [] { return with6([](Image6& i) { i.nodeCnt = 700; }); },
                  [] {
                    const std::size_t size = fixture::Image6(small6()).bytes().size();
                    return ": the node table of 700 records of " +
                           at(tolvane::description::headerOf(small6()).nodeRecSize) +
                           " bytes from byte " + at(extensionsEnd()) +
                           " runs past the end of the file at byte " + at(size);
                  }},
        Stop6Case{{"AreaTablePastTheEnd"},
                  [] { return with6([](Image6& i) { i.areaCnt = 2; }); },
                  [] {
                    const auto header = tolvane::description::headerOf(small6());
                    return ": the area table of 2 records of 190 bytes from byte " +
                           at(extensionsEnd() + header.nodeRecSize) +
                           " runs past the end of the file at byte " + at(fileSize());
                  }},
        Stop6Case{{"ConferencePastMaxAreas"},
                  [] {
                    return with6([](Image6& i) {
                      i.maxAreas = 8;
                      i.areas.push_back({.tag = "LATE", .conference = 8, .path = "P"});
                    });
                  },
                  [] {
                    return std::string(
                        ": area record 2 has conference number 8, not below MaxAreas 8");
                  }}),
    support::RowName());

// ---- the companions on revision 6 -------------------------------------------

// tolvane-show and tolvane-nodes name tolvane6 where it refuses a file.
TEST(Tolvane6, CompanionsNameTolvane6WhereItRefuses) {
  Sandbox box;
  box.input(with6([](Image6& i) { i.areas[0].aka = 40; }));
  const std::string name = box.feDir().string() + "/FASTECHO.CFG";
  support::Invocation show = box.invocation({"tolvane-show", name});
  show.program = support::showProgram();
  const support::Outcome shown = box.run(show);
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("# tolvane6 refuses this file and writes no SQUISH.CFG: " +
                           support::areaOnAka(1, "ONE", 40, 11) + "\n"),
            std::string::npos)
      << shown.out;
  support::Invocation nodes = box.invocation({"tolvane-nodes", name});
  nodes.program = support::nodesProgram();
  const support::Outcome noded = box.run(nodes);
  EXPECT_EQ(noded.err, "tolvane-nodes: " + name +
                           ": tolvane6 refuses this file and writes no SQUISH.CFG: " +
                           support::areaOnAka(1, "ONE", 40, 11) + "; nothing is written\n");
  EXPECT_EQ(noded.status, 1);
}

// What only revision 6 says of a node and of the setup: an immediate ARCmail
// status is sent Crash, Direct beside Hold draws the warning of more than one
// flavour, a mailer that may want attaches is named, and the unprotected
// inbound gets a comment.
TEST(Tolvane6, NodesOfRevisionSix) {
  Sandbox box;
  Image6 image = small6();
  image.mailer = 0x0020;  // Portal of Power alone
  image.unprotectedPath = "C:\\FD\\UNSECURE";
  image.nodes = {
      {.address = {2, 240, 5, 0},
       .status = description::ArcmailStatus::Immediate,
       .packer = 15,
       .areas = {0}},
      {.address = {2, 240, 6, 0},
       .status = description::ArcmailStatus::Hold,
       .direct = true,
       .packer = 15,
       .areas = {0}},
  };
  support::writeFile(box.workDir() / "FASTECHO.CFG", image.bytes());
  support::Invocation nodes = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
  nodes.program = support::nodesProgram();
  const support::Outcome run = box.run(nodes);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(
      run.err,
      "tolvane-nodes: warning: node 2:240/6.0 sets more than one of Crash, Direct and Hold: "
      "sent Direct\n"
      "tolvane-nodes: warning: FastEcho's setup names Portal of Power as the mailer, and "
      "NODES.CFG has no ArcmailAttach: add ArcmailAttach if Portal of Power wants each bundle "
      "sent as a file attach\n");
  const std::string route = support::readFile(box.workDir() / "ROUTE.CFG");
  EXPECT_NE(route.find("Send Crash NoArc 2:240/5.0\r\nSend Direct NoArc 2:240/6.0\r\n"),
            std::string::npos)
      << route;
  const std::string nodesCfg = support::readFile(box.workDir() / "NODES.CFG");
  EXPECT_NE(nodesCfg.find("; FastEcho's unprotected inbound C:\\FD\\UNSECURE is not converted: "
                          "Squish tosses only from the folders a NetFile line names\r\n"),
            std::string::npos)
      << nodesCfg;
}

}  // namespace
