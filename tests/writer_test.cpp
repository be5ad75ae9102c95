// The text of SQUISH.CFG: every line, its order and its condition, in both
// address modes, as the bytes of the written file.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "fastecho/loader.h"
#include "rows.h"
#include "sandbox.h"
#include "squish/config_text.h"
#include "squish/text_pieces.h"

namespace {

using fixture::Area;
using fixture::Image;
using support::Sandbox;

namespace line = support::line;

std::string convert(const fixture::Bytes& bytes, const std::string& mode) {
  Sandbox box;
  box.input(bytes);
  const support::Outcome outcome = box.run({"tolvane", mode});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 0);
  return box.squish().value_or("<no SQUISH.CFG>");
}

std::string convert(const Image& image, const std::string& mode) {
  return convert(image.bytes(), mode);
}

// The system of the worked example: two AKAs, two areas. The writer's cases
// have this image of their own rather than the base system: each line the
// writer can make is here, a second domain for the Outbound lines and an
// area of another type and storage, so each case is a variation of one
// whole, known text.
Image example() {
  Image image;
  image.akas[0] = {.zone = 2, .net = 240, .node = 1, .point = 0, .domain = "alpha.2"};
  image.akas[1] = {.zone = 21, .net = 100, .node = 5, .point = 0, .domain = "beta"};
  image.netFilePath = "C:\\FD\\IN";
  image.originText = "Test system";
  image.outboundPath = "C:\\FD\\OUT";
  image.netmailPath = "C:\\FD\\NETMAIL";
  image.areas = {
      {.tag = "TEST.ECHO", .path = "C:\\MSG\\TEST", .orderText = ""},
      {.tag = "BAD_MAIL",
       .type = 3,
       .storage = 1,
       .akaIndex = 1,
       .path = "C:\\MSG\\BAD",
       .orderText = ""},
  };
  return image;
}

// The example's lines between its Address lines and the per-domain Outbound
// lines.
const std::string kMiddle = line::compress() + line::netFile("C:\\FD\\IN") +
                            line::origin("Test system") + line::outBound("C:\\FD\\OUT");

TEST(WorkedExample, FiveDWritesTenLines) {
  EXPECT_EQ(convert(example(), "-5d"),
            line::address("2:240/1.0@alpha") + line::address("21:100/5.0@beta") + kMiddle +
                line::outbound("C:\\FD\\beta", 21) + line::netmail("2:240/1.0@alpha") +
                line::echoArea("TEST.ECHO", "C:\\MSG\\TEST", 2, "2:240/1.0@alpha") +
                line::area("BadArea", "BAD_MAIL", "C:\\MSG\\BAD", 1, "21:100/5.0@beta"));
}

TEST(WorkedExample, FourDWritesNineLines) {
  EXPECT_EQ(convert(example(), "-4d"),
            line::address("2:240/1.0") + line::address("21:100/5.0") + kMiddle +
                line::netmail("2:240/1.0") +
                line::echoArea("TEST.ECHO", "C:\\MSG\\TEST", 2, "2:240/1.0") +
                line::area("BadArea", "BAD_MAIL", "C:\\MSG\\BAD", 1, "21:100/5.0"));
}

// One variation of the example each, and the whole file it gives.
struct LineCase : support::Row {
  std::function<void(Image&)> change;
  std::string mode;
  std::string expected;
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, WholeFile) {
  const LineCase& c = GetParam();
  Image image = example();
  c.change(image);
  EXPECT_EQ(convert(image, c.mode), c.expected);
}

