#pragma once

// The description language of a FASTECHO.CFG image, one statement a line.
// mkimage reads it and lays out the bytes; tolvane-show prints a loaded
// image in it. The printer and the reader below speak the same language, so
// what tolvane-show prints is read back by mkimage.
//
//   revision 5                  header revision (5 when left out)
//   flags 0x40                  header Flags; the mailer is in its bits 0x10 FrontDoor,
//                               0x20 D'Bridge, 0x40 BinkleyTerm and 0x80 InterMail
//   netmail C:\FD\NETMAIL       NetmailPath: the rest of the line
//   netfile C:\FD\IN            NetFilePath
//   outbound C:\FD\OUT          OutboundPath
//   origin Test system          OriginText
//   originline 1 Other BBS      FastEcho 1.41's origin lines 1 to 7 (line 0 begins the origin)
//   noarc C:\FD\NOARC           NoArcPath
//   akacount 11                 FastEcho 1.41's count of AKAs in the header
//   offset 468                  the header's length of the extension data, when it is not
//                               the length of the extension data described
//   nodecount 3                 NodeCnt, when it is not the number of node records
//   areacount 12                AreaCnt, when it is not the number of areas
//
//   block 3 24                  an extension block of type 3 with a body of 24 bytes: zero,
//   bytes 01 02 5a*20           or the bytes of the bytes lines that follow, then zero
//   akas 11                     the AKA table, a type-7 block of 11 records of 42 bytes
//   akas length=461             ... or of a body of 461 bytes; without this statement
//                               the table follows all blocks with 11 records, and
//                               "akas none" leaves it out
//   aka 1 21:100/5.0 beta       AKA entry 1 (0 to 15), written into the table, and its domain
//   junk 400                    the extension data ends after 400 bytes: cut there, or
//                               filled up with zero bytes
//
//   nodes 2                     node records whose every byte is 0xEE; 1 when the
//                               description gives no node record
//   node 2:201/5.0 crash passive packer=2 arcdest=2:201/0.0 flags=0x0010 password areas=0-3,7
//                               a node record: its address, its flags (the words direct
//                               0x0004, crash 0x0008, hold 0x0080 and passive 0x0400, the
//                               packer 0 to 15 in bits 12-15, flags= the other bits), the
//                               address FastEcho sends its ARCmail to, its packet password
//                               and the conference numbers of its areas (0 to 2047). Every
//                               field may be left out (0, none).
//                               The printer never shows a password: a bare "password" is
//                               one that Squish can take (read back as ********); one that
//                               it cannot prints as a stand-in of stars that keeps why:
//                               password=********* (it fills the 9-byte field),
//                               password=***%20**** (it holds a blank, ";" or a byte
//                               below 0x21), password=****%20**** (both). password=TEXT
//                               sets that text.
//   packer 2 name=ZIP command=pkzip%20-a list=@
//                               entry 2 (0 to 7) of FastEcho 1.41's packer table, which
//                               lies in NoArcPath's field from byte 160 (offset 1308): the
//                               name (4 bytes), the command (54) and the list prefix (2);
//                               fields left out are empty. A field that the noarc text, or
//                               the NUL that ends it, reaches is that text's: the printer
//                               leaves it out and the reader refuses it, so the two never
//                               say different things of one byte.
//   area type=0 storage=2 aka=0 key=1 tag=TEST.ECHO path=C:\MSG\TEST text=test
//                               an area record; FastEcho 1.41's origin=, board= and
//                               conference= may follow (0 when left out)
//   tail 16                     16 trailing bytes: those of the bytes lines that follow,
//                               then the filler 1, 8, 15, ... (byte i is i * 7 + 1)
//   cut 100                     the file ends after its first 100 bytes
//
// The mailer that FastEcho's setup names (revision 5: the Flags bits above;
// revision 6: the mailer word below) is what the conversion takes from it.
// BinkleyTerm gives SQUISH.CFG a BinkPoint line (tolvane, tolvane6), so that
// Squish writes the mail of points in BinkleyTerm's point folders. FrontDoor, D'Bridge or InterMail
// without BinkleyTerm read netmail file attaches: NODES.CFG gets
// ArcmailAttach (tolvane-nodes), and an Outbound line for each zone whose
// bundles would take another zone's names in one folder. Portal of Power or
// McMail alone leave NODES.CFG without ArcmailAttach, with a warning to add
// it if the mailer wants attaches. No mailer named: neither line.
//
// A description whose first statement is "revision 6" is in the revision-6
// form: FastEcho 1.42 to 1.46's layout, a header of 4644 bytes, a chain of
// extension blocks with 32-bit lengths, then node and area records of the
// sizes the header gives. Its statements:
//
//   revision 6                  the revision-6 form; revision 6 word=5 lays out the
//                               revision word 5 all the same
//   flags 0x40                  revision 5's Flags at 2, which a file that FastEcho 1.46
//                               upgraded from 1.41 may still hold (0 when left out)
//   netmail C:\FD\NETMAIL       the netmail path: the rest of the line (56 bytes)
//   inbound C:\FD\IN            the inbound path (NetFile)
//   outbound C:\FD\OUT          the outbound path
//   log C:\FD\FASTECHO.LOG      FastEcho's log file
//   unprotected C:\FD\UNSEC     the unprotected inbound
//   noarc C:\FD\NOARC           the path at 1148, where revision 5 has NoArcPath
//   mailer frontdoor 0x0100     the mailer word: the words frontdoor 0x0001, intermail
//                               0x0002, dbridge 0x0004, binkleyterm 0x0010, portal 0x0020
//                               and mcmail 0x0040, and numbers for other bits (0 when left
//                               out); revision 6 takes its mailer from this word alone
//   akacount 11                 the header's AKA count; routecount, packercount,
//                               unpackercount, groupcount and origincount likewise. Left
//                               out, each is the records of the last block of its kind
//                               (packers: the DOS table, else the OS/2 one; unpackers: 0)
//   maxareas 256                MaxAreas; left out, the smallest multiple of 8 (at least 8)
//                               above every conference that areas and nodes name
//   noderecsize 160             NodeRecSize; left out, 95 + the bitmap (MaxAreas / 8 bytes
//                               rounded up) + the most bytes a node gives behind it
//   arearecsize 200             AreaRecSize; left out, 190 + the most bytes an area gives
//                               behind 190
//   maxnodes 3                  MaxNodes; left out, the number of node records
//   grpdefrecsize 44            GrpDefRecSize (0 when left out)
//   offset 468                  as in revision 5: the header's length of the extension
//   nodecount 3                 area, NodeCnt and AreaCnt, when they are not what the
//   areacount 12                description lays out
//
//   block 0x000B 24             an extension block of type 0x000B with a body of 24
//   bytes 01 02 5a*20           bytes: those of the bytes lines that follow, then zero
//   block 0x000D 24 length=4096 ... whose head gives another length (a cut or damaged file)
//   akas 11                     an AKA block (type 7) of 11 records (0 to 32) of 42 bytes
//   aka 1 21:100/5.0 beta       its entry 1, as in revision 5
//   origins 2                   an origins block (type 8) of 62-byte texts
//   origin 0 Lund BBS           its text 0, the Origin line: the rest of the line
//   packers 2                   a DOS packer block (0x000A) of 74-byte records;
//   os2packers 1                "os2packers" the OS/2 one (0x100A)
//   packer 0 tag=ZIP command=pkzip%20-a list=@ ratio=0x32
//                               its entry 0: tag (6 bytes), command (56), list (4) and ratio
//                               (bytes 66 to 73 as one little-endian number); fields left
//                               out are empty or 0
//   groups 2                    a group names block (0x000C) of 36-byte texts
//   group 0 Fidonet echoes      its text 0: the rest of the line
//   routes 1                    a pack routes block (0x0009) of 128-byte records
//   route 0 2:201/0.0 2:201/5.0 its record 0: the destination, then up to 15 addresses
//                               (0:0/0.0 when left out)
//                               Entries belong right after their block statement. Each of
//                               these block statements takes length= as block does, and
//                               bytes lines after it are the body's bytes behind the
//                               records (a part-record, AKAs past the 32nd). Unpackers,
//                               group defaults, AreaFix forwards and other types are blocks.
//   junk 470                    the extension area ends after 470 bytes: cut there, or
//                               filled up with the bytes lines that follow, then zero bytes
//
//   nodebytes 40                40 bytes before the node records (bytes lines, then zero):
//                               records too short for their fields
//   node 2:201/5.0 crash direct nofileattach passive packer=2 aka=1 arcdest=2:201/0.0
//        flags=0x000002 password areafix sysop=Jan%20Berg areas=0-3,7
//                               a node record: its address, its ARCmail status (normal,
//                               hold, crash or immediate), the flags direct, nofileattach
//                               and passive, the packer (0 to 15), its AKA (0 to 255), the
//                               address FastEcho sends its ARCmail to, the other bits of the
//                               24 flag bits, its packet and AreaFix passwords (shown as in
//                               revision 5, each its own stand-in), the sysop's name and the
//                               conference numbers of its areas (0 to 65534, those below
//                               MaxAreas laid out). Bytes lines after it are the record's
//                               bytes behind the bitmap. Every field may be left out.
//   area type=0 storage=2 aka=0 group=1 tag=TEST.ECHO path=C:\MSG\TEST description=test
//                               an area record: type and storage (0 to 15), AKA and group
//                               (0 to 255), tag, path and description; origin= (0 to 31),
//                               board= and conference= may follow. Bytes lines after it
//                               are the record's bytes behind 190.
//   tail 16                     as in revision 5
//   cut 100
//
// Numbers are decimal or 0x hexadecimal. Texts are shown byte for byte,
// except that "%" and two hexadecimal digits stand for that byte. The
// printer uses it for "%" itself, for bytes below 0x20, for 0x7F and above,
// and for each space that would end the text: any space in a word, and a
// space at either end of a text that takes the rest of the line. Lines that
// are blank or start with "#" are comments.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "description/escapes.h"
#include "fastecho/address.h"

