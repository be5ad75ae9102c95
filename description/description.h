#pragma once

// The description language of a FASTECHO.CFG image, one statement a line.
// mkimage reads it and lays out the bytes; tolvane-show prints a loaded
// image in it. The printer and the reader below speak the same language, so
// what tolvane-show prints is read back by mkimage.
//
//   revision 5                  header revision (5 when left out)
//   flags 0x40                  header Flags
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
#include <stdexcept>
#include <string>
#include <string_view>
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

}  // namespace tolvane::description
