// Loading FASTECHO.CFG: every numbered check in its order, the input open
// failure and its status, and what a load that cannot be converted gets.

#include "fastecho/loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/stop.h"
#include "fastecho/checks.h"
#include "fastecho/revision5.h"
#include "messages.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace checks = tolvane::checks;
using fixture::Bytes;
using fixture::ExtensionBlock;
using fixture::Image;
using support::assertionStop;
using support::baseSquish;
using support::kBaseFiveD;
using support::kBaseFourD;
using support::Sandbox;

// The base system without its trailing bytes: its file ends at the area
// table, so that the sizes below are those of its pieces.
Image goodImage() {
  Image image = support::baseImage();
  image.tail.clear();
  return image;
}

// The change is made to the image before it is laid out as bytes, so it can set a header value
// that disagrees with the data. To shorten a file whose header still claims the full data, use
// cut() instead.
Bytes withImage(const std::function<void(Image&)>& change) {
  Image image = goodImage();
  change(image);
  return image.bytes();
}

// Extension data of these blocks alone, without the image's own AKA table.
Bytes withBlocks(std::vector<ExtensionBlock> blocks) {
  return withImage([&](Image& i) {
    // The image's own AKA table has to go, or it would be found whenever the given blocks hold
    // none, and a case such as OnlyOtherBlocks would load.
    i.akaBlock = false;
    i.blocksAfter = std::move(blocks);
  });
}

// A block of `bodySize` zero bytes.
ExtensionBlock block(std::uint16_t type, std::size_t bodySize) {
  // With type 7 this makes a table that is found but blank, or too short to hold a record when the
  // size is small, as the 10 bytes in LastAkaBlockWins.
  return {type, Bytes(bodySize, 0), std::nullopt};
}

// An AKA block that converts: type 7 and the 462-byte table, its head giving
// `length` when that is set.
ExtensionBlock akaBlock(std::optional<std::uint16_t> length = {}) {
  // The addresses are those of the good image, so a load that picks this block converts to the
  // usual baseSquish text.
  return {7, fixture::akaTable(goodImage().akas), length};
}

struct CheckCase : support::Row {
  // A function and not the bytes themselves: the image is built when its test runs, so the large
  // ones, up to 65537 trailing bytes and more, are not all held from registration on.
  std::function<Bytes()> bytes;
  int line;                 // 0: the load succeeds
  std::string squish = {};  // and converts to this
};

// The cut is made in the finished bytes, so the header still promises the pieces that are gone.
// The number kept must not exceed the size of the good image, or resize would pad with zeros
// instead of cutting.
Bytes cut(std::size_t keep) {
  Bytes bytes = goodImage().bytes();
  bytes.resize(keep);
  return bytes;
}

// A head of 6 bytes and a table of 462 make 468, the whole extension data of the good image.
const std::size_t kAkaJunk = fixture::kBlockHeadSize + fixture::kAkaTableSize;
// 4644 + 468 + 306 + 164 = 5582 bytes: header, extension data, one node and one area. It holds
// only as long as the base image has one node, one area and no tail.
const std::size_t kGoodSize =
    fixture::kHeaderSize + kAkaJunk + fixture::kNodeSize + fixture::kAreaSize;

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, StopAtTheFirstFailingPiece) {
  const CheckCase& c = GetParam();
  Sandbox box;
  // An earlier SQUISH.CFG is put in place so that a stop which had already opened the output, and
  // so emptied it, would be seen.
  support::writeFile(box.workDir() / "SQUISH.CFG", std::string("old config\r\n"));
  box.input(c.bytes());
  const support::Outcome outcome = box.run({"tolvane", "-5d"});
  EXPECT_EQ(outcome.out, "");
  if (c.line == 0) {
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(box.squish(), c.squish);
    return;
  }
  EXPECT_EQ(outcome.err, assertionStop(c.line));
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(box.squish(), "old config\r\n") << "a stopped load must leave SQUISH.CFG alone";
}