void noAreas(Image& image) {
  image.areas.resize(1), image.areas[0].storage = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Writer, Lines,
    testing::Values(
        LineCase{"AllAkasEmptyFiveD",
                 [](Image& i) {
                   i.akas = {};
                   noAreas(i);
                 },
                 "-5d", kMiddle + line::netmail("0:0/0.0@")},
        LineCase{"AllAkasEmptyFourD",
                 [](Image& i) {
                   i.akas = {};
                   noAreas(i);
                 },
                 "-4d", kMiddle + line::netmail("0:0/0.0")},
        LineCase{"EmptyAkaStillGivesItsNumbers",
                 [](Image& i) {
                   i.akas = {};
                   i.akas[0] = {.zone = 1, .net = 0, .node = 3, .point = 4, .domain = "x.y"};
                   i.areas = {{.tag = "E", .path = "P", .orderText = ""}};
                 },
                 "-5d",
                 kMiddle + line::netmail("1:0/3.4@x") + line::echoArea("E", "P", 2, "1:0/3.4@x")},
        LineCase{"BinkPointAndNoArc",
                 [](Image& i) {
                   i.akas[1] = {};
                   i.flags = 0x40;
                   i.noArcPath = "C:\\FD\\NOARC";
                   noAreas(i);
                 },
                 "-4d",
                 line::address("2:240/1.0") + line::binkPoint() + line::compress() +
                     line::netFile("C:\\FD\\IN") + line::noArc("C:\\FD\\NOARC") +
                     line::origin("Test system") + line::outBound("C:\\FD\\OUT") +
                     line::netmail("2:240/1.0")},
        LineCase{"OtherFlagBitsGiveNoBinkPoint",
                 [](Image& i) {
                   i.akas[1] = {};
                   i.flags = 0xFFFFFFBF;
                   noAreas(i);
                 },
                 "-4d", line::address("2:240/1.0") + kMiddle + line::netmail("2:240/1.0")},
        LineCase{
            "OutboundPerDomainEachLineNothingMerged",
            [](Image& i) {
              i.akas[0] = {.zone = 2,
                           .net = 240,
                           .node = 1,
                           .point = 0,
                           .domain = "zero"};  // entry 0 never gets one
              i.akas[3] = {.zone = 21, .net = 101, .node = 1, .point = 0, .domain = "beta.net"};
              i.akas[5] = {.zone = 39,
                           .net = 1,
                           .node = 2,
                           .point = 3,
                           .domain = ".hidden"};  // empty once shortened
              i.akas[7] = {
                  .zone = 0, .net = 0, .node = 0, .point = 0, .domain = "unused"};  // empty entry
              i.akas[10] = {.zone = 65535,
                            .net = 65535,
                            .node = 65535,
                            .point = 65535,
                            .domain = "gamma.a.b"};
              i.outboundPath = "C:\\FD\\OUT\\";
              noAreas(i);
            },
            "-5d",
            line::address("2:240/1.0@zero") + line::address("21:100/5.0@beta") +
                line::address("21:101/1.0@beta") + line::address("39:1/2.3@") +
                line::address("65535:65535/65535.65535@gamma") + line::compress() +
                line::netFile("C:\\FD\\IN") + line::origin("Test system") +
                line::outBound("C:\\FD\\OUT\\") + line::outbound("C:\\FD\\OUT\\beta", 21) +
                line::outbound("C:\\FD\\OUT\\beta", 21) +
                line::outbound("C:\\FD\\OUT\\gamma", 65535) + line::netmail("2:240/1.0@zero")},
        LineCase{"OnlyMsgAndSquishAreasAreWritten",
                 [](Image& i) {
                   i.akas[1] = {};
                   i.areas.clear();
                   for (std::uint8_t storage = 0; storage < 8; ++storage) {
                     i.areas.push_back({.tag = "S" + std::to_string(storage),
                                        .orderKey = storage,
                                        .storage = storage,
                                        .path = "P" + std::to_string(storage),
                                        .orderText = ""});
                   }
                 },
                 "-4d",
                 line::address("2:240/1.0") + kMiddle + line::netmail("2:240/1.0") +
                     line::echoArea("S1", "P1", 1, "2:240/1.0") +
                     line::echoArea("S2", "P2", 2, "2:240/1.0")},
        LineCase{"KeywordOfEveryType",
                 [](Image& i) {
                   i.akas[1] = {};
                   i.areas = {{.tag = "T0", .storage = 1, .path = "P0", .orderText = ""},
                              {.tag = "T1", .type = 1, .storage = 1, .path = "P1", .orderText = ""},
                              {.tag = "T2", .type = 2, .path = "P2", .orderText = ""},
                              {.tag = "T3", .type = 3, .storage = 1, .path = "P3", .orderText = ""},
                              {.tag = "T4", .type = 4, .path = "P4", .orderText = ""}};
                 },
                 "-4d",
                 line::address("2:240/1.0") + kMiddle + line::netmail("2:240/1.0") +
                     line::area("NetArea", "T1", "P1", 1, "2:240/1.0") +
                     line::echoArea("T0", "P0", 1, "2:240/1.0") +
                     line::echoArea("T2", "P2", 2, "2:240/1.0") +
                     line::area("DupeArea", "T4", "P4", 2, "2:240/1.0") +
                     line::area("BadArea", "T3", "P3", 1, "2:240/1.0")}),
    support::RowName());

