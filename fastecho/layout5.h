#pragma once

#include <cstddef>
#include <cstdint>

#include "fastecho/bytes.h"

namespace tolvane::layout5 {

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

// The mailer bits of Flags (FastEcho 1.41): the mailer the system runs.
// BinkleyTerm's is the bit tolvane writes BinkPoint for.
inline constexpr std::uint32_t kFrontDoorFlag = 0x00000010;
inline constexpr std::uint32_t kDBridgeFlag = 0x00000020;
inline constexpr std::uint32_t kBinkleyTermFlag = 0x00000040;
inline constexpr std::uint32_t kInterMailFlag = 0x00000080;
inline constexpr std::uint32_t kBinkPointFlag = kBinkleyTermFlag;

// FastEcho 1.41: eight origin lines of 56 bytes each, the first at the start
// of OriginText, and the number of AKAs it keeps in the AKA table.
inline constexpr std::size_t kOriginLines = 8;
inline constexpr std::size_t kOriginLineSize = 56;
inline constexpr Field akaCount{3250, 2};

// FastEcho 1.41: the packer table, eight entries of 60 bytes from 1308, in
// what the conversion reads as NoArcPath (after that text's NUL in real
// files). Each entry holds the packer's name (the sysop's tag for it, such
// as ZIP), its command and its list prefix. A node record's packer value
// 0 to 7 names an entry.
inline constexpr std::size_t kPackers = 8;
inline constexpr Field packers{1308, kPackers * 60};
namespace packer {
inline constexpr std::size_t kSize = 60;
inline constexpr Field name{0, 4};
inline constexpr Field command{4, 54};
inline constexpr Field listPrefix{58, 2};
}  // namespace packer
}  // namespace header

namespace extension {
inline constexpr std::size_t kHeadSize = 6;
inline constexpr Field type{0, 2};
inline constexpr Field length{2, 2};
inline constexpr std::uint16_t kAkaTable = 7;
}  // namespace extension

// A FidoNet address as AKA and node records hold it: four 16-bit numbers,
// offsets from where the address starts.
namespace address {
inline constexpr std::size_t kSize = 8;
inline constexpr Field zone{0, 2};
inline constexpr Field net{2, 2};
inline constexpr Field node{4, 2};
inline constexpr Field point{6, 2};
}  // namespace address

namespace aka {
inline constexpr std::size_t kSize = 42;
// Entries 0 to 15: AkaIndex has four bits. Records beyond the 16th are not read.
inline constexpr std::size_t kMaxCount = 16;
inline constexpr Field address{0, address::kSize};
inline constexpr Field domain{8, 34};
}  // namespace aka

// FastEcho 1.41's node record: the node's address, arcdest (the address
// FastEcho sends this node's ARCmail to), its flags, its packet password and
// one bit per area that the node is linked to. The bit of the area whose
// conference number is c is bit 7 - c % 8 of byte c / 8.
//
// Flags: 0x0004 Direct, 0x0008 Crash, 0x0080 Hold, 0x0400 passive (linked,
// but sent nothing); bits 12-15 the packer: 0 to 7 an entry of the header's
// packer table, 15 no packing (bare packets), 8 to 14 no entry.
namespace node {
inline constexpr std::size_t kSize = 306;
inline constexpr Field address{0, address::kSize};
inline constexpr Field arcdest{8, address::kSize};
inline constexpr Field flags{20, 2};
inline constexpr Field password{24, 9};
inline constexpr Field areas{50, 256};

inline constexpr std::uint16_t kDirect = 0x0004;
inline constexpr std::uint16_t kCrash = 0x0008;
inline constexpr std::uint16_t kHold = 0x0080;
inline constexpr std::uint16_t kPassive = 0x0400;
inline constexpr unsigned kPackerShift = 12;
inline constexpr std::uint8_t kNoPacking = 15;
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

}  // namespace tolvane::layout5