// The cases follow the file from front to back. The counts are limited by a block of at most 65535
// bytes: 214 nodes of 306 bytes take 65484 and 215 would take 65790; 399 areas of 164 bytes take
// 65436 and 400 would take 65600. A count of zero fails the same check as one too many. For the
// offset and the tail the low 16 bits count: 65536 becomes 0 and fails the grant, 65537 becomes 1,
// is granted, and fails at the read.
INSTANTIATE_TEST_SUITE_P(
    Loading, Checks,
    testing::Values(
        CheckCase{"EmptyFile", [] { return Bytes{}; }, checks::kHeaderRead.line},
        CheckCase{"HeaderOneShort", [] { return cut(fixture::kHeaderSize - 1); },
                  checks::kHeaderRead.line},
        CheckCase{"Revision4", [] { return withImage([](Image& i) { i.revision = 4; }); },
                  checks::kRevision.line},
        CheckCase{"Revision6", [] { return withImage([](Image& i) { i.revision = 6; }); },
                  checks::kRevision.line},
        CheckCase{"HeaderOnly", [] { return cut(fixture::kHeaderSize); }, checks::kJunkRead.line},
        CheckCase{"OffsetZero", [] { return withImage([](Image& i) { i.offset = 0; }); },
                  checks::kOffsetSet.line},
        CheckCase{"Offset65536", [] { return withImage([](Image& i) { i.offset = 65536; }); },
                  checks::kJunkGranted.line},
        CheckCase{"Offset65537ReadsOneByte",
                  [] {
                    Bytes b = withImage([](Image& i) { i.offset = 65537; });
                    // The 70000 extra bytes alone are more than the offset of 65537, so the file
                    // is long enough and the stop at the read comes from the shortened block, not
                    // from a short file.
                    b.resize(b.size() + 70000, 0);
                    return b;
                  },
                  checks::kJunkRead.line},
        CheckCase{"JunkOneShort", [] { return cut(fixture::kHeaderSize + kAkaJunk - 1); },
                  checks::kJunkRead.line},
        CheckCase{"JunkOfOneByte",
                  [] { return withImage([](Image& i) { i.rawJunk = Bytes(1, 7); }); },
                  checks::kAkasFound.line},
        CheckCase{"JunkOfSixBytesHeadAtEnd", [] { return withBlocks({block(7, 0)}); },
                  checks::kAkasFound.line},
        CheckCase{"OnlyOtherBlocks",
                  [] {
                    // The walk has to step over three bodies of different lengths and reach the
                    // end of the data without having met a block of type 7.
                    return withBlocks({block(3, 500), block(0, 10), block(8, 2)});
                  },
                  checks::kAkasFound.line},
        CheckCase{"AkaBlockLastAfterOthers",
                  [] {
                    // The type-1 block has no body, so the next head follows at once: the heads
                    // stand at 0, 26 and 32, and a length of zero must not end the walk.
                    return withBlocks({block(3, 20), block(1, 0), akaBlock()});
                  },
                  0, baseSquish(kBaseFiveD)},
        CheckCase{"HeadEndingAtEndIsNotVisited",
                  [] {
                    // The second type-7 head fills the last 6 bytes of the data with nothing
                    // behind it. If it were visited, its empty table would replace the good one
                    // and the conversion would fail.
                    return withBlocks({akaBlock(), block(7, 0)});
                  },
                  0, baseSquish(kBaseFiveD)},
        CheckCase{"NodeCntZero", [] { return withImage([](Image& i) { i.nodes = 0; }); },
                  checks::kNodesGranted.line},
        CheckCase{"NodeCnt215", [] { return withImage([](Image& i) { i.nodes = 215; }); },
                  checks::kNodesGranted.line},
        CheckCase{"NodeCnt214", [] { return withImage([](Image& i) { i.nodes = 214; }); }, 0,
                  baseSquish(kBaseFiveD)},
        CheckCase{"NodesOneShort",
                  [] { return cut(fixture::kHeaderSize + kAkaJunk + fixture::kNodeSize - 1); },
                  checks::kNodesRead.line},
        CheckCase{"AreaCntZero", [] { return withImage([](Image& i) { i.areas.clear(); }); },
                  checks::kAreasGranted.line},
        CheckCase{"AreaCnt400",
                  [] { return withImage([](Image& i) { i.areas.assign(400, i.areas[0]); }); },
                  checks::kAreasGranted.line},
        CheckCase{"AreaCnt399",
                  [] { return withImage([](Image& i) { i.areas.assign(399, i.areas[0]); }); }, 0,
                  baseSquish(kBaseFiveD, 399)},
        CheckCase{"AreasOneShort", [] { return cut(kGoodSize - 1); }, checks::kAreasRead.line},
        CheckCase{"NoTail", [] { return goodImage().bytes(); }, 0, baseSquish(kBaseFiveD)},
        CheckCase{"OneTrailingByte",
                  [] { return withImage([](Image& i) { i.tail.assign(1, 0x55); }); }, 0,
                  baseSquish(kBaseFiveD)},
        CheckCase{"Tail65535", [] { return withImage([](Image& i) { i.tail.assign(65535, 1); }); },
                  0, baseSquish(kBaseFiveD)},
        CheckCase{"Tail65536", [] { return withImage([](Image& i) { i.tail.assign(65536, 1); }); },
                  checks::kTailGranted.line},
        CheckCase{"Tail65537", [] { return withImage([](Image& i) { i.tail.assign(65537, 1); }); },
                  checks::kTailRead.line}),
    support::RowName());

