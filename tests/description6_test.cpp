// The revision-6 form of the description language: every statement printed
// and read back, passwords never shown, what cannot be read, which form a
// description is in; the layout the fixture builder gives it, field by
// field at FastEcho 1.46's offsets, with the values left unset; and the
// twin of a revision-5 system.

#include <gtest/gtest.h>

#include <variant>

#include "description/description.h"
#include "description/image_builder.h"
#include "images6.h"
#include "rows.h"
#include "sandbox.h"

namespace {

using fixture::Bytes;
using tolvane::description::ArcmailStatus;
using tolvane::description::DescriptionError;
using tolvane::description::Image6;
using tolvane::description::printDescription;
using tolvane::description::readDescription6;

// Every statement of the revision-6 form, in the order and form the printer
// gives them.
const std::string kEveryStatement =
    "revision 6 word=5\n"
    "flags 0x40\n"
    "netmail C:\\FD\\NET MAIL%25\n"
    "inbound %20lead and trail%20\n"
    "outbound C:\\FD\\OUT\n"
    "log C:\\FD\\FASTECHO.LOG\n"
    "unprotected C:\\FD\\UNSEC\n"
    "noarc\n"
    "mailer frontdoor binkleyterm mcmail 0x0100\n"
    "akacount 3\n"
    "routecount 1\n"
    "packercount 2\n"
    "unpackercount 4\n"
    "groupcount 5\n"
    "origincount 6\n"
    "maxareas 64\n"
    "noderecsize 120\n"
    "arearecsize 200\n"
    "maxnodes 9\n"
    "grpdefrecsize 44\n"
    "offset 9000\n"
    "nodecount 7\n"
    "areacount 8\n"
    "\n"
    "block 0x000B 8 length=70000\n"
    "bytes 01 02 5a*4\n"
    "akas 3\n"
    "aka 0 2:240/1.0 fido%20net\n"
    "aka 2 21:100/5.0\n"
    "bytes 00 ab\n"
    "origins 2 length=20\n"
    "origin 1 Caf%82 %09tab%20\n"
    "packers 2\n"
    "packer 0 tag=ZIP command=pkzip%20-a list=@ ratio=50\n"
    "packer 1 ratio=0x1122334455667788\n"
    "os2packers 1\n"
    "packer 0 command=lha%20a\n"
    "groups 1\n"
    "group 0 Fidonet echoes\n"
    "routes 2\n"
    "route 1 2:201/0.0 0:0/0.0 2:201/6.0\n"
    "junk 1000\n"
    "bytes 07\n"
    "\n"
    "nodebytes 12\n"
    "bytes ee*4\n"
    "node 2:240/2.0 immediate direct nofileattach passive packer=15 aka=200 arcdest=2:240/0.0 "
    "flags=0x400002 password areafix=*********"
    " sysop=Jan%20Berg areas=0-3,7,65534\n"
    "bytes 00 ff\n"
    "node 2:240/3.0\n"
    "node 2:240/4.0 hold password=***%20**** areafix\n"
    "\n"
    "area type=15 storage=3 aka=255 group=65 tag=A%20B path=C:\\MSG\\A description=x origin=31 "
    "board=0x4000 conference=7\n"
    "bytes 5a\n"
    "area type=0 storage=2 aka=0 group=0 tag=B path= description=\n"
    "\n"
    "tail 20\n"
    "bytes 00*4 ff\n"
    "cut 9000\n";

// The round trip alone would not notice a mistake that reader and printer share, since the two
// would cancel out. The field checks after it pin what the reader stored. The text must stay in
// the printer's own form, with its runs such as 0-3 and repeats such as 5a*4, or the comparison
// fails.
TEST(Description6, EveryStatementReadsAndPrintsBackTheSame) {
  const Image6 image = readDescription6(kEveryStatement);
  EXPECT_EQ(printDescription(image), kEveryStatement);

  // The stored revision comes from word=5; the 6 in the statement selects the form.
  EXPECT_EQ(image.revision, 5);
  // %25 stands for the percent sign itself, while the blank inside the path is printed as it is.
  EXPECT_EQ(image.netmailPath, "C:\\FD\\NET MAIL%");
  // Blanks at either end are written %20, so that the reader can tell them from the blanks around
  // a field.
  EXPECT_EQ(image.inboundPath, " lead and trail ");
  // Mailer words and a number may be mixed and are combined: the three words give 0x0051 and the
  // number adds 0x0100.
  EXPECT_EQ(image.mailer, 0x0151);
  EXPECT_EQ(image.packerCount, 2);
  // An assertion that stops the test, because the checks below index into the blocks. The junk
  // statement makes no block.
  ASSERT_EQ(image.blocks.size(), 7u);
  // The bytes statement gives six bytes for a block of 8, so the reader fills the last two with
  // zeros.
  EXPECT_EQ(image.blocks[0].bytes, (Bytes{1, 2, 0x5a, 0x5a, 0x5a, 0x5a, 0, 0}));
  // The length field is kept apart from the size of the body, so a description can state a length
  // that its 8 bytes do not have.
  EXPECT_EQ(image.blocks[0].length, 70000u);
  // Records 0 and 2 are described, yet three exist: record 1 keeps its defaults, and the printer
  // leaves out its line.
  EXPECT_EQ(image.blocks[1].akas.size(), 3u);
  EXPECT_EQ(image.blocks[1].akas[0],
            (tolvane::description::Aka{
                .zone = 2, .net = 240, .node = 1, .point = 0, .domain = "fido net"}));
  EXPECT_EQ(image.blocks[1].bytes, (Bytes{0, 0xab})) << "the bytes behind the records";
  // Origin 0 has no line and reads as empty. In origin 1, %82 and %09 become single bytes and the
  // blank at the end survives.
  EXPECT_EQ(image.blocks[2].texts, (std::vector<std::string>{"", "Caf\x82 \ttab "}));
  EXPECT_EQ(image.blocks[3].packers[1].ratio, 0x1122334455667788u);
  // os2packers and packers share the packer entry; the block's type is what tells them apart.
  EXPECT_EQ(image.blocks[4].type, 0x100A);
  // The unset address in the middle of the route is written 0:0/0.0, which keeps 2:201/6.0 in slot
  // 2.
  EXPECT_EQ(image.blocks[6].routes[1].addresses[2], (tolvane::Address{2, 201, 6, 0}));
  // Junk keeps just the byte given, although its size is 1000. It is not filled with zeros as a
  // block or nodebytes is.
  EXPECT_EQ(image.junkBytes, Bytes{7});
  // Four bytes are given for a size of 12, so eight zeros follow them.
  EXPECT_EQ(image.nodeBytes, (Bytes{0xee, 0xee, 0xee, 0xee, 0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(image.nodes.size(), 3u);
  const tolvane::description::Node6& node = image.nodes[0];
  EXPECT_EQ(node.status, ArcmailStatus::Immediate);
  EXPECT_TRUE(node.direct && node.noFileAttach && node.passive);
  EXPECT_EQ(node.packer, 15);
  EXPECT_EQ(node.otherFlags, 0x400002u);
  EXPECT_EQ(node.password, tolvane::description::kHiddenPassword);
  EXPECT_EQ(node.areafixPassword, tolvane::description::kFullPassword);
  EXPECT_EQ(node.sysop, "Jan Berg");
  // The range 0-3 is expanded to its four conferences, and 65534 is the highest number the reader
  // takes here.
  EXPECT_EQ(node.areas, (std::vector<std::uint16_t>{0, 1, 2, 3, 7, 65534}));
  EXPECT_EQ(node.rest, (Bytes{0, 0xff}));
  EXPECT_EQ(image.nodes[2].areafixPassword, tolvane::description::kHiddenPassword);
  EXPECT_EQ(image.areas.at(0).origin, 31);
  EXPECT_EQ(image.areas.at(0).rest, Bytes{0x5a});
  // The tail's five bytes are kept without filling up to the stated 20. The printed text still has
  // to say 20, so the size must be kept beside them.
  EXPECT_EQ(image.tail, (Bytes{0, 0, 0, 0, 0xff}));
  EXPECT_EQ(image.cut, 9000u);
}

// Bits given with flags= that a word names land in their fields.
TEST(Description6, FlagBitsThatFieldsNameGoToTheFields) {
  // The low byte 0x03 is passive plus a bit without a name, the middle byte 0x0F is immediate,
  // direct and no file attach, and the high byte 0x1E holds the packer in bits 1-4: 0x1E >> 1 =
  // 15. What no field claims, 0x000002, stays in otherFlags.
  const Image6 image = readDescription6("revision 6\nnode 1:1/1.0 flags=0x1E0F03\n");
  const tolvane::description::Node6& node = image.nodes.at(0);
  EXPECT_TRUE(node.passive && node.direct && node.noFileAttach);
  EXPECT_EQ(node.status, ArcmailStatus::Immediate);
  EXPECT_EQ(node.packer, 15);
  EXPECT_EQ(node.otherFlags, 0x000002u);
}

// Each text, in every place a text of the revision-6 form stands, reads
// back as itself.
TEST(Description6, TextsOfAnyByteReadBackInEveryPlace) {
  // The texts cover blanks at both ends, the escape character itself, control characters, bytes
  // above 0x7F and a NUL. The literal is split after \x94 because "be" would otherwise be read as
  // more hex digits, and the last text gives its length of 6 because a plain literal would end at
  // the NUL.
  for (const std::string& text : {std::string("Test system"), std::string("  two leading"),
                                  std::string("100% sure "), std::string("tab\tcr\rlf\n"),
                                  std::string("\x94"
                                              "ber\x7f\xff"),
                                  std::string("nul\0in", 6)}) {
    Image6 image;
    image.netmailPath = image.inboundPath = image.outboundPath = image.logPath =
        image.unprotectedPath = image.noArcPath = text;
    // One block for each kind of record that holds text: AKA domains, origins, groups, and the
    // tag, command and list of a packer.
    image.blocks = {
        {.type = 7, .asRecords = true, .akas = {{.domain = text}}},
        {.type = 8, .asRecords = true, .texts = {text}},
        {.type = 0x000C, .asRecords = true, .texts = {text}},
        {.type = 0x100A, .asRecords = true, .packers = {{text, text, text, 1}}},
    };
    image.nodes = {{.sysop = text}};
    image.areas = {{.tag = text, .path = text, .description = text}};
    // Whole images are compared, so a text that spilled into a neighbouring field or statement
    // would show as well.
    EXPECT_EQ(readDescription6(printDescription(image)), image) << printDescription(image);
  }
}

// Neither password of a node is printed: each gets the stand-in that keeps
// why Squish cannot take it, which reads back as a password of that kind.
struct PasswordCase : support::Row {
  std::string password;
  std::string printed;  // the field, for the packet password
};

class Passwords6 : public testing::TestWithParam<PasswordCase> {};

// Each case runs twice, first as the packet password and then as the areafix password, since the
// same rules must hold for both fields.
TEST_P(Passwords6, PrintAsStandInsThatKeepWhy) {
  const PasswordCase& c = GetParam();
  for (const bool areafix : {false, true}) {
    Image6 image;
    // A node left at its defaults prints as its address alone, so the password field under test is
    // the sole thing that can follow it on the line.
    image.nodes.resize(1);
    (areafix ? image.nodes[0].areafixPassword : image.nodes[0].password) = c.password;
    std::string field = c.printed;
    // The expected text is written for the packet password. Position 1 skips the leading blank and
    // 8 is the length of "password", so " password=*********" becomes " areafix=*********". An
    // empty field is left alone, because replace would throw for a position past its end.
    if (areafix && !field.empty()) {
      field.replace(1, 8, "areafix");
    }
    const std::string printed = printDescription(image);
    EXPECT_NE(printed.find("\nnode 0:0/0.0" + field + "\n"), std::string::npos) << printed;
    // The first four characters are searched for instead of the whole password. A printer that cut
    // a twelve-character password to nine would pass a search for all twelve.
    EXPECT_EQ(printed.find(c.password.substr(0, 4)), std::string::npos) << printed;
    const Image6 back = readDescription6(printed);
    EXPECT_EQ(areafix ? back.nodes[0].areafixPassword : back.nodes[0].password,
              tolvane::description::passwordStandIn(c.password));
    EXPECT_EQ(printDescription(back), printed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Description6, Passwords6,
    testing::Values(PasswordCase{"Squish", "SECRET", " password"},
                    PasswordCase{"EightBytes", "EIGHTCHR", " password"},
                    PasswordCase{"FillsTheField", "NINECHARS", " password=*********"},
                    PasswordCase{"LongerThanTheField", "TOOLONGBYFAR", " password=*********"},
                    PasswordCase{"Blank", "PW 21", " password=***%20****"},
                    PasswordCase{"Semicolon", "a;b", " password=***%20****"},
                    PasswordCase{"TabAndFull", "tab\there!", " password=****%20****"},
                    PasswordCase{"NulFirst", std::string("\0HIDDEN", 7), ""}),
    support::RowName());

// The text is a complete description, and the message is everything the error must say, its line
// number included.
struct BadCase : support::Row {
  std::string text;
  std::string message;
};

class BadDescriptions6 : public testing::TestWithParam<BadCase> {};

TEST_P(BadDescriptions6, NameTheLineAndWhatIsWrong) {
  const BadCase& c = GetParam();
  try {
    readDescription6(c.text);
    // Without this failure a text that the reader accepts would pass the test, because the check
    // in the handler would never run.
    ADD_FAILURE() << "read without complaint";
  } catch (const DescriptionError& error) {
    // Another type of exception is not caught here and so fails the test by itself.
    EXPECT_EQ(std::string(error.what()), c.message);
  }
}

BadCase bad(std::string name, const std::string& statements, std::string message) {
  // The inner braces fill the Row base with the name that the test is listed under.
  return {{std::move(name)}, "revision 6\n" + statements, std::move(message)};
}

const std::string kPieces = "a block, junk, nodebytes, node, area or tail statement";

INSTANTIATE_TEST_SUITE_P(
    Description6, BadDescriptions6,
    testing::Values(
        BadCase{"Empty", "", "line 1: a revision-6 description begins with \"revision 6\""},
        BadCase{"RevisionNotFirst", "# c\nflags 1\nrevision 6",
                "line 2: a revision-6 description begins with \"revision 6\""},
        BadCase{"RevisionFive", "revision 5",
                "line 1: a revision-6 description begins with \"revision 6\""},
        bad("SecondRevision", "revision 6",
            "line 2: revision is the first statement, and only that"),
        BadCase{"UnknownFieldOfRevision", "revision 6 size=3", "line 1: unknown field 'size=3'"},
        bad("RevisionFiveStatement", "netfile C:\\IN", "line 2: unknown statement 'netfile'"),
        bad("RevisionFiveOrigin", "origin Lund BBS",
            "line 2: origin belongs right after its block statement (origins)"),
        bad("EntryWithoutBlock", "aka 0 1:1/1.0",
            "line 2: aka belongs right after its block statement (akas)"),
        bad("EntryOfAnotherBlock", "origins 2\npacker 0 tag=ZIP",
            "line 3: packer belongs right after its block statement (packers or os2packers)"),
        bad("EntryAfterAnotherStatement", "akas 2\nflags 1\naka 0 1:1/1.0",
            "line 4: aka belongs right after its block statement (akas)"),
        bad("EntryPastTheRecords", "akas 2\naka 2 1:1/1.0",
            "line 3: '2' is not a number from 0 to 1"),
        bad("EntryOfNoRecords", "groups 0\ngroup 0 x", "line 3: the block holds no records"),
        bad("AkasPast32", "akas 33", "line 2: '33' is not a number from 0 to 32"),
        bad("RecordsWithoutCount", "routes", "line 2: routes takes its records: routes 2"),
        bad("BlockWithoutSize", "block 0x000B",
            "line 2: block takes its type and size: block 0x000B 24"),
        bad("BlockWithAnotherField", "block 11 2 size=3",
            "line 2: block takes its type and size: block 0x000B 24"),
        bad("RouteOfSeventeen",
            "routes 1\nroute 0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 "
            "1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0 1:1/1.0",
            "line 3: route takes its record, its destination and up to 15 addresses"),
        bad("UnknownPackerField", "packers 1\npacker 0 name=ZIP",
            "line 3: unknown field 'name=ZIP'"),
        bad("UnknownMailer", "mailer frontdoor fido",
            "line 2: 'fido' is not a number from 0 to 65535"),
        bad("MailerOfNothing", "mailer",
            "line 2: mailer takes its words or a number: mailer frontdoor"),
        bad("CountOfNineBits", "packercount 256", "line 2: '256' is not a number from 0 to 255"),
        bad("TwoStatuses", "node 1:1/1.0 hold crash",
            "line 2: a node has one ARCmail status: normal, hold, crash or immediate"),
        bad("StatusWithAValue", "node 1:1/1.0 crash=1", "line 2: crash takes no value"),
        bad("PackerOfFiveBits", "node 1:1/1.0 packer=16",
            "line 2: '16' is not a number from 0 to 15"),
        bad("FlagsPast24Bits", "node 1:1/1.0 flags=0x1000000",
            "line 2: '0x1000000' is not a number from 0 to 16777215"),
        bad("ConferencePastTheBitmap", "node 1:1/1.0 areas=65535",
            "line 2: '65535' is not a number from 0 to 65534"),
        bad("NodeWithoutAddress", "node",
            "line 2: node needs an address: node zone:net/node.point"),
        bad("OriginOfSixBits", "area origin=32", "line 2: '32' is not a number from 0 to 31"),
        bad("AreaTypeOfFiveBits", "area type=16", "line 2: '16' is not a number from 0 to 15"),
        bad("RevisionFiveAreaField", "area key=1", "line 2: unknown field 'key=1'"),
        bad("BytesAfterTheHeader", "flags 1\nbytes 01",
            "line 3: bytes belong right after " + kPieces),
        bad("BytesPastTheBlock", "block 3 2\nbytes 01 02 03",
            "line 3: more bytes than the piece holds (2)"),
        bad("BytesPastTheJunk", "junk 1\nbytes 01 02",
            "line 3: more bytes than the piece holds (1)"),
        bad("TwoNodeBytes", "nodebytes 1\nnodebytes 2", "line 3: a second nodebytes statement"),
        bad("TwoTails", "tail 5\ntail 6", "line 3: a second tail statement"),
        bad("TooManyBytes", "block 3 16777216\nakas 1",
            "line 3: more than 16777216 bytes of blocks and records")),
    support::RowName());

// The form follows the first statement; readDescription keeps reading the
// revision-5 form whatever its revision statement says.
TEST(Description6, TheFirstStatementChoosesTheForm) {
  using tolvane::description::readAnyDescription;
  // Comments and empty lines before the first statement do not take part in the choice.
  EXPECT_TRUE(std::holds_alternative<Image6>(readAnyDescription("# c\n\nrevision 6\n")));
  // The number may be hexadecimal too, so the choice must rest on the value read and not on the
  // text "revision 6".
  const auto word = readAnyDescription("revision 0x6 word=4\nmailer portal\n");
  ASSERT_TRUE(std::holds_alternative<Image6>(word));
  EXPECT_EQ(std::get<Image6>(word).revision, 4);
  EXPECT_EQ(std::get<Image6>(word).mailer, 0x0020);
  // An empty description, and one where revision 6 comes second, both fall to the older form.
  for (const char* text : {"", "revision 5\n", "flags 1\nrevision 6\n", "netfile C:\\IN\n"}) {
    EXPECT_TRUE(std::holds_alternative<tolvane::description::Image>(readAnyDescription(text)))
        << text;
  }
  // Called directly, readDescription makes no choice of form: 6 is stored as a plain value, and
  // netfile is a statement it knows. The same text given to readAnyDescription is read in the
  // newer form, where netfile is unknown, so it throws.
  EXPECT_EQ(tolvane::description::readDescription("revision 6\nnetfile C:\\IN\n").revision, 6);
  EXPECT_THROW(readAnyDescription("revision 6\nnetfile C:\\IN\n"), DescriptionError);
}

// ---- The layout ----

std::uint16_t at16(const Bytes& bytes, std::size_t at) {
  // The low byte comes first, so the bytes 34 12 give 0x1234. Using at() turns a read past the end
  // of a short image into an exception.
  return static_cast<std::uint16_t>(bytes.at(at) | bytes.at(at + 1) << 8);
}

// The low word comes first: 0x5678 then 0x1234 give 0x12345678. The high word is widened to
// unsigned 32 bits before the shift, since a 16-bit value would be promoted to a signed int that
// it could overflow.
std::uint32_t at32(const Bytes& bytes, std::size_t at) {
  return at16(bytes, at) | std::uint32_t{at16(bytes, at + 2)} << 16;
}

// The text of the field of `size` bytes at `at`: up to its first NUL.
std::string textAt(const Bytes& bytes, std::size_t at, std::size_t size) {
  // The caller must keep at + size within the bytes, as these iterators are not checked. A field
  // without a NUL gives its full size.
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(at);
  return std::string(begin, std::find(begin, begin + static_cast<std::ptrdiff_t>(size), 0));
}

// An address takes 8 bytes: zone, net, node and point, each 16 bits. The offset goes into the
// failure message because many calls share these lines.
void expectAddress(const Bytes& bytes, std::size_t at, tolvane::Address address) {
  EXPECT_EQ((tolvane::Address{at16(bytes, at), at16(bytes, at + 2), at16(bytes, at + 4),
                              at16(bytes, at + 6)}),
            address)
      << "at " << at;
}

// The independent check of the layout: each field where FastEcho 1.46's
// structures put it.
TEST(Description6Layout, EachFieldLiesAtItsOffset) {
  const Bytes b = support::everyField6().bytes();
  // Each term is one block, 6 bytes of type and length plus its body: 48 + 68 + 80 + 42 + 134 + 9
  // = 381. The node record therefore starts at 4644 + 381 = 5025 and the area record 112 bytes
  // later, at 5137.
  constexpr std::size_t kExtension =
      (6 + 42) + (6 + 62) + (6 + 74) + (6 + 36) + (6 + 128) + (6 + 3);
  constexpr std::size_t kNode = 4644 + kExtension;
  constexpr std::size_t kArea = kNode + 112;
  // The image ends with one area record of 200 bytes and a tail of one byte, 5338 in all. The test
  // stops here on a wrong size, because the plain indexing below is unchecked.
  ASSERT_EQ(b.size(), kArea + 200 + 1);

  EXPECT_EQ(at16(b, 0), 6);
  // Four different bytes make a wrong byte order or a swapped half visible; the other odd-looking
  // values in the header serve the same way.
  EXPECT_EQ(at32(b, 2), 0x12345678u);
  EXPECT_EQ(at16(b, 6), 1) << "NodeCnt";
  EXPECT_EQ(at16(b, 8), 1) << "AreaCnt";
  // A path field has 56 bytes, and the text in it ends at its first NUL.
  EXPECT_EQ(textAt(b, 12, 56), "C:\\NET");
  EXPECT_EQ(textAt(b, 124, 56), "C:\\IN");
  EXPECT_EQ(textAt(b, 180, 56), "C:\\OUT");
  EXPECT_EQ(textAt(b, 292, 56), "C:\\FE.LOG");
  EXPECT_EQ(textAt(b, 740, 56), "C:\\UNSEC");
  EXPECT_EQ(textAt(b, 1148, 56), "C:\\NOARC");
  EXPECT_EQ(at16(b, 3250), 0x0102);
  EXPECT_EQ(at16(b, 3810), 0x0304);
  // Four counts of one byte lie side by side, and their different values reveal any two that are
  // exchanged.
  EXPECT_EQ((Bytes{b[3814], b[3815], b[3816], b[3817]}), (Bytes{5, 6, 7, 8}));
  EXPECT_EQ(at16(b, 3818), 0x0011);
  EXPECT_EQ(at16(b, 4630), 200);
  EXPECT_EQ(at16(b, 4632), 0x0A0B);
  EXPECT_EQ(at16(b, 4634), 32);
  EXPECT_EQ(at16(b, 4636), 0x0C0D);
  EXPECT_EQ(at16(b, 4638), 112);
  // The length of the extension area includes the 6-byte heads of the blocks, not just their
  // bodies.
  EXPECT_EQ(at32(b, 4640), kExtension);

  // Each block: type 16-bit and length 32-bit, then the body.
  std::size_t at = 4644;
  EXPECT_EQ(at16(b, at), 7);
  EXPECT_EQ(at32(b, at + 2), 42u);
  // The body starts 6 bytes into the block. An AKA record is an address of 8 bytes and a domain of
  // 34, together 42.
  expectAddress(b, at + 6, {2, 201, 329, 5});
  EXPECT_EQ(textAt(b, at + 6 + 8, 34), "fidonet");
  at += 6 + 42;
  EXPECT_EQ(at16(b, at), 8);
  EXPECT_EQ(at32(b, at + 2), 62u);
  EXPECT_EQ(textAt(b, at + 6, 62), "Lund BBS");
  at += 6 + 62;
  EXPECT_EQ(at16(b, at), 0x000A);
  EXPECT_EQ(at32(b, at + 2), 74u);
  // This tag fills its six bytes and leaves no room for a NUL, so the command must begin right
  // behind it. The record adds up as 6 + 56 + 4 + 8 = 74.
  EXPECT_EQ(std::string(b.begin() + at + 6, b.begin() + at + 12), "ZIPPER");
  EXPECT_EQ(textAt(b, at + 6 + 6, 56), "pkzip -a");
  EXPECT_EQ(textAt(b, at + 6 + 62, 4), "@");
  // The ratio has 64 bits, stored low half first, so 0x1122334455667788 is read here in two parts.
  EXPECT_EQ(at32(b, at + 6 + 66), 0x55667788u);
  EXPECT_EQ(at32(b, at + 6 + 70), 0x11223344u);
  at += 6 + 74;
  EXPECT_EQ(at16(b, at), 0x000C);
  EXPECT_EQ(textAt(b, at + 6, 36), "Fidonet");
  at += 6 + 36;
  EXPECT_EQ(at16(b, at), 9);
  EXPECT_EQ(at32(b, at + 2), 128u);
  expectAddress(b, at + 6, {2, 201, 0, 0});
  // The last of the sixteen addresses, at 15 * 8 = 120, ends exactly at the body's 128 bytes.
  expectAddress(b, at + 6 + 15 * 8, {2, 201, 15, 0});
  at += 6 + 128;
  EXPECT_EQ(at16(b, at), 0x100B);
  EXPECT_EQ(at32(b, at + 2), 3u);
  EXPECT_EQ((Bytes{b[at + 6], b[at + 7], b[at + 8]}), (Bytes{1, 2, 3}));

  expectAddress(b, kNode, {2, 201, 5, 1});
  expectAddress(b, kNode + 8, {2, 201, 0, 0});
  EXPECT_EQ(b[kNode + 16], 3) << "the node's AKA";
  EXPECT_EQ(b[kNode + 20], 0x03) << "passive, and a bit no field names";
  EXPECT_EQ(b[kNode + 21], 0x0F) << "immediate, direct, no file attach";
  // The packer is shifted up by one bit: 9 << 1 = 0x12, and bit 6 adds 0x40, which makes 0x52.
  EXPECT_EQ(b[kNode + 22], 0x52) << "packer 9 in bits 1-4, and bit 6";
  EXPECT_EQ(textAt(b, kNode + 27, 9), "PKT");
  EXPECT_EQ(textAt(b, kNode + 36, 9), "AFIX");
  EXPECT_EQ(textAt(b, kNode + 59, 36), "Jan Berg");
  // The bitmap counts from the high bit down: conference n lies in byte 95 + n / 8 under the mask
  // 0x80 >> n % 8. Conference 9 is 0x40 and 15 is 0x01 in byte 96, and 20 is 0x08 in byte 97. With
  // MaxAreas 32 the bitmap takes 4 bytes, up to 98.
  EXPECT_EQ(b[kNode + 95], 0x80) << "conference 0";
  EXPECT_EQ(b[kNode + 96], 0x41) << "conferences 9 and 15";
  EXPECT_EQ(b[kNode + 97], 0x08) << "conference 20";
  EXPECT_EQ(b[kNode + 98], 0x00);
  EXPECT_EQ(b[kNode + 99], 0xAB) << "the bytes behind the bitmap";

  EXPECT_EQ(textAt(b, kArea, 52), "FIDO.ECHO");
  EXPECT_EQ(at16(b, kArea + 52), 0x4000);
  EXPECT_EQ(at16(b, kArea + 54), 9);
  EXPECT_EQ(b[kArea + 60], 200);
  EXPECT_EQ(b[kArea + 61], 65);
  EXPECT_EQ(b[kArea + 62], 0x37) << "storage in bits 0-3, type in 4-7";
  EXPECT_EQ(b[kArea + 63], 17);
  EXPECT_EQ(textAt(b, kArea + 82, 56), "C:\\MSG\\F");
  EXPECT_EQ(textAt(b, kArea + 138, 52), "Fido echo");
  // The description ends at 138 + 52 = 190, where the fixed part of an area record ends and its
  // further bytes begin.
  EXPECT_EQ(b[kArea + 190], 0xCD);
  EXPECT_EQ(b.back(), 0x1A);
}

// What the header holds where a value is left unset: the counts of the
// last block of each kind, sizes from the records' fixed parts and what
// they give behind them, and MaxAreas from the conferences named.
TEST(Description6Layout, ValuesLeftUnsetFollowFromThePieces) {
  fixture::Image6 image;
  // Two AKA blocks of different size show which one is counted, and two blocks given as plain
  // bytes show that their records are not.
  image.blocks = {
      {.type = 7, .asRecords = true, .akas = std::vector<tolvane::description::Aka>(3)},
      {.type = 0x100A, .asRecords = true, .packers = std::vector<tolvane::description::Packer6>(4)},
      {.type = 7, .asRecords = true, .akas = std::vector<tolvane::description::Aka>(2)},
      {.type = 8, .bytes = Bytes(62)},
      {.type = 0x000B, .bytes = Bytes(10)},
  };
  // One node brings 3 bytes behind its bitmap and the other names the highest conference, so the
  // common record size must take its parts from different nodes.
  image.nodes = {{.areas = {1}, .rest = {1, 2, 3}}, {.areas = {22}}};
  image.areas = {{.conference = 5, .rest = Bytes(10, 1)}};
  Bytes b = image.bytes();
  EXPECT_EQ(at16(b, 6), 2);
  EXPECT_EQ(at16(b, 8), 1);
  // The first AKA block would give 3 and the two together 5.
  EXPECT_EQ(at16(b, 3250), 2) << "the last AKA block's records";
  EXPECT_EQ(b[3814], 4) << "no DOS packers: the OS/2 ones";
  EXPECT_EQ(b[3815], 0) << "unpackers are bytes";
  EXPECT_EQ(b[3817], 0) << "an origins block given as bytes";
  // Conference 22 needs 23 bits counted from 0, rounded up to whole bytes: 24.
  EXPECT_EQ(at16(b, 4634), 24) << "MaxAreas holds conference 22";
  // The fixed part is 95 bytes, the bitmap 24 / 8 = 3, and the longest rest 3 more. Both nodes
  // take 101 bytes, although the second has no rest.
  EXPECT_EQ(at16(b, 4638), 95 + 3 + 3) << "NodeRecSize";
  EXPECT_EQ(at16(b, 4630), 200) << "AreaRecSize";
  EXPECT_EQ(at16(b, 4636), 2) << "MaxNodes";
  // Five block heads, then the AKA, packer and AKA records and the two plain blocks: 30 + 126 +
  // 296 + 84 + 62 + 10 = 608.
  EXPECT_EQ(at32(b, 4640), 6 * 5 + 3 * 42 + 4 * 74 + 2 * 42 + 62 + 10);
  EXPECT_EQ(b.size(), 4644 + at32(b, 4640) + 2 * 101 + 200);

  // Nothing that names a conference: MaxAreas 8.
  image.nodes = {};
  image.areas = {};
  b = image.bytes();
  EXPECT_EQ(at16(b, 4634), 8);
  // The smallest bitmap is one byte, which gives 95 + 1.
  EXPECT_EQ(at16(b, 4638), 96);
  EXPECT_EQ(at16(b, 4630), 190);

  // A NodeRecSize below the record's fixed part cuts every record there;
  // junk cuts or fills the extension area, and the header says so.
  image.nodeRecSize = 20;
  // The address lies in the first 8 bytes and survives the cut at 20, while the sysop's name
  // starts at byte 59 and is lost.
  image.nodes = {{.address = {1, 2, 3, 4}, .sysop = "cut away"}, {.address = {5, 6, 7, 8}}};
  // The blocks set earlier would need far more than 10 bytes, so here the junk size cuts them.
  image.junkSize = 10;
  b = image.bytes();
  EXPECT_EQ(at32(b, 4640), 10u);
  ASSERT_EQ(b.size(), 4644 + 10 + 2 * 20);
  // The second record is found 20 bytes after the first, so the cut size is also the step from
  // record to record.
  expectAddress(b, 4644 + 10 + 20, {5, 6, 7, 8});
}

// ---- The twin of a revision-5 system ----

TEST(Description6Twin, CarriesTheSystemOverAsFastEcho146LaysItOut) {
  tolvane::description::Image revision5;
  revision5.flags = 0xF1;  // every mailer, and a bit that is none
  revision5.netmailPath = "C:\\FD\\NETMAIL";
  revision5.netFilePath = "C:\\FD\\IN";
  revision5.outboundPath = "C:\\FD\\OUT";
  revision5.noArcPath = "C:\\FD\\NOARC";
  revision5.originText = "Lund BBS";
  revision5.originLines[2] = "Second origin";
  revision5.akaCount = 2;
  // The length makes the table three records long while the count says 2. The twin goes by the
  // length: record 2 is carried over, the unset record 1 keeps its place, and record 5 lies past
  // the end.
  revision5.akaLength = 3 * 42;
  revision5.akas[0] = {2, 201, 329, 0, "fidonet"};
  revision5.akas[2] = {21, 1, 101, 0, "fsxnet"};
  revision5.akas[5] = {9, 9, 9, 9, "past the table"};
  revision5.packers[1] = {"ARJ", "arj a -e", "@"};
  // The block of type 3 is carried over as it is. The one of type 8 does not appear in the twin,
  // whose block of that type is built from the origin lines.
  revision5.blocksBefore = {{3, {1, 2}, std::nullopt}, {8, {9}, std::nullopt}};
  // The count says 0 while three records follow; the twin takes its nodes from the records.
  revision5.nodes = 0;
  revision5.nodeRecords = {
      {2, 201, 0, 0, 0x0088, "SECRET", {1, 2}, {}},  // Crash and Hold: crash
      {2, 201, 5, 0, 0x1484, "", {}, {2, 201, 0, 0}},
      {21, 1, 100, 0, 0xF002, "PW", {3000}, {}},
  };
  // Some fields change their name on the way: orderKey becomes the group, orderText the
  // description and akaIndex the aka.
  revision5.areas = {{.tag = "FIDO",
                      .type = 2,
                      .orderKey = 7,
                      .storage = 3,
                      .akaIndex = 2,
                      .path = "C:\\MSG\\FIDO",
                      .orderText = "fido",
                      .origin = 4,
                      .board = 0x4000,
                      .conference = 1}};
  revision5.tail = {0x1A};

  Image6 expected;
  expected.flags = 0xF1;
  // Four of the five bits set in the flags are mailers and become four bits of the mailer word.
  // The flags themselves are carried over unchanged.
  expected.mailer = 0x0017;
  expected.netmailPath = "C:\\FD\\NETMAIL";
  expected.inboundPath = "C:\\FD\\IN";
  expected.outboundPath = "C:\\FD\\OUT";
  expected.noArcPath = "C:\\FD\\NOARC";
  expected.akaCount = 2;
  expected.blocks = {
      {.type = 3, .bytes = {1, 2}},
      {.type = 7,
       .asRecords = true,
       .akas = {{2, 201, 329, 0, "fidonet"}, {}, {21, 1, 101, 0, "fsxnet"}}},
      {.type = 8, .asRecords = true, .texts = {"Lund BBS", "", "Second origin", "", ""}},
      {.type = 0x000A, .asRecords = true, .packers = {{}, {"ARJ", "arj a -e", "@", 0}}},
  };
  // The packer comes from the top four bits of the old flags: 0x1484 gives 1 and 0xF002 gives 15.
  // The remaining bit of 0xF002 has no counterpart here, so otherFlags stays 0.
  expected.nodes = {
      {.address = {2, 201, 0, 0},
       .status = ArcmailStatus::Crash,
       .password = "SECRET",
       .areas = {1, 2}},
      {.address = {2, 201, 5, 0},
       .arcdest = {2, 201, 0, 0},
       .passive = true,
       .status = ArcmailStatus::Hold,
       .direct = true,
       .packer = 1},
      {.address = {21, 1, 100, 0}, .packer = 15, .password = "PW", .areas = {3000}},
  };
  expected.areas = {{.tag = "FIDO",
                     .type = 2,
                     .storage = 3,
                     .aka = 2,
                     .group = 7,
                     .origin = 4,
                     .board = 0x4000,
                     .conference = 1,
                     .path = "C:\\MSG\\FIDO",
                     .description = "fido"}};
  expected.tail = {0x1A};
  const fixture::Image6 twin = fixture::twinOf(revision5);
  // The cast picks the comparison of the plain description, leaving aside the fixture type that
  // adds the layout.
  EXPECT_EQ(static_cast<const Image6&>(twin), expected) << printDescription(twin);

  // Laid out, MaxAreas holds every conference, and so does each bitmap.
  const Bytes b = twin.bytes();
  // Conference 3000 needs 3001 bits, rounded up to 376 bytes or 3008 bits; a node record is then
  // 95 + 376 = 471 bytes.
  EXPECT_EQ(at16(b, 4634), 3008);
  EXPECT_EQ(at16(b, 4638), 95 + 376);
}

// ---- mkimage ----

TEST(Description6, MkimageLaysOutTheRevision6Form) {
  support::TempDir dir;
  const std::string text = "revision 6\nakas 1\naka 0 1:1/1.0\nnode 1:1/2.0 areas=3\n";
  support::writeFile(dir / "six.txt", text);
  support::writeFile(dir / "bad.txt", std::string("revision 6\nnetfile C:\\IN\n"));
  // The program runs inside the temporary directory, so the files can be named without a path and
  // the error text below stays the same on every run.
  const auto run = [&dir](std::vector<std::string> argv) {
    support::Invocation invocation;
    invocation.program = support::mkimageProgram();
    invocation.argv = std::move(argv);
    invocation.cwd = dir.path();
    return support::runTolvane(invocation);
  };

  support::Outcome outcome = run({"mkimage", "six.txt", "FASTECHO.CFG"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  const Bytes bytes = fixture::Image6(readDescription6(text)).bytes();
  // Header, one AKA block of 6 + 42 bytes, and one node of 95 + 1, since conference 3 fits a
  // bitmap of one byte.
  ASSERT_EQ(bytes.size(), 4644u + 6 + 42 + 96);
  // The file must match, byte for byte, what the fixture lays out from the same text within the
  // test.
  EXPECT_EQ(support::readFile(dir / "FASTECHO.CFG"), std::string(bytes.begin(), bytes.end()));

  outcome = run({"mkimage", "bad.txt", "OUT.CFG"});
  EXPECT_EQ(outcome.err, "mkimage: bad.txt: line 2: unknown statement 'netfile'\n");
  EXPECT_EQ(outcome.status, 1);
  // A description that cannot be read must not leave an output file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir / "OUT.CFG"));
}

}  // namespace