// The per-domain Outbound lines name the parent of the outbound directory.
// A path without a backslash has none: the domain then stands alone.
TEST(Outbound, ParentOfTheOutboundDirectory) {
  struct ParentCase : support::Row {
    std::string outbound;
    std::string perDomain;
  };
  const ParentCase cases[] = {
      {{"ParentFolder"}, "C:\\FD\\OUT", "C:\\FD\\beta"},
      {{"TrailingBackslashIsTheFolder"}, "C:\\FD\\OUT\\", "C:\\FD\\OUT\\beta"},
      {{"DeeperPath"}, "C:\\A\\B\\C", "C:\\A\\B\\beta"},
      {{"RootFolder"}, "\\OUT", "\\beta"},
      {{"NoBackslash"}, "OUT", "beta"},
      {{"Empty"}, "", "beta"},
  };
  for (const ParentCase& c : cases) {
    Image image = example();
    image.outboundPath = c.outbound;
    const std::string text = convert(image, "-5d");
    EXPECT_NE(text.find("\r\n" + line::outBound(c.outbound) + line::outbound(c.perDomain, 21) +
                        "NetArea "),
              std::string::npos)
        << c.name << "\n"
        << text;
  }
}

// A text that fills its whole field, with no NUL, ends at the field's end:
// nothing of the next field or record is written.
TEST(TextFields, FullFieldsEndAtTheirSize) {
  Image image = example();
  image.netmailPath = std::string(112, 'M');
  image.netFilePath = std::string(56, 'F');
  image.outboundPath = std::string(167, 'O') + "\\";
  image.originText = std::string(800, 'G');
  image.noArcPath = std::string(3492, 'N');
  image.akas[0].domain = std::string(34, 'd');
  image.akas[1].zone = 0x5858;  // "XX", right behind entry 0's domain
  image.areas = {{.tag = std::string(41, 'T'),
                  .path = std::string(56, 'P'),
                  .orderText = std::string(42, 'K')}};
  image.headerPatches = {{4640 - 1, 'Z'}};  // the byte before offset, behind NoArcPath

  const std::string d = std::string(34, 'd');
  EXPECT_EQ(convert(image, "-5d"),
            line::address("2:240/1.0@" + d) + line::address("22616:100/5.0@beta") +
                line::compress() + line::netFile(std::string(56, 'F')) +
                line::noArc(std::string(3491, 'N') + "Z") + line::origin(std::string(800, 'G')) +
                line::outBound(std::string(167, 'O') + "\\") +
                line::outbound(std::string(167, 'O') + "\\beta", 22616) +
                line::netmail("2:240/1.0@" + d, std::string(112, 'M')) +
                line::echoArea(std::string(41, 'T'), std::string(56, 'P'), 2, "2:240/1.0@" + d));
}

// Bytes of the header that no field names are held but never read.
TEST(TextFields, UnnamedHeaderBytesChangeNothing) {
  Image plain = example();
  Image noisy = example();
  for (std::size_t at : {10u, 11u, 4600u, 4639u}) {
    noisy.headerPatches.push_back({at, 0xA5});
  }
  // The bytes behind each text's NUL inside its field are not read either.
  noisy.netFilePath = std::string("C:\\FD\\IN") + '\0' + "garbage";
  noisy.areas[0].tag = std::string("TEST.ECHO") + '\0' + "more";
  for (const char* mode : {"-4d", "-5d"}) {
    EXPECT_EQ(convert(noisy, mode), convert(plain, mode)) << mode;
  }
}

// Texts are written byte for byte, whatever their codes.
TEST(TextFields, EightBitTextsPassUnchanged) {
  Image image = example();
  image.originText = "\x8e\x99\x9a \xe1 caf\xe9";
  image.areas = {{.tag = "\xfc\x62\x65r", .path = "C:\\M\xf6G", .orderText = ""}};
  const std::string text = convert(image, "-4d");
  EXPECT_NE(text.find(line::origin("\x8e\x99\x9a \xe1 caf\xe9")), std::string::npos);
  EXPECT_NE(text.find(line::echoArea("\xfc\x62\x65r", "C:\\M\xf6G", 2, "2:240/1.0")),
            std::string::npos);
}