// Files of 2 GiB and more are measured in 64 bits on every host. The bytes
// after the area table keep the low 16 bits of their count (none at 2 GiB:
// check 69; one at 2 GiB + 1: check 70), and a count beyond 32 bits is the
// largest, never wrapped to a small one (4 GiB would load as no trailing
// bytes at all). The trailing bytes are a hole where the host allows one.
TEST(BigFiles, TrailingGibibytesKeepTheirChecks) {
  struct BigCase : support::Row {
    std::uint64_t trailing;
    int line;
  };
  // The trailing sizes rise, so the first one a host cannot hold ends the list with nothing
  // smaller left untried.
  const BigCase cases[] = {
      {{"TwoGibibytes"}, std::uint64_t{1} << 31, checks::kTailGranted.line},
      {{"TwoGibibytesAndOne"}, (std::uint64_t{1} << 31) + 1, checks::kTailRead.line},
      {{"FourGibibytes"}, std::uint64_t{1} << 32, checks::kTailRead.line}};
  for (const BigCase& c : cases) {
    Sandbox box;
    box.input(goodImage());
    // The good image ends at its area table, so growing the file to kGoodSize + trailing makes the
    // trailing count exact. The skip returns from the whole test, not just from this round of the
    // loop.
    if (!support::extendSparse(box.feDir() / "FASTECHO.CFG", kGoodSize + c.trailing)) {
      GTEST_SKIP() << "this host cannot hold a file of " << kGoodSize + c.trailing << " bytes here";
    }
    const support::Outcome outcome = box.run({"tolvane", "-5d"});
    EXPECT_EQ(outcome.err, assertionStop(c.line)) << c.name;
    EXPECT_EQ(outcome.status, 3) << c.name;
  }
}

// The open failure: the two-line message, its status counted from its
// characters, and the name as built from FE.
struct OpenCase : support::Row {
  // No value means that FE is not set, which puts "(null)" in the name. An empty string is a
  // different case and gives a name that starts at the root.
  std::optional<std::string> fe;
  // The program's name is part of the message, so its length moves the expected status.
  std::string argv0;
  std::string fileName;
  int status;
};

class InputOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(InputOpen, NamesTheFileAndCountsTheMessage) {
  const OpenCase& c = GetParam();
  Sandbox box;
  support::Invocation invocation = box.invocation({c.argv0, "-5d"});
  // Replaces the FE folder that the box has set up. No input file was put in the box, so the open
  // fails whichever name is built.
  invocation.fe = c.fe;
  const support::Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, support::cannotOpen(c.argv0, c.fileName));
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_FALSE(box.squish().has_value());
}

const std::string k15 = "C:\\FE2SQ\\FE.EXE";  // 15 characters

// The status is the length of the message: 71 fixed characters, the program's name and the file's
// name. With k15 and "(null)/FASTECHO.CFG" that is 71 + 15 + 19 = 105; "C:\FE/FASTECHO.CFG" is one
// shorter and gives 104. Above 255 the low 8 bits remain, so 257 gives 1, while 256 would give 0
// and is turned into 255.
INSTANTIATE_TEST_SUITE_P(
    Loading, InputOpen,
    testing::Values(OpenCase{"FeUnset", std::nullopt, k15, "(null)/FASTECHO.CFG", 105},
                    OpenCase{"FeDosPath", "C:\\FE", k15, "C:\\FE/FASTECHO.CFG", 104},
                    OpenCase{"FeEmptyMeansRoot", "", k15, "/FASTECHO.CFG", 99},
                    OpenCase{"FeTrailingBackslashKept", "C:\\FE\\", k15, "C:\\FE\\/FASTECHO.CFG",
                             105},
                    // 71 + 166 + 19 = 256 characters: a status of 0 would read as success.
                    OpenCase{"MessageOf256Characters", std::nullopt, std::string(166, 'x'),
                             "(null)/FASTECHO.CFG", 255},
                    OpenCase{"MessageOf257Characters", std::nullopt, std::string(167, 'x'),
                             "(null)/FASTECHO.CFG", 1}),
    support::RowName());