namespace tolvane::description {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kAkaEntries = 16;
inline constexpr std::size_t kAkaRecordSize = 42;
inline constexpr std::uint16_t kAkaTableLength = 11 * kAkaRecordSize;
inline constexpr std::size_t kOriginLines = 8;
inline constexpr std::uint16_t kConferences = 2048;  // one bit each in a node record
// A bare "password" reads as this stand-in, so the image still has one.
inline constexpr std::string_view kHiddenPassword = "********";
// The stand-ins of a password that Squish cannot take: it fills the
// 9-byte field, it holds a byte that splits Squish's words, or both.
inline constexpr std::string_view kFullPassword = "*********";
inline constexpr std::string_view kSplitPassword = "*** ****";
inline constexpr std::string_view kFullSplitPassword = "**** ****";

// The node record's flags that the node statement names.
inline constexpr std::uint16_t kDirectFlag = 0x0004;
inline constexpr std::uint16_t kCrashFlag = 0x0008;
inline constexpr std::uint16_t kHoldFlag = 0x0080;
inline constexpr std::uint16_t kPassiveFlag = 0x0400;
inline constexpr unsigned kPackerShift = 12;  // bits 12-15: the packer, 0 to 15

struct Aka {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::string domain;  // 34 bytes; a longer text is cut there
  bool operator==(const Aka&) const = default;
};

struct Area {
  std::string tag;  // 41 bytes
  std::uint8_t type = 0;
  std::uint8_t orderKey = 0;  // 5 bits
  std::uint8_t storage = 2;   // 3 bits
  std::uint8_t akaIndex = 0;  // 4 bits
  std::string path;           // 56 bytes
  std::string orderText;      // 42 bytes
  // FastEcho 1.41
  std::uint8_t origin = 0;  // 3 bits: which origin line
  std::uint16_t board = 0;
  std::uint16_t conference = 0;
  bool operator==(const Area&) const = default;
};

struct Node {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;
  std::uint16_t flags = 0;
  std::string password;              // 9 bytes
  std::vector<std::uint16_t> areas;  // conference numbers, ascending
  tolvane::Address arcdest{};
  bool operator==(const Node&) const = default;
};

// An entry of FastEcho 1.41's packer table.
struct Packer {
  std::string name;        // 4 bytes
  std::string command;     // 54 bytes
  std::string listPrefix;  // 2 bytes
  bool operator==(const Packer&) const = default;
};

inline constexpr std::size_t kPackers = 8;
// Where the packer table lies in NoArcPath's field, and each field of an
// entry from the entry's start.
inline constexpr std::size_t kPackerTableInNoArc = 160;
inline constexpr std::size_t kPackerEntrySize = 60;
struct PackerField {
  std::string Packer::*text;
  std::size_t at;
  std::size_t size;
  std::string_view word;  // its name in the packer statement
};
inline constexpr std::array<PackerField, 3> kPackerFields = {{
    {&Packer::name, 0, 4, "name"},
    {&Packer::command, 4, 54, "command"},
    {&Packer::listPrefix, 58, 2, "list"},
}};

// Byte `at` of NoArcPath's field, from its start, for field `f` of entry `k`.
inline constexpr std::size_t packerFieldInNoArc(std::size_t k, const PackerField& f) {
  return kPackerTableInNoArc + k * kPackerEntrySize + f.at;
}

// An extension block: its type, its body and the length its head gives,
// when that is not the length of the body.
struct ExtensionBlock {
  std::uint16_t type = 0;
  Bytes body;
  std::optional<std::uint16_t> length;
  bool operator==(const ExtensionBlock&) const = default;
};

// An image as described. Values left unset follow from the pieces: the
// header's counts and offset, the extension data's length, the tail's.
struct Image {
  std::uint16_t revision = 5;
  std::uint32_t flags = 0;
  std::string netmailPath;                              // 112 bytes
  std::string netFilePath;                              // 56 bytes
  std::string outboundPath;                             // 168 bytes
  std::string originText;                               // 800 bytes
  std::string noArcPath;                                // 3492 bytes
  std::array<std::string, kOriginLines> originLines{};  // 1 to 7; 56 bytes each
  std::array<Packer, kPackers> packers{};               // FastEcho 1.41's packer table
  std::optional<std::uint16_t> akaCount;
  std::optional<std::uint32_t> offset;
  std::optional<std::uint16_t> nodeCnt;
  std::optional<std::uint16_t> areaCnt;