// Tags and paths are copied a word at a time, each as far as its text goes:
// texts of every length up to their whole field, with other bytes after
// their NUL, give exactly their text; the area lines run past the end of
// the first piece of the text.
TEST(TextFields, TagsAndPathsOfEveryLength) {
  Image image = example();
  image.areas.clear();
  std::string wanted;
  const auto text = [](std::size_t length, std::size_t field, char first) {
    std::string shown;
    for (std::size_t i = 0; i < length; ++i) {
      shown += static_cast<char>(first + i % 26);
    }
    std::string stored = shown;
    if (length < field) {
      stored += '\0';
      stored += std::string(field - length - 1, '#');
    }
    return std::pair{shown, stored};
  };
  for (std::size_t i = 0; i < 399; ++i) {
    const auto [tag, storedTag] = text(i % 42, 41, 'A');
    const auto [path, storedPath] = text(i * 7 % 57, 56, 'a');
    const std::uint8_t storage = static_cast<std::uint8_t>(1 + i % 2);
    image.areas.push_back(
        {.tag = storedTag, .storage = storage, .path = storedPath, .orderText = ""});
    wanted += line::echoArea(tag, path, storage, "2:240/1.0");
  }
  ASSERT_GT(wanted.size(), tolvane::kPieceSize);
  const std::string written = convert(image, "-4d");
  EXPECT_EQ(written.substr(written.find("\r\nEchoArea ") + 2), wanted);
}

// The text as the writer makes it in memory, from an image loaded here.
struct Made {
  explicit Made(const Image& built, tolvane::AddressMode mode) : bytes(built.bytes()) {
    tolvane::MemorySource in(bytes);
    tolvane::loadImage(in, image);
    const tolvane::AreaList alist = tolvane::orderAreas(image);
    tolvane::AddressText addrText;
    text = std::make_unique<tolvane::TextFile>(tolvane::squishText(image, alist, addrText, mode));
  }
  fixture::Bytes bytes;
  tolvane::ConfigImage image;
  std::unique_ptr<tolvane::TextFile> text;
};

// Keeps the pieces it is given; refuses the one numbered `refuse`.
class Pieces final : public tolvane::platform::TextSink {
 public:
  explicit Pieces(std::size_t refuse = SIZE_MAX) : refuse_(refuse) {}
  bool write(std::string_view piece) override {
    pieces.emplace_back(piece);
    return pieces.size() != refuse_ + 1;
  }
  std::vector<std::string> pieces;

 private:
  std::size_t refuse_;
};

// The file may be written more than once from the same image (a second way
// of writing when the first could not put the file in place): each time the
// same bytes, although the first shortened the domains in the image. The
// pieces are never longer than a piece, and a refused piece ends the
// making.
TEST(Pieces, TheSameTextEachTimeAndAPieceAtATime) {
  Image image = example();
  image.outboundPath = "C:\\FD\\OUT\\";
  image.akas[2] = {.zone = 3, .net = 4, .node = 5, .point = 6, .domain = "gamma.x.y"};
  image.areas.assign(399, image.areas[0]);
  for (const std::string mode : {"-4d", "-5d"}) {
    Made made(image, mode == "-4d" ? tolvane::AddressMode::FourD : tolvane::AddressMode::FiveD);
    Pieces first;
    Pieces second;
    ASSERT_TRUE(made.text->writeTo(first));
    ASSERT_TRUE(made.text->writeTo(second));
    EXPECT_EQ(first.pieces, second.pieces) << mode;
    std::string whole;
    for (const std::string& piece : first.pieces) {
      EXPECT_LE(piece.size(), tolvane::kPieceSize);
      EXPECT_FALSE(piece.empty());
      whole += piece;
    }
    EXPECT_GT(first.pieces.size(), 1u);
    EXPECT_EQ(whole, convert(image, mode)) << mode;

    Pieces refusing(0);
    EXPECT_FALSE(made.text->writeTo(refusing));
    EXPECT_EQ(refusing.pieces.size(), 1u);
  }
}

TEST(Replace, AnExistingFileIsReplacedWhole) {
  Sandbox box;
  box.input(example());
  support::writeFile(box.output(), std::string(100000, 'x'));
  ASSERT_EQ(box.run({"tolvane", "-4d"}).status, 0);
  EXPECT_EQ(box.squish(), convert(example(), "-4d"));
}

}  // namespace