TEST(InputName, DirectoryNamedLikeTheFileIsNotOpened) {
  Sandbox box;
  // On some hosts, Linux among them, a folder can be opened for reading and fails only at the
  // first read. The loader must report the open failure here, not a stop at the header check.
  std::filesystem::create_directory(box.feDir() / "FASTECHO.CFG");
  const support::Outcome outcome = box.run({"tolvane", "-5d"});
  const std::string message =
      support::cannotOpen("tolvane", box.feDir().string() + "/FASTECHO.CFG");
  EXPECT_EQ(outcome.err, message);
  // The path of the sandbox differs from run to run, so the status is worked out from the message
  // instead of being written as a number.
  EXPECT_EQ(outcome.status, static_cast<int>(message.size() & 0xFF));
}

// The input name must fit 80 characters; a longer one is never shortened
// into some other file's name.
TEST(InputName, EightyCharactersAreOpenedEightyOneAreRefusedWhole) {
  Sandbox box;
  box.input(goodImage());
  // Relative to the work folder, padded with slashes to the length.
  const auto feFor = [](std::size_t nameLength) {
    // Repeated slashes count as one separator, so both lengths lead to the same existing file and
    // only the length of the name can decide. "../fe/FASTECHO.CFG" has 18 characters: 62 slashes
    // are added to reach 80, and 63 to reach 81.
    return "../fe" + std::string(nameLength - std::string("../fe/FASTECHO.CFG").size(), '/');
  };
  for (const std::size_t length : {80u, 81u}) {
    const std::string fe = feFor(length);
    // Checks the padding itself; a slip in feFor would otherwise test a length other than the
    // limit.
    ASSERT_EQ(fe.size() + std::string("/FASTECHO.CFG").size(), length);
    support::Invocation invocation = box.invocation({"tolvane", "-5d"});
    invocation.fe = fe;
    const support::Outcome outcome = box.run(invocation);
    if (length == 80) {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
      EXPECT_EQ(box.squish(), baseSquish(kBaseFiveD));
    } else {
      // The message must hold the full 81 characters, which shows that the name was not cut before
      // it was reported.
      const std::string message = support::cannotOpen("tolvane", fe + "/FASTECHO.CFG");
      EXPECT_EQ(outcome.err, message);
      EXPECT_EQ(outcome.status, static_cast<int>(message.size() & 0xFF));
    }
  }
}

// Loads that pass every check but could not be converted without reading
// outside what was loaded.
struct RefusalCase : support::Row {
  // Built when the test runs, as in CheckCase.
  std::function<Bytes()> bytes;
  std::string message;      // empty: converts
  std::string squish = {};  // to this
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, OneLineAndStatus3BeforeAnythingIsWritten) {
  const RefusalCase& c = GetParam();
  Sandbox box;
  // The refusal has to come before the output is opened, and the old text surviving to the end of
  // the test is the proof.
  support::writeFile(box.output(), std::string("old config\r\n"));
  box.input(c.bytes());
  // The refusal line starts with the program's name as it was called, so a name other than tolvane
  // is used here and expected back.
  const support::Outcome outcome = box.run({"FE2SQ", "-4d"});
  if (c.message.empty()) {
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    // These cases lie just on the allowed side of a refusal, and the full text is compared to show
    // that nothing was dropped or added.
    EXPECT_EQ(box.squish(), c.squish);
    return;
  }
  EXPECT_EQ(outcome.err, support::refusal("FE2SQ", c.message));
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(box.squish(), "old config\r\n");
}

Bytes withArea(fixture::Area area) {
  // The area goes behind the one the good image already has, so the messages, which count from 1,
  // call it area 2.
  return withImage([&](Image& i) { i.areas.push_back(area); });
}

