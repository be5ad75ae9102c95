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
//   node 2:201/5.0 flags=0x0400 password=SECRET areas=0-3,7
//                               a node record: its address, flags, packet password and the
//                               conference numbers of its areas (0 to 2047). A bare
//                               "password" says that one is set without showing it.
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

namespace tolvane::description {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kAkaEntries = 16;
inline constexpr std::size_t kAkaRecordSize = 42;
inline constexpr std::uint16_t kAkaTableLength = 11 * kAkaRecordSize;
inline constexpr std::size_t kOriginLines = 8;
inline constexpr std::uint16_t kConferences = 2048;  // one bit each in a node record
// A bare "password" reads as this stand-in, so the image still has one.
inline constexpr std::string_view kHiddenPassword = "********";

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
  bool operator==(const Node&) const = default;
};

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

// Throws the DescriptionError of the statement on `line`.
[[noreturn]] void failAtLine(int line, const std::string& what);

// The filler of trailing bytes not given: byte i is i * 7 + 1.
inline std::uint8_t tailFiller(std::size_t i) {
  return static_cast<std::uint8_t>(i * 7 + 1);
}

}  // namespace tolvane::description
