#pragma once

#include <cstddef>
#include <cstdint>

#include "fastecho/bytes.h"

namespace tolvane::layout6 {

// FASTECHO.CFG, format revision 6 (FastEcho 1.42 to 1.46), little-endian
// throughout, with no padding:
//
//   header      at 0                            4644 bytes
//   extensions  a chain of blocks               offset bytes
//   nodes       NodeCnt node records            NodeRecSize bytes each
//   areas       AreaCnt area records            AreaRecSize bytes each
//   the rest    not read
//
// An extension block is a head of 6 bytes (16-bit type, 32-bit body
// length) and its body; the next head follows the body. Each known type's
// body is a table of whole records (a part-record at its end is ignored);
// of two blocks of one type the last wins, unknown types are passed over.
// The header's own counts of AKAs, origins, packers, groups and routes are
// not consulted.
//
// A text holds bytes up to its first NUL, or all of its field when the
// field holds none.

namespace header {
inline constexpr std::size_t kSize = 4644;
inline constexpr Field revision{0, 2};
inline constexpr Field nodeCnt{6, 2};
inline constexpr Field areaCnt{8, 2};
inline constexpr Field netmailPath{12, 56};
inline constexpr Field inboundPath{124, 56};  // written as NetFile
inline constexpr Field outboundPath{180, 56};
inline constexpr Field logFile{292, 56};  // FastEcho's own log
inline constexpr Field unprotectedInbound{740, 56};
inline constexpr Field noArcPath{1148, 56};  // written as NetFile NoArc
inline constexpr Field akaCount{3250, 2};
inline constexpr Field routeCnt{3810, 2};
inline constexpr Field packerCnt{3814, 1};
inline constexpr Field unpackerCnt{3815, 1};
inline constexpr Field groupCnt{3816, 1};
inline constexpr Field originCnt{3817, 1};
inline constexpr Field mailer{3818, 2};
inline constexpr Field areaRecSize{4630, 2};
inline constexpr Field grpDefRecSize{4632, 2};
inline constexpr Field maxAreas{4634, 2};
inline constexpr Field maxNodes{4636, 2};
inline constexpr Field nodeRecSize{4638, 2};
inline constexpr Field offset{4640, 4};

inline constexpr std::uint16_t kRevision = 6;

// The bits of the mailer word.
inline constexpr std::uint16_t kFrontDoor = 0x0001;
inline constexpr std::uint16_t kInterMail = 0x0002;
inline constexpr std::uint16_t kDBridge = 0x0004;
inline constexpr std::uint16_t kBinkleyTerm = 0x0010;
inline constexpr std::uint16_t kPortalOfPower = 0x0020;
inline constexpr std::uint16_t kMcMail = 0x0040;
}  // namespace header

namespace extension {
inline constexpr std::size_t kHeadSize = 6;
inline constexpr Field type{0, 2};
inline constexpr Field length{2, 4};

inline constexpr std::uint16_t kGroupDefaults = 0x0006;
inline constexpr std::uint16_t kAkas = 0x0007;
inline constexpr std::uint16_t kOrigins = 0x0008;
inline constexpr std::uint16_t kPackRoutes = 0x0009;
inline constexpr std::uint16_t kPackers = 0x000A;
inline constexpr std::uint16_t kUnpackers = 0x000B;
inline constexpr std::uint16_t kGroupNames = 0x000C;
inline constexpr std::uint16_t kAreaFixForwards = 0x000D;
inline constexpr std::uint16_t kPackersOs2 = 0x100A;
inline constexpr std::uint16_t kUnpackersOs2 = 0x100B;
}  // namespace extension

// An AKA record, as in revision 5; the table holds at most 32.
namespace aka {
inline constexpr std::size_t kSize = 42;
inline constexpr std::size_t kMaxCount = 32;
inline constexpr std::size_t address = 0;
inline constexpr Field domain{8, 34};
}  // namespace aka

// An origin line.
inline constexpr std::size_t kOriginSize = 62;

namespace packer {
inline constexpr std::size_t kSize = 74;
inline constexpr Field tag{0, 6};
inline constexpr Field command{6, 56};
inline constexpr Field list{62, 4};
}  // namespace packer

// A node record of NodeRecSize bytes: the fixed part, then the area bitmap
// of MaxAreas / 8 bytes rounded up; bytes past it are not read.
//
// Flags, 24 bits from 20: byte 20 bit 0 passive; byte 21 bits 0-1 the
// ARCmail status (0 normal, 1 hold, 2 crash, 3 immediate), bit 2 direct,
// bit 3 no file attach; byte 22 bits 1-4 the packer (15 none).
namespace node {
inline constexpr std::size_t address = 0;
inline constexpr std::size_t arcdest = 8;
inline constexpr std::size_t aka = 16;
inline constexpr std::size_t flags = 20;
inline constexpr Field password{27, 9};
inline constexpr std::size_t kFixedSize = 95;  // where the area bitmap starts

inline constexpr std::uint8_t kPassive = 0x01;   // of byte 20
inline constexpr std::uint8_t kStatus = 0x03;    // of byte 21
inline constexpr std::uint8_t kDirect = 0x04;    // of byte 21
inline constexpr std::uint8_t kNoAttach = 0x08;  // of byte 21
inline constexpr unsigned kPackerShift = 1;      // of byte 22, four bits
enum Status : std::uint8_t { kNormal = 0, kHold = 1, kCrash = 2, kImmediate = 3 };
}  // namespace node

// An area record of AreaRecSize bytes, at least the fixed part.
namespace area {
inline constexpr std::size_t kFixedSize = 190;
inline constexpr Field tag{0, 52};
inline constexpr std::size_t board = 52;
inline constexpr std::size_t conference = 54;
inline constexpr std::size_t aka = 60;
inline constexpr std::size_t group = 61;
inline constexpr std::size_t kinds = 62;   // bits 0-3 storage, 4-7 type
inline constexpr std::size_t origin = 63;  // bits 0-4
inline constexpr Field path{82, 56};
inline constexpr Field description{138, 52};
}  // namespace area

}  // namespace tolvane::layout6