// The table's 462 bytes are 11 records of 42, so a length of 461 still leaves ten whole records,
// enough for an area on AKA 0. Indexes 0 to 10 are accepted, and 11 is the first one refused.
// Storage 3 is not written to SQUISH.CFG: such an area may carry an AKA index past the table, but
// its type is checked all the same.
INSTANTIATE_TEST_SUITE_P(
    Loading, Refusals,
    testing::Values(
        RefusalCase{"AkaBodyShortByLengthHoldsTenRecords",
                    [] { return withBlocks({akaBlock(461)}); }, "", baseSquish(kBaseFourD)},
        RefusalCase{"AkaBodyCutByEndOfJunk",
                    [] {
                      ExtensionBlock cut = akaBlock(462);
                      // The head promises 462 bytes and the data ends after 400. Unlike a head
                      // that honestly gives a shorter length, this counts as a cut file and is
                      // refused.
                      cut.body.resize(400);
                      return withBlocks({cut});
                    },
                    support::cutAkaTable(400, 462)},
        RefusalCase{"AkaHeadSevenBeforeEndIsVisited",
                    [] {
                      // One byte behind the last head is enough for it to be visited, so this
                      // table, 1 byte out of 462, takes the place of the good one before it.
                      return withBlocks({akaBlock(), {7, Bytes{0}, 462}});
                    },
                    support::cutAkaTable(1, 462)},
        RefusalCase{"LastAkaBlockWins",
                    [] {
                      // Ten bytes hold no whole record, so the table that wins has 0 entries and
                      // the image's own area, on AKA 0, is refused, although a good table stands
                      // before it.
                      return withBlocks({akaBlock(), block(7, 10)});
                    },
                    support::areaOnAka(1, "ONE", 0, 0)},
        RefusalCase{"TypeFive",
                    [] {
                      return withArea(
                          {.tag = "ODD", .type = 5, .storage = 0, .path = "", .orderText = ""});
                    },
                    support::areaOfType(2, "ODD", 5)},
        RefusalCase{"TypeFiveNotExported",
                    [] {
                      // Storage 3 keeps this area out of the output, yet the refusal is still
                      // expected: the type is judged before it matters whether the area is
                      // written.
                      return withArea(
                          {.tag = "ODD", .type = 255, .storage = 3, .path = "", .orderText = ""});
                    },
                    support::areaOfType(2, "ODD", 255)},
        RefusalCase{
            "AkaIndex11OnSquishArea",
            [] { return withArea({.tag = "FAR", .akaIndex = 11, .path = "", .orderText = ""}); },
            support::areaOnAka(2, "FAR", 11, 11)},
        RefusalCase{"AkaIndex15OnMsgArea",
                    [] {
                      // The message names both the index asked for, 15, and the number of entries
                      // held, 11.
                      return withArea({.tag = "FAR",
                                       .type = 3,
                                       .storage = 1,
                                       .akaIndex = 15,
                                       .path = "",
                                       .orderText = ""});
                    },
                    support::areaOnAka(2, "FAR", 15, 11)},
        RefusalCase{
            "AkaIndex15OnUnwrittenArea",
            [] {
              // The same index 15 passes here because no line is written for the area, so its
              // address is not looked up.
              return withArea(
                  {.tag = "JAM", .storage = 3, .akaIndex = 15, .path = "", .orderText = ""});
            },
            "", baseSquish(kBaseFourD)},
        // Entry 10 is held, and empty.
        RefusalCase{
            "AkaIndex10",
            [] { return withArea({.tag = "TEN", .akaIndex = 10, .path = "", .orderText = ""}); },
            "", baseSquish(kBaseFourD) + support::line::echoArea("TEN", "", 2, "0:0/0.0")}),
    support::RowName());

