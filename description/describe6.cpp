/*
 * Takes the raw bytes of a revision-6 file apart into an Image6, going by the sizes its own header
 * gives. describeRevision6 reads the header first, because its offset, counts and record sizes
 * decide where the extension area ends and how the records behind it are split. describeExtension
 * then follows the chain of blocks, and describeRecords cuts node and area records off the front
 * of what remains, leaving the rest as the tail. describeHeader sets the optional header values
 * that these steps read, so leaveToPieces, which unsets the redundant ones, has to come last.
 */
#include "description/describe6.h"

#include <algorithm>
#include <array>

#include "description/printing.h"
#include "fastecho/address.h"
#include "fastecho/bytes.h"
#include "fastecho/layout6.h"

namespace tolvane {
namespace {

using description::Area6;
using description::Block6;
using description::Bytes;
using description::Header6;
using description::Image6;
using description::Node6;
using description::Records6;

using Span = std::span<const std::uint8_t>;
namespace header = layout6::header;

// The bytes without the zeros that end them.
Bytes trimmed(Span bytes) {
  // Used where laying out fills up with zero bytes to a known size, so the dropped zeros come
  // back.
  return description::withoutTrailingZeros(Bytes(bytes.begin(), bytes.end()));
}

std::string textAt(Span bytes, std::size_t at, std::size_t size) {
  return std::string(readText(bytes, at, size));
}

std::string textAt(Span bytes, Field field) {
  return textAt(bytes, field.offset, field.size);
}

// Needs a full header's worth of bytes; describeRevision6 pads a shorter file with zeros before
// calling.
void describeHeader(Span bytes, Image6& out) {
  out.revision = read16le(bytes, header::revision.offset);
  out.flags = read32le(bytes, 2);
  out.nodeCnt = read16le(bytes, header::nodeCnt.offset);
  out.areaCnt = read16le(bytes, header::areaCnt.offset);
  out.netmailPath = textAt(bytes, header::netmailPath);
  out.inboundPath = textAt(bytes, header::inboundPath);
  out.outboundPath = textAt(bytes, header::outboundPath);
  out.logPath = textAt(bytes, header::logFile);
  out.unprotectedPath = textAt(bytes, header::unprotectedInbound);
  out.noArcPath = textAt(bytes, header::noArcPath);
  out.akaCount = read16le(bytes, header::akaCount.offset);
  out.routeCount = read16le(bytes, header::routeCnt.offset);
  out.packerCount = bytes[header::packerCnt.offset];
  out.unpackerCount = bytes[header::unpackerCnt.offset];
  out.groupCount = bytes[header::groupCnt.offset];
  out.originCount = bytes[header::originCnt.offset];
  out.mailer = read16le(bytes, header::mailer.offset);
  out.areaRecSize = read16le(bytes, header::areaRecSize.offset);
  out.grpDefRecSize = read16le(bytes, header::grpDefRecSize.offset);
  out.maxAreas = read16le(bytes, header::maxAreas.offset);
  out.maxNodes = read16le(bytes, header::maxNodes.offset);
  out.nodeRecSize = read16le(bytes, header::nodeRecSize.offset);
  out.offset = read32le(bytes, header::offset.offset);
}

// Appends one record to the list of its kind. The record must have the size that recordSize gives
// for the block's type, since the fields are read at fixed places in it.
void describeRecord(Span record, Block6& block) {
  switch (description::recordsOf(block.type)) {
    case Records6::Akas: {
      const Address at = readAddress(record, layout6::aka::address);
      block.akas.push_back(
          {at.zone, at.net, at.node, at.point, textAt(record, layout6::aka::domain)});
      break;
    }
    case Records6::Origins:
    case Records6::Groups:
      block.texts.push_back(textAt(record, 0, record.size()));
      break;
    case Records6::Packers: {
      // Two 32-bit halves, the low one first: if byte 70 is 1 and the other seven are 0, the ratio
      // is 0x100000000.
      const std::uint64_t ratio =
          read32le(record, 66) | (std::uint64_t{read32le(record, 70)} << 32);
      block.packers.push_back({textAt(record, layout6::packer::tag),
                               textAt(record, layout6::packer::command),
                               textAt(record, layout6::packer::list), ratio});
      break;
    }
    case Records6::Routes: {
      description::Route6 route;
      // All 16 places are taken, those that hold 0:0/0.0 included, so each address keeps its
      // position.
      for (std::size_t i = 0; i < route.addresses.size(); ++i) {
        route.addresses[i] = readAddress(record, i * kAddressSize);
      }
      block.routes.push_back(route);
      break;
    }
    case Records6::None:
      break;
  }
}

// A block whose body lies whole in the extension area: its whole records
// (AKAs up to 32) when its type has them, and the bytes behind them.
Block6 describeBlock(std::uint16_t type, Span body) {
  Block6 block{.type = type};
  const Records6 kind = description::recordsOf(type);
  std::size_t records = 0;
  if (kind != Records6::None) {
    // Set even if the body is too short for one record; such a body then goes whole into bytes.
    block.asRecords = true;
    const std::size_t size = description::recordSize(kind);
    records = body.size() / size;
    if (kind == Records6::Akas) {
      // A type-7 body of 1400 bytes has 33 whole records, but 32 are taken: 1344 bytes as AKAs,
      // the last 56 as bytes.
      records = std::min(records, description::kAkaEntries6);
    }
    for (std::size_t i = 0; i < records; ++i) {
      describeRecord(body.subspan(i * size, size), block);
    }
    // From here on a count of bytes, no longer of records. It is 0 for a type without records, so
    // the whole body is kept below.
    records *= size;
  }
  block.bytes.assign(body.begin() + static_cast<std::ptrdiff_t>(records), body.end());
  return block;
}

// The chain of blocks: a head (type 16-bit, length 32-bit) and its body,
// the next head right behind it. A body that runs past the area is kept as
// bytes to its end, with the head's length; fewer than six bytes left are
// the area's own.
void describeExtension(Span area, Image6& out) {
  namespace extension = layout6::extension;
  std::size_t at = 0;
  // at stays within the area, so the subtraction cannot wrap, and each pass moves it on by at
  // least a head, so blocks of length 0 cannot hold the loop up.
  while (area.size() - at >= extension::kHeadSize) {
    const std::uint16_t type = read16le(area, at + extension::type.offset);
    const std::uint32_t length = read32le(area, at + extension::length.offset);
    const Span body = area.subspan(at + extension::kHeadSize);
    // In an area of 40 bytes, a head at 0 with length 24 puts the next one at 30. If that also
    // claims 24, just 4 bytes are left for its body, and the other branch keeps those 4 with the
    // length 24.
    if (length <= body.size()) {
      out.blocks.push_back(describeBlock(type, body.first(length)));
      at += extension::kHeadSize + std::size_t{length};
    } else {
      out.blocks.push_back(
          {.type = type, .bytes = Bytes(body.begin(), body.end()), .length = length});
      // Ends the loop and leaves nothing for junkBytes, as the cut block has taken every byte to
      // the end.
      at = area.size();
    }
  }
  if (at < area.size()) {
    out.junkBytes = trimmed(area.subspan(at));
    // The size is needed only when zeros were dropped: 01 00 00 at the end of a 33-byte area
    // becomes the single byte 01 and junkSize 33. Otherwise blocks and junkBytes add up to the
    // area by themselves.
    if (out.junkBytes.size() != area.size() - at) {
      out.junkSize = static_cast<std::uint32_t>(area.size());
    }
  }
}

// The record must hold the fixed part and the bitmap for maxAreas; describeRecords checks this
// before it calls.
Node6 describeNode(Span record, std::uint16_t maxAreas) {
  namespace layout = layout6::node;
  Node6 node;
  node.address = readAddress(record, layout::address);
  node.arcdest = readAddress(record, layout::arcdest);
  node.aka = record[layout::aka];
  const std::size_t flags = layout::flags;
  // Three bytes make the 24 flag bits, lowest first: 01 00 02 gives 0x020001.
  description::takeFlagBits(
      record[flags] | (record[flags + 1] << 8) | (std::uint32_t{record[flags + 2]} << 16), node);
  node.password = textAt(record, layout::password);
  node.areafixPassword = textAt(record, 36, 9);
  node.sysop = textAt(record, 59, 36);
  // Rounded up to whole bytes: 12 conferences take 2.
  const std::size_t bitmap = description::bitmapSize(maxAreas);
  // Conference c is bit 7 - c % 8 of byte c / 8 of the bitmap.
  for (std::size_t c = 0; c < maxAreas; ++c) {
    // Conference 10 is mask 0x20 in the second byte of the bitmap. c stays below a 16-bit
    // maxAreas, so the cast loses nothing.
    if ((record[layout::kFixedSize + c / 8] & (0x80 >> (c % 8))) != 0) {
      node.areas.push_back(static_cast<std::uint16_t>(c));
    }
  }
  node.rest = trimmed(record.subspan(layout::kFixedSize + bitmap));
  return node;
}

Area6 describeArea(Span record) {
  namespace layout = layout6::area;
  Area6 area;
  area.tag = textAt(record, layout::tag);
  area.board = read16le(record, layout::board);
  area.conference = read16le(record, layout::conference);
  area.aka = record[layout::aka];
  area.group = record[layout::group];
  // One byte holds both kinds: 0x12 is storage 2 and type 1.
  area.storage = record[layout::kinds] & 0x0F;
  area.type = record[layout::kinds] >> 4;
  area.origin = record[layout::origin] & 0x1F;
  area.path = textAt(record, layout::path);
  area.description = textAt(record, layout::description);
  area.rest = trimmed(record.subspan(layout::kFixedSize));
  return area;
}

// The trailing bytes, what the filler gives of them left to it.
void describeTail(Span tail, Image6& out) {
  // For the bytes 01 08 FF 16, the last is the filler for index 3 (3 * 7 + 1 = 22) but FF is not
  // the one for index 2, so three bytes are kept and tailSize is 4, the length of the whole tail.
  const std::size_t kept = description::beforeFiller(tail);
  out.tail.assign(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(kept));
  if (kept < tail.size()) {
    out.tailSize = static_cast<std::uint32_t>(tail.size());
  }
}

// The records behind the extension area. Node records too short for their
// fields are kept as bytes, so that the area records behind them are still
// described; records that the file ends inside, and everything behind
// them, are trailing bytes.
void describeRecords(Span rest, Image6& out) {
  // The optional header values read here and below must still be set, so this runs before
  // leaveToPieces.
  const std::size_t bitmap = description::bitmapSize(*out.maxAreas);
  const std::size_t nodeSize = *out.nodeRecSize;
  const std::uint64_t nodesSize = std::uint64_t{*out.nodeCnt} * nodeSize;
  // This also keeps the divisor below from being 0.
  if (nodeSize >= description::kNodeFixedSize6 + bitmap) {
    // With 5 nodes of 160 bytes announced and 500 bytes left, 3 are whole; the last 20 bytes
    // become the tail and no area is looked for.
    const std::size_t whole = std::min<std::size_t>(*out.nodeCnt, rest.size() / nodeSize);
    for (std::size_t i = 0; i < whole; ++i) {
      out.nodes.push_back(describeNode(rest.subspan(i * nodeSize, nodeSize), *out.maxAreas));
    }
    rest = rest.subspan(whole * nodeSize);
    if (whole < *out.nodeCnt) {
      return describeTail(rest, out);
    }
  } else if (nodesSize <= rest.size()) {
    // Three records of 40 bytes become 120 plain bytes, and the area records are then found right
    // behind them.
    out.nodeBytes.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(nodesSize));
    rest = rest.subspan(static_cast<std::size_t>(nodesSize));
  } else {
    return describeTail(rest, out);
  }
  const std::size_t areaSize = *out.areaRecSize;
  // Area records shorter than their fixed part are not split up; their bytes go into the tail
  // along with whatever follows.
  if (areaSize >= description::kAreaFixedSize6) {
    const std::size_t whole = std::min<std::size_t>(*out.areaCnt, rest.size() / areaSize);
    for (std::size_t i = 0; i < whole; ++i) {
      out.areas.push_back(describeArea(rest.subspan(i * areaSize, areaSize)));
    }
    rest = rest.subspan(whole * areaSize);
  }
  describeTail(rest, out);
}

// A header value the file gives is left unset when it is what the pieces
// give: laid out again, it comes back the same.
template <typename T>
void leaveToPieces(Image6& image, std::optional<T> Image6::*given, T Header6::*laidOut) {
  // Unsets the value, lets headerOf work it out, and restores it if the two differ. A node count
  // of 5 with 3 records described would come out as 3, so the 5 is put back; a count of 3 stays
  // unset.
  const std::optional<T> kept = image.*given;
  image.*given = std::nullopt;
  if (description::headerOf(image).*laidOut != kept) {
    image.*given = kept;
  }
}

// The pieces must be complete by now, as the derived values come from them. After each call
// headerOf still gives the file's own value for that field, so values that depend on it, such as a
// node record size on maxAreas, are compared on the right basis.
void leaveToPieces(Image6& image) {
  leaveToPieces(image, &Image6::nodeCnt, &Header6::nodeCnt);
  leaveToPieces(image, &Image6::areaCnt, &Header6::areaCnt);
  leaveToPieces(image, &Image6::akaCount, &Header6::akaCount);
  leaveToPieces(image, &Image6::routeCount, &Header6::routeCount);
  leaveToPieces(image, &Image6::packerCount, &Header6::packerCount);
  leaveToPieces(image, &Image6::unpackerCount, &Header6::unpackerCount);
  leaveToPieces(image, &Image6::groupCount, &Header6::groupCount);
  leaveToPieces(image, &Image6::originCount, &Header6::originCount);
  leaveToPieces(image, &Image6::areaRecSize, &Header6::areaRecSize);
  leaveToPieces(image, &Image6::grpDefRecSize, &Header6::grpDefRecSize);
  leaveToPieces(image, &Image6::maxAreas, &Header6::maxAreas);
  leaveToPieces(image, &Image6::maxNodes, &Header6::maxNodes);
  leaveToPieces(image, &Image6::nodeRecSize, &Header6::nodeRecSize);
  leaveToPieces(image, &Image6::offset, &Header6::offset);
}

}  // namespace

description::Image6 describeRevision6(std::span<const std::uint8_t> file) {
  Image6 out;
  std::array<std::uint8_t, header::kSize> bytes{};
  // A file shorter than the header leaves zeros in the fields it does not reach; cut then records
  // where it really ends.
  std::copy_n(file.begin(), std::min(file.size(), header::kSize), bytes.begin());
  describeHeader(bytes, out);
  if (file.size() < header::kSize) {
    out.cut = static_cast<std::uint32_t>(file.size());
  } else {
    const Span behind = file.subspan(header::kSize);
    // The header may claim more than the file holds. With an offset of 1000 and 600 bytes behind
    // the header, the area is those 600 and no bytes remain for records.
    const std::size_t area = std::min<std::size_t>(*out.offset, behind.size());
    describeExtension(behind.first(area), out);
    describeRecords(behind.subspan(area), out);
  }
  leaveToPieces(out);
  return out;
}

}  // namespace tolvane