  // The extension data: blocksBefore, the AKA table (a type-7 block of
  // akaLength bytes: akaBytes, zero-filled, with the entries written over
  // them) unless akaBlock is false, blocksAfter; cut or filled up to
  // junkSize when that is set.
  std::vector<ExtensionBlock> blocksBefore;
  bool akaBlock = true;
  std::uint16_t akaLength = kAkaTableLength;
  Bytes akaBytes;
  std::array<Aka, kAkaEntries> akas{};
  std::vector<ExtensionBlock> blocksAfter;
  std::optional<std::uint32_t> junkSize;

  std::size_t nodes = 1;  // records of 0xEE bytes, before nodeRecords
  std::vector<Node> nodeRecords;
  std::vector<Area> areas;
  // The trailing bytes: tail, then the filler up to tailSize when that is set.
  Bytes tail;
  std::optional<std::uint32_t> tailSize;
  std::optional<std::uint32_t> cut;

  bool operator==(const Image&) const = default;
};

// ---- The revision-6 form ----

inline constexpr std::size_t kAkaEntries6 = 32;
// Conference numbers a node record's bitmap can hold: MaxAreas is 16-bit.
inline constexpr std::uint32_t kConferences6 = 0xFFFF;
// The parts of the records before what follows them: the node record's
// bitmap starts at 95; area records are at least 190 bytes.
inline constexpr std::uint16_t kNodeFixedSize6 = 95;
inline constexpr std::uint16_t kAreaFixedSize6 = 190;

// The extension blocks whose records the language names, and the others
// the layout knows.
inline constexpr std::uint16_t kGroupDefaultsBlock = 0x0006;
inline constexpr std::uint16_t kAkaBlock = 0x0007;
inline constexpr std::uint16_t kOriginsBlock = 0x0008;
inline constexpr std::uint16_t kRoutesBlock = 0x0009;
inline constexpr std::uint16_t kDosPackersBlock = 0x000A;
inline constexpr std::uint16_t kOs2PackersBlock = 0x100A;
inline constexpr std::uint16_t kDosUnpackersBlock = 0x000B;
inline constexpr std::uint16_t kOs2UnpackersBlock = 0x100B;
inline constexpr std::uint16_t kGroupNamesBlock = 0x000C;
inline constexpr std::uint16_t kAreaFixForwardsBlock = 0x000D;

// What a block's records are, by its type, and their size.
enum class Records6 : std::uint8_t { None, Akas, Origins, Packers, Groups, Routes };
Records6 recordsOf(std::uint16_t type);
std::size_t recordSize(Records6 records);
inline constexpr std::size_t kOriginSize6 = 62;
inline constexpr std::size_t kPackerSize6 = 74;
inline constexpr std::size_t kGroupNameSize6 = 36;
inline constexpr std::size_t kRouteSize6 = 128;
inline constexpr std::size_t kRouteAddresses6 = 16;  // the destination and 15 more

// The mailer word's bits and their words.
struct MailerWord {
  std::uint16_t bit;
  std::string_view word;
};
inline constexpr std::array<MailerWord, 6> kMailerWords = {{{0x0001, "frontdoor"},
                                                            {0x0002, "intermail"},
                                                            {0x0004, "dbridge"},
                                                            {0x0010, "binkleyterm"},
                                                            {0x0020, "portal"},
                                                            {0x0040, "mcmail"}}};

// An entry of a revision-6 packer table.
struct Packer6 {
  std::string tag{};        // 6 bytes
  std::string command{};    // 56 bytes
  std::string list{};       // 4 bytes
  std::uint64_t ratio = 0;  // bytes 66 to 73
  bool operator==(const Packer6&) const = default;
};

// A pack route: its destination, then the addresses it packs for.
struct Route6 {
  std::array<tolvane::Address, kRouteAddresses6> addresses{};
  bool operator==(const Route6&) const = default;
};

// An extension block of revision 6. One described by its records holds
// them in the member of its type, and in `bytes` what its body holds behind
// them; any other holds its whole body in `bytes`. `length` is the length
// its head gives, when that is not the length of the body.
struct Block6 {
  std::uint16_t type = 0;
  bool asRecords = false;
  std::vector<Aka> akas{};           // type 7, at most 32
  std::vector<std::string> texts{};  // origins (type 8) or group names (0x000C)
  std::vector<Packer6> packers{};    // 0x000A and 0x100A
  std::vector<Route6> routes{};      // 0x0009
  Bytes bytes{};
  std::optional<std::uint32_t> length{};
  bool operator==(const Block6&) const = default;
};

// The number of records a block holds, and the length of its body.
std::size_t recordCount(const Block6& block);
std::uint64_t bodySize(const Block6& block);

enum class ArcmailStatus : std::uint8_t { Normal, Hold, Crash, Immediate };
inline constexpr std::array<std::string_view, 4> kArcmailStatusWords = {"normal", "hold", "crash",
                                                                        "immediate"};

// The bits of a node record's 24 flag bits (bytes 20 to 22, little-endian)
// that Node6's fields name: passive, the ARCmail status, direct, no file
// attach and the packer.
inline constexpr std::uint32_t kNamedNodeFlags6 = 0x1E0F01;

struct Node6 {
  tolvane::Address address{};
  tolvane::Address arcdest{};
  std::uint8_t aka = 0;
  bool passive = false;
  ArcmailStatus status = ArcmailStatus::Normal;
  bool direct = false;
  bool noFileAttach = false;
  std::uint8_t packer = 0;             // 4 bits: an entry of the packer table, 15 none
  std::uint32_t otherFlags = 0;        // the bits of the 24 flag bits that no field names
  std::string password{};              // 9 bytes
  std::string areafixPassword{};       // 9 bytes
  std::string sysop{};                 // 36 bytes
  std::vector<std::uint16_t> areas{};  // conference numbers, ascending
  Bytes rest{};                        // the record behind the bitmap
  bool operator==(const Node6&) const = default;
};

// Gives `node` the 24 flag bits `bits`: the named ones are added to the
// fields they name, the others are otherFlags.
void takeFlagBits(std::uint32_t bits, Node6& node);

struct Area6 {
  std::string tag{};         // 52 bytes
  std::uint8_t type = 0;     // 4 bits
  std::uint8_t storage = 2;  // 4 bits
  std::uint8_t aka = 0;
  std::uint8_t group = 0;
  std::uint8_t origin = 0;  // 5 bits: the origin's number
  std::uint16_t board = 0;
  std::uint16_t conference = 0;
  std::string path{};         // 56 bytes
  std::string description{};  // 52 bytes
  Bytes rest{};               // the record behind 190
  bool operator==(const Area6&) const = default;
};

// A revision-6 image as described. Values left unset follow from the
// pieces (headerOf below).
struct Image6 {
  std::uint16_t revision = 6;
  std::uint32_t flags = 0;    // revision 5's Flags, at 2
  std::string netmailPath{};  // 56 bytes each
  std::string inboundPath{};
  std::string outboundPath{};
  std::string logPath{};
  std::string unprotectedPath{};
  std::string noArcPath{};  // the path at 1148
  std::uint16_t mailer = 0;
  std::optional<std::uint16_t> akaCount{};
  std::optional<std::uint16_t> routeCount{};
  std::optional<std::uint8_t> packerCount{};
  std::optional<std::uint8_t> unpackerCount{};
  std::optional<std::uint8_t> groupCount{};
  std::optional<std::uint8_t> originCount{};
  std::optional<std::uint16_t> areaRecSize{};
  std::optional<std::uint16_t> grpDefRecSize{};
  std::optional<std::uint16_t> maxAreas{};
  std::optional<std::uint16_t> maxNodes{};
  std::optional<std::uint16_t> nodeRecSize{};
  std::optional<std::uint32_t> offset{};
  std::optional<std::uint16_t> nodeCnt{};
  std::optional<std::uint16_t> areaCnt{};