// A CR, LF or Ctrl-Z in a text SQUISH.CFG would hold ends the line there and
// starts a statement of the file's own choosing: refused, in both modes, for
// the bytes that would be written.
INSTANTIATE_TEST_SUITE_P(
    LineBreaks, Refusals,
    testing::Values(
        RefusalCase{"OriginAddingALogFileStatement",
                    [] {
                      // Written as it stands, this origin would end its own line and add a LogFile
                      // statement to SQUISH.CFG that names a file of the input's choosing.
                      return withImage(
                          [](Image& i) { i.originText = "BBS\r\nLogFile C:\\AUTOEXEC.BAT"; });
                    },
                    support::breaksLine("origin")},
        RefusalCase{"NetmailPath",
                    [] { return withImage([](Image& i) { i.netmailPath = "C:\\FD\nNET"; }); },
                    support::breaksLine("netmail path")},
        RefusalCase{"NetFilePath",
                    [] { return withImage([](Image& i) { i.netFilePath = "C:\\IN\x1A"; }); },
                    support::breaksLine("NetFile path")},
        RefusalCase{"OutboundPath",
                    [] { return withImage([](Image& i) { i.outboundPath = "C:\\OUT\r"; }); },
                    support::breaksLine("outbound path")},
        RefusalCase{"NoArcPath",
                    [] { return withImage([](Image& i) { i.noArcPath = "C:\\NO\nARC"; }); },
                    support::breaksLine("NoArc path")},
        RefusalCase{"DomainAsFarAsFivePartModeWritesIt",
                    [] {
                      // The run is in four-part mode, where a domain is not written, yet the case
                      // is refused: the verdict covers the text of five-part mode, so it does not
                      // depend on the mode chosen.
                      return withImage([](Image& i) { i.akas[3] = {1, 2, 3, 0, "fido\nnet"}; });
                    },
                    support::breaksLine("AKA 3's domain")},
        RefusalCase{
            "DomainPastItsDotIsNeverWritten",
            [] { return withImage([](Image& i) {
                   // The domain is written only as far as its dot, so the line feed behind it
                   // reaches no output and must not cause a refusal. The added address then
                   // appears as a line of its own after the first one, and the rest of the base
                   // text follows unchanged.
                   i.akas[3] = {1, 2, 3, 0, "fido.\nnet"};
                 }); }, "",
            support::line::address(kBaseFourD) + support::line::address("1:2/3.0") +
                baseSquish(kBaseFourD).substr(support::line::address(kBaseFourD).size())},
        RefusalCase{"TagOfAnAreaWritten",
                    [] { return withArea({.tag = "T\nAG", .path = "", .orderText = ""}); },
                    "area 2: its tag holds CR, LF or Ctrl-Z"},
        RefusalCase{"PathOfAnAreaWritten",
                    [] {
                      // Ctrl-Z has to be refused as well as CR and LF, because DOS text ends there
                      // and the statements after it would be lost to Squish.
                      return withArea(
                          {.tag = "TAG", .storage = 1, .path = "C:\\A\x1A", .orderText = ""});
                    },
                    "area 2: its path holds CR, LF or Ctrl-Z"},
        RefusalCase{"DescriptionIsNeverWritten",
                    [] { return withArea({.tag = "TAG", .path = "P", .orderText = "one\r\ntwo"}); },
                    "",
                    baseSquish(kBaseFourD) + support::line::echoArea("TAG", "P", 2, kBaseFourD)},
        RefusalCase{
            "AreaNotWrittenIsNotLookedAt",
            [] { return withArea({.tag = "J\nAM", .storage = 3, .path = "", .orderText = ""}); },
            "", baseSquish(kBaseFourD)},
        RefusalCase{"AfterTheOtherRefusals",
                    [] {
                      return withImage([](Image& i) {
                        // The image has two faults, a broken origin and an area of type 5. One
                        // line is reported, and the area's type comes first.
                        i.originText = "\n";
                        i.areas.push_back({.tag = "ODD", .type = 5, .path = "", .orderText = ""});
                      });
                    },
                    support::areaOfType(2, "ODD", 5)}),
    support::RowName());

}  // namespace

namespace {

// Remembers the size of every read the loader asks for.
class RecordingSource final : public tolvane::Source {
 public:
  // Members are initialised in the order of their declaration, so bytes_ must stay declared before
  // inner_, which is built on it.
  explicit RecordingSource(Bytes bytes) : bytes_(std::move(bytes)), inner_(bytes_) {}

  std::size_t read(std::span<std::uint8_t> into) override {
    // The size is noted before the read and as asked for, so a read that comes back short still
    // shows what the loader wanted.
    asked.push_back(into.size());
    const std::size_t got = inner_.read(into);
    // position_ is inherited from Source, and inner_ is a separate object with its own, so this
    // one has to be moved on by the bytes really delivered.
    position_ += got;
    return got;
  }
  std::uint64_t length() override { return inner_.length(); }

