#pragma once

#include <cstddef>
#include <cstdint>

namespace tolvane::layout {

// FASTECHO.CFG, format revision 5, is five pieces back to back, little-endian
// throughout, with no gaps and no alignment:
//
//   header  config   at 0                      4644 bytes
//   junk    extension data                    config.offset bytes
//   nodes   NodeCnt Node records              306 bytes each
//   areas   AreaCnt Area records              164 bytes each
//   tail    the rest of the file              left bytes, may be none
//
// junk is a chain of extension blocks: a 6-byte head (16-bit type, 16-bit
// body length, 2 bytes unused) and the body. The body of a type-7 block is
// the AKA table: as many whole Aka records of 42 bytes as the system has
// AKAs, at most 16 (FastEcho 1.41 writes one per configured AKA). Entries
// the table does not hold read as empty.
//
// A text field holds bytes up to its first NUL; one without a NUL ends at
// the start of the next named field or at the end of its record. Only the
// fields named here are interpreted; every other byte is held as read. The
// conversion reads the fields of the first group in each record; the ones
// marked FastEcho 1.41 are what that version's files hold beyond them,
// which tolvane-show reads so the sysop sees what the conversion leaves.

// A field: its offset in its record and its width in bytes.
struct Field {
  std::size_t offset;
  std::size_t size;
};

namespace header {
inline constexpr std::size_t kSize = 4644;
inline constexpr Field revision{0, 2};
inline constexpr Field flags{2, 4};
inline constexpr Field nodeCnt{6, 2};
inline constexpr Field areaCnt{8, 2};
inline constexpr Field netmailPath{12, 112};
inline constexpr Field netFilePath{124, 56};
inline constexpr Field outboundPath{180, 168};
inline constexpr Field originText{348, 800};
inline constexpr Field noArcPath{1148, 3492};
inline constexpr Field offset{4640, 4};

inline constexpr std::uint16_t kRevision = 5;
inline constexpr std::uint32_t kBinkPointFlag = 0x00000040;

// FastEcho 1.41: eight origin lines of 56 bytes each, the first at the start
// of OriginText, and the number of AKAs it keeps in the AKA table.
inline constexpr std::size_t kOriginLines = 8;
inline constexpr std::size_t kOriginLineSize = 56;
inline constexpr Field akaCount{3250, 2};
}  // namespace header

namespace extension {
inline constexpr std::size_t kHeadSize = 6;
inline constexpr Field type{0, 2};
inline constexpr Field length{2, 2};
inline constexpr std::uint16_t kAkaTable = 7;
}  // namespace extension

namespace aka {
inline constexpr std::size_t kSize = 42;
// Entries 0 to 15: AkaIndex has four bits. Records beyond the 16th are not read.
inline constexpr std::size_t kMaxCount = 16;
inline constexpr Field zone{0, 2};
inline constexpr Field net{2, 2};
inline constexpr Field node{4, 2};
inline constexpr Field point{6, 2};
inline constexpr Field domain{8, 34};
}  // namespace aka

// FastEcho 1.41's node record: the node's address, its flags, its packet
// password and one bit per area that the node is linked to. The bit of the
// area whose conference number is c is bit 7 - c % 8 of byte c / 8.
namespace node {
inline constexpr std::size_t kSize = 306;
inline constexpr Field zone{0, 2};
inline constexpr Field net{2, 2};
inline constexpr Field node{4, 2};
inline constexpr Field point{6, 2};
inline constexpr Field flags{20, 2};
inline constexpr Field password{24, 9};
inline constexpr Field areas{50, 256};

inline constexpr std::uint16_t kPassive = 0x0400;
}  // namespace node

namespace area {
inline constexpr std::size_t kSize = 164;
inline constexpr Field tag{0, 41};
inline constexpr Field type{41, 1};
// Byte 46: OrderKey in bits 3-7. Byte 47: Storage in bits 0-2, AkaIndex in
// bits 4-7. The other bits are not read.
inline constexpr std::size_t kOrderKeyByte = 46;
inline constexpr std::size_t kStorageByte = 47;
inline constexpr Field path{66, 56};
inline constexpr Field orderText{122, 42};

inline constexpr std::uint8_t kLastType = 4;
// FastEcho 1.41: the Hudson board word (1 to 200 a board, kNoBoard none,
// kDeleted a deleted area), the area's choice among the origin lines (bits
// 0-2 of byte 46) and its conference number, the area's bit in the nodes.
inline constexpr Field board{42, 2};
inline constexpr std::size_t kOriginChoiceByte = 46;
inline constexpr Field conference{50, 2};

inline constexpr std::uint16_t kLastHudsonBoard = 200;
inline constexpr std::uint16_t kNoBoard = 0x4000;
inline constexpr std::uint16_t kDeleted = 0x8000;
}  // namespace area

}  // namespace tolvane::layout