  // The extension area: the blocks, then junkBytes; cut or filled up with
  // zero bytes to junkSize when that is set.
  std::vector<Block6> blocks{};
  Bytes junkBytes{};
  std::optional<std::uint32_t> junkSize{};

  // Behind the extension area: nodeBytes, the node records, the area
  // records, the trailing bytes (tail, then the filler up to tailSize).
  Bytes nodeBytes{};
  std::vector<Node6> nodes{};
  std::vector<Area6> areas{};
  Bytes tail{};
  std::optional<std::uint32_t> tailSize{};
  std::optional<std::uint32_t> cut{};

  bool operator==(const Image6&) const = default;
};

// The header's values as an Image6 is laid out: those given, and for each
// left unset what follows from the pieces.
struct Header6 {
  std::uint16_t nodeCnt = 0;
  std::uint16_t areaCnt = 0;
  std::uint16_t akaCount = 0;
  std::uint16_t routeCount = 0;
  std::uint8_t packerCount = 0;
  std::uint8_t unpackerCount = 0;
  std::uint8_t groupCount = 0;
  std::uint8_t originCount = 0;
  std::uint16_t areaRecSize = 0;
  std::uint16_t grpDefRecSize = 0;
  std::uint16_t maxAreas = 0;
  std::uint16_t maxNodes = 0;
  std::uint16_t nodeRecSize = 0;
  std::uint32_t offset = 0;
  bool operator==(const Header6&) const = default;
};
Header6 headerOf(const Image6& image);

// The length of the extension area as laid out.
std::uint64_t extensionSize(const Image6& image);

// The bytes of a node record's bitmap for `maxAreas` conferences.
inline constexpr std::size_t bitmapSize(std::uint16_t maxAreas) {
  return (std::size_t{maxAreas} + 7) / 8;
}

// Comments the printer puts between the statements, one line each.
struct Notes {
  std::vector<std::string> header;              // after the header
  std::vector<std::string> junk;                // after the extension data
  std::vector<std::vector<std::string>> nodes;  // after node record i
  std::vector<std::vector<std::string>> areas;  // after area i
  std::vector<std::string> closing;             // at the end
};

struct DescriptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The text of `image`, with `notes` as comments.
std::string printDescription(const Image& image, const Notes& notes = {});

// Reads a description; a statement that cannot be read throws a
// DescriptionError naming its line.
Image readDescription(std::string_view text);

// The same for the revision-6 form, and for whichever form a description is
// in: the revision-6 form when its first statement is "revision 6".
std::string printDescription(const Image6& image, const Notes& notes = {});
Image6 readDescription6(std::string_view text);
std::variant<Image, Image6> readAnyDescription(std::string_view text);

// What a password reads back as once printed: nothing for none, else the
// stand-in whose kind is the password's (kHiddenPassword when Squish can
// take it). The printer never shows a password itself.
std::string_view passwordStandIn(std::string_view password);

// Whether NoArcPath's text as described, or the NUL that ends it, reaches
// byte `at` of its field: that byte is then the text's.
inline bool noArcReaches(const Image& image, std::size_t at) {
  return at <= image.noArcPath.size();
}

// Throws the DescriptionError of the statement on `line`.
[[noreturn]] void failAtLine(int line, const std::string& what);

// The filler of trailing bytes not given: byte i is i * 7 + 1.
inline std::uint8_t tailFiller(std::size_t i) {
  return static_cast<std::uint8_t>(i * 7 + 1);
}

// How many of the trailing bytes `tail` come before the filler that ends
// them: those a description gives, the rest left to the filler.
inline std::size_t beforeFiller(std::span<const std::uint8_t> tail) {
  std::size_t kept = tail.size();
  while (kept > 0 && tail[kept - 1] == tailFiller(kept - 1)) {
    --kept;
  }
  return kept;
}

}  // namespace tolvane::description