  std::vector<std::size_t> asked;

 private:
  Bytes bytes_;
  tolvane::MemorySource inner_;
};

// Gives the line of the check that stopped the load, or 0 when it ran through. The image is thrown
// away, since these tests look at the reads alone.
int loadLine(RecordingSource& in) {
  tolvane::ConfigImage image;
  try {
    tolvane::loadImage(in, image);
  } catch (const tolvane::Stop& stop) {
    return stop.assertionLine();
  }
  return 0;
}

// Lengths above 65535 get a block of their low 16 bits, and no read ever asks
// for more than the block holds: one piece, one read, in file order.
TEST(SixteenBitBlocks, ReadsNeverExceedTheBlock) {
  Bytes big = withImage([](Image& i) { i.offset = 65537; });
  // Makes the file longer than the offset claims, so the loader could read 65537 bytes if it tried
  // to.
  big.resize(big.size() + 70000, 0);
  RecordingSource junk(big);
  EXPECT_EQ(loadLine(junk), 54);
  // After the 4644 bytes of the header comes a single read of 1 byte, the low 16 bits of 65537.
  // Nothing may be asked for after the failed check.
  EXPECT_EQ(junk.asked, (std::vector<std::size_t>{4644, 1}));

  RecordingSource tail(withImage([](Image& i) { i.tail.assign(65537, 1); }));
  EXPECT_EQ(loadLine(tail), 70);
  // One read for each piece: header, extension data, one node, one area, then 1 byte for a tail of
  // 65537.
  EXPECT_EQ(tail.asked, (std::vector<std::size_t>{4644, kAkaJunk, 306, 164, 1}));

  RecordingSource good(withImage([](Image& i) { i.tail.assign(3, 1); }));
  EXPECT_EQ(loadLine(good), 0);
  // A tail that fits is asked for in full, 3 bytes in one read, and the list ends there: no
  // further read probes for the end of the file.
  EXPECT_EQ(good.asked, (std::vector<std::size_t>{4644, kAkaJunk, 306, 164, 3}));
}

}  // namespace

namespace {

// FASTECHO.CFG in memory, held here; it reports `extra` bytes more than it
// holds, as a file cut between measuring it and reading its tail would.
class HeldSource final : public tolvane::Source {
 public:
  // bytes_ has to be declared before inner_, which is built on it. With the default of 0 extra
  // bytes the length reported is the true one.
  explicit HeldSource(Bytes bytes, std::size_t extra = 0)
      : bytes_(std::move(bytes)), extra_(extra), inner_(bytes_) {}

  std::size_t read(std::span<std::uint8_t> into) override {
    const std::size_t got = inner_.read(into);
    position_ += got;
    return got;
  }
  // Only the reported length is raised; read() still runs dry at the real end, which is how a tail
  // read can come back short.
  std::uint64_t length() override { return inner_.length() + extra_; }
  const Bytes& bytes() const { return bytes_; }

