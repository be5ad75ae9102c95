// The description language: every statement printed and read back, the
// escapes in every place a text can stand, and what a description that
// cannot be read gets, from the reader and from mkimage.

#include "description/description.h"

#include <gtest/gtest.h>

#include "rows.h"
#include "sandbox.h"

namespace {

using tolvane::description::DescriptionError;
using tolvane::description::Image;
using tolvane::description::printDescription;
using tolvane::description::readDescription;
using tolvane::description::Spaces;

// Every statement, in the order and form the printer gives them.
const std::string kEveryStatement =
    "revision 5\n"
    "flags 0x40\n"
    "netmail C:\\FD\\NET MAIL%25\n"
    "netfile %20lead and trail%20\n"
    "outbound C:\\FD\\OUT\n"
    "origin Caf%82 %09tab\n"
    "originline 2 Second origin\n"
    "noarc C:\\FD\\NOARC\n"
    "packer 0 name=ZIP command=pkzip%20-a list=@\n"
    "packer 7 command=arj%20a\n"
    "akacount 3\n"
    "offset 600\n"
    "nodecount 4\n"
    "areacount 2\n"
    "\n"
    "block 3 8\n"
    "bytes 01 02 5a*4\n"
    "akas length=130\n"
    "aka 0 2:240/1.0 fido%20net\n"
    "aka 2 21:100/5.0\n"
    "bytes 00*126 ab cd\n"
    "block 7 10\n"
    "junk 200\n"
    "\n"
    "node 2:240/2.0 direct crash hold passive packer=15 arcdest=2:240/0.0 flags=0x0011 password "
    "areas=0-3,7\n"
    "node 2:240/3.0\n"
    "node 2:240/4.0 packer=3 password=*********\n"
    "node 2:240/5.0 password=***%20****\n"
    "node 2:240/6.0 password=****%20****\n"
    "\n"
    "area type=0 storage=2 aka=2 key=1 tag=A%20B path=C:\\MSG\\A text=x origin=2 board=0x4000 "
    "conference=7\n"
    "\n"
    "tail 20\n"
    "bytes 00*4 ff\n"
    "cut 9000\n";

// Comparing text with text works only because the description above is already in the printer's
// own order and spelling. The field checks that follow catch a reader and a printer that are wrong
// in the same way, which the round trip alone would let through.
TEST(Description, EveryStatementReadsAndPrintsBackTheSame) {
  const Image image = readDescription(kEveryStatement);
  EXPECT_EQ(printDescription(image), kEveryStatement);

  // A blank inside the rest of a line stands for itself, and %25 gives the percent sign. Blanks at
  // either end need %20, as in the netfile statement.
  EXPECT_EQ(image.netmailPath, "C:\\FD\\NET MAIL%");
  EXPECT_EQ(image.netFilePath, " lead and trail ");
  EXPECT_EQ(image.originText, "Caf\x82 \ttab");
  EXPECT_EQ(image.originLines[2], "Second origin");
  // The bytes statement gives six bytes, 01 02 and four times 5a; the block's length of 8 is made
  // up with two zeros.
  EXPECT_EQ(image.blocksBefore.at(0).body,
            (tolvane::description::Bytes{1, 2, 0x5a, 0x5a, 0x5a, 0x5a, 0, 0}));
  EXPECT_EQ(image.akaLength, 130);
  EXPECT_EQ(image.akas[0], (tolvane::description::Aka{2, 240, 1, 0, "fido net"}));
  // Unlike a block's body, these are not filled up to the table's length of 130: 126 zeros and ab
  // cd make 128.
  EXPECT_EQ(image.akaBytes.size(), 128u);
  // Position decides the list: this block stands behind the akas statement, so it lands in
  // blocksAfter. It has no bytes statement and still gets a body of its full length.
  EXPECT_EQ(image.blocksAfter.at(0).body.size(), 10u);
  EXPECT_EQ(image.junkSize, 200u);
  EXPECT_EQ(image.nodes, 0u) << "node records given: no filler node";
  EXPECT_EQ(image.packers[0], (tolvane::description::Packer{"ZIP", "pkzip -a", "@"}));
  EXPECT_EQ(image.packers[7], (tolvane::description::Packer{"", "arj a", ""}));
  ASSERT_EQ(image.nodeRecords.size(), 5u);
  // packer=15 fills the top four bits, 0xF000, and flags= adds 0x0011, which leaves 0x048C to come
  // from the four words. The parts are combined, so flags= does not replace what the words set.
  EXPECT_EQ(image.nodeRecords[0].flags, 0xF49D) << "the words, the packer and flags= together";
  EXPECT_EQ(image.nodeRecords[0].arcdest, (tolvane::Address{2, 240, 0, 0}));
  // A bare password word carries no text, so the reader puts a fixed placeholder in the record.
  EXPECT_EQ(image.nodeRecords[0].password, tolvane::description::kHiddenPassword);
  // Only packer=3 is given here, and 3 shifted left by twelve bits is 0x3000.
  EXPECT_EQ(image.nodeRecords[2].flags, 0x3000);
  // Ranges include both ends: 0-3,7 gives five numbers.
  EXPECT_EQ(image.nodeRecords[0].areas, (std::vector<std::uint16_t>{0, 1, 2, 3, 7}));
  EXPECT_EQ(image.areas.at(0).tag, "A B");
  EXPECT_EQ(image.areas.at(0).board, 0x4000);
  // Just the five bytes given are kept, and the size of 20 is held apart in tailSize.
  EXPECT_EQ(image.tail, (tolvane::description::Bytes{0, 0, 0, 0, 0xff}));
  EXPECT_EQ(image.tailSize, 20u);
  EXPECT_EQ(image.cut, 9000u);
}

// Each text, in every place a text can stand, prints as its escaped form
// and reads back as itself.
TEST(Description, TextsOfAnyByteReadBackInEveryPlace) {
  // In the rows, \x94 is split from "ber" because b and e are hexadecimal digits and would run on
  // into the escape. The row with a NUL passes its length, 6, since a plain C string would end at
  // the NUL.
  const struct {
    std::string text;
    std::string inWord;  // escaped in a word
    std::string atEnds;  // escaped as the rest of a line
  } texts[] = {
      {"C:\\MSG\\TEST", "C:\\MSG\\TEST", "C:\\MSG\\TEST"},
      {"Test system", "Test%20system", "Test system"},
      {"  two leading", "%20%20two%20leading", "%20%20two leading"},
      {"trailing ", "trailing%20", "trailing%20"},
      {" ", "%20", "%20"},
      {"100% sure", "100%25%20sure", "100%25 sure"},
      {"tab\tcr\rlf\n", "tab%09cr%0Dlf%0A", "tab%09cr%0Dlf%0A"},
      {"\x94"
       "ber\x7f\xff",
       "%94ber%7F%FF", "%94ber%7F%FF"},
      {"#=;", "#=;", "#=;"},
      {std::string("nul\0in", 6), "nul%00in", "nul%00in"},
  };
  for (const auto& t : texts) {
    // The two forms differ only in blanks: "  two leading" becomes %20%20two%20leading in a word,
    // where a blank would end the field, but keeps its inner blank as the rest of a line.
    EXPECT_EQ(tolvane::description::escaped(t.text, Spaces::InWord), t.inWord) << t.text;
    EXPECT_EQ(tolvane::description::escaped(t.text, Spaces::AtEnds), t.atEnds) << t.text;
    Image image;
    image.netmailPath = image.netFilePath = image.outboundPath = image.originText =
        image.noArcPath = image.originLines[7] = t.text;
    image.akas[3].domain = t.text;
    // Reading a node statement leaves the filler count at 0, so the expected image must hold 0 as
    // well or the comparison below would fail.
    image.nodes = 0;
    // The password stays empty because printing would replace it and the images could not be
    // equal. 2047 is the highest conference number the reader accepts.
    image.nodeRecords.push_back({1, 2, 3, 4, 0x0400, "", {5, 6, 2047}, {}});
    image.areas.push_back({t.text, 0, 0, 2, 0, t.text, t.text});
    // Whole images are compared, so a text that spills into a neighbouring field fails too.
    EXPECT_EQ(readDescription(printDescription(image)), image) << printDescription(image);
  }
}

// A packet password is never printed: a stand-in keeps only whether Squish
// can take it and, when not, why; and it reads back as a password of the
// same kind.
TEST(Description, PasswordsPrintAsStandInsThatKeepWhy) {
  const struct {
    std::string password;
    std::string printed;
  } cases[] = {
      {"SECRET", "node 1:1/1.0 password\n"},
      {"EIGHTCHR", "node 1:1/1.0 password\n"},
      {"NINECHARS", "node 1:1/1.0 password=*********\n"},
      {"TOOLONGBYFAR", "node 1:1/1.0 password=*********\n"},
      {"PW 21", "node 1:1/1.0 password=***%20****\n"},
      {"a;b", "node 1:1/1.0 password=***%20****\n"},
      {"tab\there!", "node 1:1/1.0 password=****%20****\n"},
      {std::string("\0HIDDEN", 7), "node 1:1/1.0\n"},
  };
  for (const auto& c : cases) {
    Image image;
    image.nodes = 0;
    image.nodeRecords.push_back({1, 1, 1, 0, 0, c.password, {}, {}});
    const std::string printed = printDescription(image);
    // The newline in front ties the match to the start of a line, and the one ending c.printed to
    // its end; otherwise a bare "password" would also match "password=*********".
    EXPECT_NE(printed.find("\n" + c.printed), std::string::npos) << c.password << "\n" << printed;
    EXPECT_EQ(printDescription(readDescription(printed)), printed) << c.password;
  }
}

// The packer table lies inside NoArcPath's field: what its text (and the
// NUL behind it) reaches is the text's, and only the rest is printed.
TEST(Description, PackerFieldsThatTheNoArcTextReachesAreItsOwn) {
  Image image;
  image.noArcPath = std::string(162, 'N');  // its NUL at 162: inside entry 0's name
  image.packers[0] = {"NNxy", "lha a", "@"};
  image.packers[1] = {"ZIP", "", ""};
  const std::string printed = printDescription(image);
  // Entry 0's name is left out whole although "xy" lies behind the NUL, while its command and
  // list, further on, are printed. Entry 1 is out of the text's reach and keeps its name. Looking
  // for both lines as one string also proves that nothing is printed between them.
  EXPECT_NE(printed.find("\npacker 0 command=lha%20a list=@\npacker 1 name=ZIP\n"),
            std::string::npos)
      << printed;
  // What was not printed comes back empty: the reader does not work out the name from the noarc
  // text.
  EXPECT_EQ(readDescription(printed).packers[0].name, "");
}

// Covers what the printer does not produce itself: comments, indented statements, carriage returns
// and an aka without an akas statement before it.
TEST(Description, ReadsCrLfLinesCommentsAndTheImplicitTable) {
  const Image image = readDescription(
      "# a comment\r\n\r\n  flags 0x1\r\nnetmail C:\\X\r\nblock 3 2\r\naka 1 1:2/3.4 d\r\n");
  EXPECT_EQ(image.flags, 1u);
  // The carriage return belongs to the line end; left in, it would become the last character of
  // the path.
  EXPECT_EQ(image.netmailPath, "C:\\X");
  EXPECT_TRUE(image.akaBlock) << "no akas statement: the table follows the blocks";
  EXPECT_EQ(image.akaLength, 462);
  EXPECT_EQ(image.blocksBefore.size(), 1u);
  EXPECT_EQ(image.akas[1], (tolvane::description::Aka{1, 2, 3, 4, "d"}));
  EXPECT_EQ(image.nodes, 1u) << "no node given: one filler node";
}

struct BadCase : support::Row {
  std::string text;
  std::string message;
};

class BadDescriptions : public testing::TestWithParam<BadCase> {};

// Only DescriptionError is caught; an exception of another type leaves the body and fails the row.
TEST_P(BadDescriptions, NameTheLineAndWhatIsWrong) {
  const BadCase& c = GetParam();
  try {
    readDescription(c.text);
    // Without this, a text that reads without an exception would pass the row unnoticed.
    ADD_FAILURE() << "read without complaint";
  } catch (const DescriptionError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

std::string manyBlocks() {
  std::string text;
  for (int i = 0; i < 257; ++i) {
    text += "block 1 65535\n";
  }
  return text;
}

// Each text breaks one rule, and the message must match to the letter. Some rows pin down less
// obvious rules: "akas none" still counts as the one akas statement, a flags line ends the piece
// that bytes may fill, and a run is measured at its expanded length. In the noarc row the 218
// letters put the closing NUL at byte 218, which is enough to reach packer 0's list; the error
// names the packer's line although the noarc statement comes later.
INSTANTIATE_TEST_SUITE_P(
    Description, BadDescriptions,
    testing::Values(
        BadCase{"UnknownStatement", "flags 1\nfrobnicate 1",
                "line 2: unknown statement 'frobnicate'"},
        BadCase{"NotANumber", "flags x", "line 1: 'x' is not a number from 0 to 4294967295"},
        BadCase{"TwoValues", "# c\n\nflags 1 2", "line 3: flags takes one value"},
        BadCase{"HalfEscape", "netmail a%4",
                "line 1: \"%\" must be followed by two hexadecimal digits"},
        BadCase{"EscapeOfNoHex", "area tag=%G1",
                "line 1: \"%\" must be followed by two hexadecimal digits"},
        BadCase{"AkaEntry16", "aka 16 1:1/1.0", "line 1: '16' is not a number from 0 to 15"},
        BadCase{"AddressWithoutPoint", "aka 1 1:1/1", "line 1: an address is zone:net/node.point"},
        BadCase{"TwoTables", "akas\nakas none",
                "line 2: a second akas statement: the image has one AKA table"},
        BadCase{"BytesOfNothing", "bytes 01",
                "line 1: bytes belong right after a block, akas or tail statement"},
        BadCase{"BytesAfterAnotherStatement", "block 3 2\nflags 1\nbytes 01",
                "line 3: bytes belong right after a block, akas or tail statement"},
        BadCase{"BytesPastTheBody", "block 3 2\nbytes 01 02 03",
                "line 2: more bytes than the piece holds (2)"},
        BadCase{"RunPastTheTail", "tail 3\nbytes 00*4",
                "line 2: more bytes than the piece holds (3)"},
        BadCase{"NotAByte", "block 3 2\nbytes 1g",
                "line 2: '1g' is not a byte: two hexadecimal digits"},
        BadCase{"BackwardsRange", "node 1:1/1.0 areas=5-2", "line 1: the range 5-2 runs backwards"},
        BadCase{"ConferencePastTheBits", "node 1:1/1.0 areas=2048",
                "line 1: '2048' is not a number from 0 to 2047"},
        BadCase{"UnknownAreaField", "area colour=red", "line 1: unknown field 'colour=red'"},
        BadCase{"FieldWithoutValue", "area tag", "line 1: tag needs a value: tag=..."},
        BadCase{"StorageOfFourBits", "area storage=8", "line 1: '8' is not a number from 0 to 7"},
        BadCase{"OriginLineZero", "originline 0 x",
                "line 1: origin line 0 is the beginning of the origin statement"},
        BadCase{"BlockWithoutLength", "block 3",
                "line 1: block takes its type and length: block 3 24"},
        BadCase{"TwoTails", "tail 5\ntail 6", "line 2: a second tail statement"},
        BadCase{"FlavourWithAValue", "node 1:1/1.0 crash=1", "line 1: crash takes no value"},
        BadCase{"PackerOfFiveBits", "node 1:1/1.0 packer=16",
                "line 1: '16' is not a number from 0 to 15"},
        BadCase{"PackerEntry8", "packer 8 name=ZIP", "line 1: '8' is not a number from 0 to 7"},
        BadCase{"UnknownPackerField", "packer 1 size=4", "line 1: unknown field 'size=4'"},
        BadCase{"PackerFieldTheNoArcTextReaches", "packer 0 list=@\nnoarc " + std::string(218, 'N'),
                "line 1: the noarc text reaches packer 0's list (byte 218 of its field): a "
                "description sets one of the two"},
        BadCase{"TooMuchExtensionData", manyBlocks(),
                "line 257: more than 16777216 bytes of extension data"}),
    support::RowName());

// mkimage: the description's file, its line and what is wrong, or the bytes.
TEST(Mkimage, LaysOutOrSaysWhyNot) {
  support::TempDir dir;
  support::writeFile(dir / "good.txt", std::string("aka 0 1:1/1.0\narea tag=A path=P text=\n"));
  support::writeFile(dir / "bad.txt", std::string("aka 0 1:1/1.0\narea tag=A sort=1\n"));
  // Runs mkimage through the same helper as the main program by replacing the program path. The
  // working directory is the temporary one, so the file names stay relative and appear in the
  // messages exactly as typed.
  const auto run = [&dir](std::vector<std::string> argv) {
    support::Invocation invocation;
    invocation.program = support::mkimageProgram();
    invocation.argv = std::move(argv);
    invocation.cwd = dir.path();
    return support::runTolvane(invocation);
  };

  support::Outcome outcome = run({"mkimage", "good.txt", "FASTECHO.CFG"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  // The image the description describes, byte for byte.
  fixture::Image described;
  // The same image set up by fields instead of text. The values the description leaves out are
  // spelled out here, so the comparison also checks the reader's defaults.
  described.akas[0] = {1, 1, 1, 0, ""};
  described.areas = {{"A", 0, 0, 2, 0, "P", ""}};
  const fixture::Bytes bytes = described.bytes();
  // The sum is 5582 bytes. A wrong size ends the test here, before the contents are compared.
  ASSERT_EQ(bytes.size(), 4644u + 468 + 306 + 164);
  EXPECT_EQ(support::readFile(dir / "FASTECHO.CFG"), std::string(bytes.begin(), bytes.end()));

  outcome = run({"mkimage", "bad.txt", "OUT.CFG"});
  // The first line of bad.txt is valid, so the failure comes after part of the description has
  // been read; no output file may be left behind even then.
  EXPECT_EQ(outcome.err, "mkimage: bad.txt: line 2: unknown field 'sort=1'\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.CFG"));

  outcome = run({"mkimage", "missing.txt", "OUT.CFG"});
  // With no text to read there is no line to name, so the message gives just the file.
  EXPECT_EQ(outcome.err, "mkimage: cannot read missing.txt\n");
  EXPECT_EQ(outcome.status, 1);

  outcome = run({"mkimage", "good.txt"});
  EXPECT_EQ(outcome.err, "usage: mkimage DESCRIPTION OUTPUT\n");
  // A wrong number of arguments gives 2, which tells it apart from the 1 for an input that cannot
  // be read or understood.
  EXPECT_EQ(outcome.status, 2);
}

}  // namespace