 private:
  Bytes bytes_;
  std::size_t extra_;
  tolvane::MemorySource inner_;
};

// Leaves the memory that the heap hands out next full of 0xEE, as memory
// used before would be.
void dirtyHeap(std::size_t bytes) {
  std::vector<void*> blocks;
  // The four blocks are held together and freed afterwards. Freeing each one at once would let
  // malloc hand out the same block again, and just one piece of the heap would be filled.
  for (int i = 0; i < 4; ++i) {
    void* block = std::malloc(bytes);
    std::memset(block, 0xEE, bytes);
    blocks.push_back(block);
  }
  for (void* block : blocks) {
    std::free(block);
  }
}

struct ShortReadCase : support::Row {
  int line;
  // Picks the block of the loaded file that the case looks at, so one test body serves junk,
  // nodes, areas and tail.
  tolvane::Block<std::uint8_t> tolvane::Revision5File::*block;
  std::size_t size;  // of the block
  std::size_t from;  // where in the file its read starts
  std::size_t got;   // bytes the read can fill
  std::function<HeldSource()> source;
};

class ShortReads : public testing::TestWithParam<ShortReadCase> {};

// Blocks are not cleared when granted, only filled by their read: what a
// short read leaves unfilled must still read as zero, never as what the heap
// held there before.
TEST_P(ShortReads, LeaveTheRestOfTheBlockClear) {
  const ShortReadCase& c = GetParam();
  HeldSource in = c.source();
  // Declared outside the try so that its blocks are still there to be examined after the loader
  // has thrown.
  tolvane::Revision5File image;
  // Must come right before the load and with the size of the block under test: an allocation in
  // between could take the freed memory, and another size might be served from elsewhere in the
  // heap.
  dirtyHeap(c.size);
  int line = 0;
  try {
    tolvane::loadRevision5(in, image);
  } catch (const tolvane::Stop& stop) {
    line = stop.assertionLine();
  }
  // An ASSERT, because after a stop at another check the block may not have been granted, and the
  // indexing below would run outside it.
  ASSERT_EQ(line, c.line);
  const tolvane::Block<std::uint8_t>& block = image.*c.block;
  ASSERT_EQ(block.size(), c.size);
  // Checks the case's own numbers: the file has to end exactly where the read ran dry, or the
  // loops below would split the block at the wrong byte.
  ASSERT_EQ(in.bytes().size(), c.from + c.got);
  for (std::size_t i = 0; i < c.got; ++i) {
    ASSERT_EQ(block[i], in.bytes()[c.from + i]) << "byte " << i << " as read";
  }
  // These are the bytes that dirtyHeap may have left as 0xEE; a single one that is not zero shows
  // that the rest of the block was not cleared.
  for (std::size_t i = c.got; i < block.size(); ++i) {
    ASSERT_EQ(block[i], 0) << "byte " << i << " of " << block.size() << ", not read";
  }
}

// The good image with `nodes` nodes and `areas` areas, cut `cut` bytes short.
HeldSource cutImage(std::size_t nodes, std::size_t areas, std::size_t cut) {
  Bytes bytes = withImage([&](Image& i) {
    i.nodes = nodes;
    i.areas.assign(areas, i.areas[0]);
  });
  // Cutting after the image is laid out leaves the full counts in the header, so the loader grants
  // blocks for all the nodes and areas and then finds too few bytes.
  bytes.resize(bytes.size() - cut);
  return HeldSource(std::move(bytes));
}

// The first node starts at 4644 + 468 = 5112, behind the header and the extension data.
const std::size_t kNodesAt = fixture::kHeaderSize + kAkaJunk;

// Junk claims 30000 bytes, but just 5582 - 4644 = 938 follow the header. For the nodes the cut
// takes the area and 206 bytes of the last node, leaving 199 whole ones and 306 - 206 = 100 bytes.
// For the areas 164 - 154 = 10 bytes of the 300th remain. The blocks stay below 65536 bytes, at
// most 200 * 306 = 61200, so the load gets past the grant and stops at the read.
INSTANTIATE_TEST_SUITE_P(
    SixteenBitBlocks, ShortReads,
    testing::Values(
        ShortReadCase{"Junk", checks::kJunkRead.line, &tolvane::Revision5File::junk, 30000,
                      fixture::kHeaderSize, kGoodSize - fixture::kHeaderSize,
                      [] { return HeldSource(withImage([](Image& i) { i.offset = 30000; })); }},
        ShortReadCase{"Nodes", checks::kNodesRead.line, &tolvane::Revision5File::nodes,
                      200 * fixture::kNodeSize, kNodesAt, 199 * fixture::kNodeSize + 100,
                      [] { return cutImage(200, 1, fixture::kAreaSize + 206); }},
        ShortReadCase{"Areas", checks::kAreasRead.line, &tolvane::Revision5File::areas,
                      300 * fixture::kAreaSize, kNodesAt + fixture::kNodeSize,
                      299 * fixture::kAreaSize + 10, [] { return cutImage(1, 300, 154); }},
        ShortReadCase{
            "Tail", checks::kTailRead.line, &tolvane::Revision5File::tail, 40000, kGoodSize, 30000,
            [] {
              // The tail's size is known only from the length of the file, so cutting the bytes
              // would merely make a shorter tail. The source therefore reports 10000 more than it
              // holds: 40000 are granted and 30000 arrive.
              return HeldSource(withImage([](Image& i) { i.tail.assign(30000, 0x55); }), 10000);
            }}),
    support::RowName());

}  // namespace
