#include "description/describe6.h"

#include <algorithm>
#include <array>

#include "fastecho/bytes.h"

namespace tolvane {
namespace {

using description::Area6;
using description::Block6;
using description::Bytes;
using description::Header6;
using description::Image6;
using description::Node6;
using description::Records6;

constexpr std::size_t kHeaderSize = 4644;
using Span = std::span<const std::uint8_t>;

Bytes trimmed(Span bytes) {
  while (!bytes.empty() && bytes.back() == 0) {
    bytes = bytes.first(bytes.size() - 1);
  }
  return Bytes(bytes.begin(), bytes.end());
}

std::string textAt(Span bytes, std::size_t at, std::size_t size) {
  return std::string(readText(bytes, at, size));
}

Address addressAt(Span bytes, std::size_t at) {
  return {read16le(bytes, at), read16le(bytes, at + 2), read16le(bytes, at + 4),
          read16le(bytes, at + 6)};
}

void describeHeader(Span header, Image6& out) {
  out.revision = read16le(header, 0);
  out.flags = read32le(header, 2);
  out.nodeCnt = read16le(header, 6);
  out.areaCnt = read16le(header, 8);
  out.netmailPath = textAt(header, 12, 56);
  out.inboundPath = textAt(header, 124, 56);
  out.outboundPath = textAt(header, 180, 56);
  out.logPath = textAt(header, 292, 56);
  out.unprotectedPath = textAt(header, 740, 56);
  out.noArcPath = textAt(header, 1148, 56);
  out.akaCount = read16le(header, 3250);
  out.routeCount = read16le(header, 3810);
  out.packerCount = header[3814];
  out.unpackerCount = header[3815];
  out.groupCount = header[3816];
  out.originCount = header[3817];
  out.mailer = read16le(header, 3818);
  out.areaRecSize = read16le(header, 4630);
  out.grpDefRecSize = read16le(header, 4632);
  out.maxAreas = read16le(header, 4634);
  out.maxNodes = read16le(header, 4636);
  out.nodeRecSize = read16le(header, 4638);
  out.offset = read32le(header, 4640);
}

void describeRecord(Span record, Block6& block) {
  switch (description::recordsOf(block.type)) {
    case Records6::Akas: {
      const Address at = addressAt(record, 0);
      block.akas.push_back({at.zone, at.net, at.node, at.point, textAt(record, 8, 34)});
      break;
    }
    case Records6::Origins:
    case Records6::Groups:
      block.texts.push_back(textAt(record, 0, record.size()));
      break;
    case Records6::Packers: {
      const std::uint64_t ratio =
          read32le(record, 66) | (std::uint64_t{read32le(record, 70)} << 32);
      block.packers.push_back(
          {textAt(record, 0, 6), textAt(record, 6, 56), textAt(record, 62, 4), ratio});
      break;
    }
    case Records6::Routes: {
      description::Route6 route;
      for (std::size_t i = 0; i < route.addresses.size(); ++i) {
        route.addresses[i] = addressAt(record, i * 8);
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
    block.asRecords = true;
    const std::size_t size = description::recordSize(kind);
    records = body.size() / size;
    if (kind == Records6::Akas) {
      records = std::min(records, description::kAkaEntries6);
    }
    for (std::size_t i = 0; i < records; ++i) {
      describeRecord(body.subspan(i * size, size), block);
    }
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
  std::size_t at = 0;
  while (area.size() - at >= 6) {
    const std::uint16_t type = read16le(area, at);
    const std::uint32_t length = read32le(area, at + 2);
    const Span body = area.subspan(at + 6);
    if (length <= body.size()) {
      out.blocks.push_back(describeBlock(type, body.first(length)));
      at += 6 + std::size_t{length};
    } else {
      out.blocks.push_back(
          {.type = type, .bytes = Bytes(body.begin(), body.end()), .length = length});
      at = area.size();
    }
  }
  if (at < area.size()) {
    out.junkBytes = trimmed(area.subspan(at));
    if (out.junkBytes.size() != area.size() - at) {
      out.junkSize = static_cast<std::uint32_t>(area.size());
    }
  }
}

Node6 describeNode(Span record, std::uint16_t maxAreas) {
  Node6 node;
  node.address = addressAt(record, 0);
  node.arcdest = addressAt(record, 8);
  node.aka = record[16];
  const std::uint32_t flags = record[20] | (record[21] << 8) | (std::uint32_t{record[22]} << 16);
  node.passive = (flags & 0x000001) != 0;
  node.status = static_cast<description::ArcmailStatus>((flags >> 8) & 0x03);
  node.direct = (flags & 0x000400) != 0;
  node.noFileAttach = (flags & 0x000800) != 0;
  node.packer = static_cast<std::uint8_t>((flags >> 17) & 0x0F);
  node.otherFlags = flags & ~description::kNamedNodeFlags6;
  node.password = textAt(record, 27, 9);
  node.areafixPassword = textAt(record, 36, 9);
  node.sysop = textAt(record, 59, 36);
  const std::size_t bitmap = description::bitmapSize(maxAreas);
  // Conference c is bit 7 - c % 8 of byte c / 8 of the bitmap.
  for (std::size_t c = 0; c < maxAreas; ++c) {
    if ((record[95 + c / 8] & (0x80 >> (c % 8))) != 0) {
      node.areas.push_back(static_cast<std::uint16_t>(c));
    }
  }
  node.rest = trimmed(record.subspan(95 + bitmap));
  return node;
}

Area6 describeArea(Span record) {
  Area6 area;
  area.tag = textAt(record, 0, 52);
  area.board = read16le(record, 52);
  area.conference = read16le(record, 54);
  area.aka = record[60];
  area.group = record[61];
  area.storage = record[62] & 0x0F;
  area.type = record[62] >> 4;
  area.origin = record[63] & 0x1F;
  area.path = textAt(record, 82, 56);
  area.description = textAt(record, 138, 52);
  area.rest = trimmed(record.subspan(190));
  return area;
}

// The trailing bytes, what the filler gives of them left to it.
void describeTail(Span tail, Image6& out) {
  std::size_t kept = tail.size();
  while (kept > 0 && tail[kept - 1] == description::tailFiller(kept - 1)) {
    --kept;
  }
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
  const std::size_t bitmap = description::bitmapSize(*out.maxAreas);
  const std::size_t nodeSize = *out.nodeRecSize;
  const std::uint64_t nodesSize = std::uint64_t{*out.nodeCnt} * nodeSize;
  if (nodeSize >= description::kNodeFixedSize6 + bitmap) {
    const std::size_t whole = std::min<std::size_t>(*out.nodeCnt, rest.size() / nodeSize);
    for (std::size_t i = 0; i < whole; ++i) {
      out.nodes.push_back(describeNode(rest.subspan(i * nodeSize, nodeSize), *out.maxAreas));
    }
    rest = rest.subspan(whole * nodeSize);
    if (whole < *out.nodeCnt) {
      return describeTail(rest, out);
    }
  } else if (nodesSize <= rest.size()) {
    out.nodeBytes.assign(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(nodesSize));
    rest = rest.subspan(static_cast<std::size_t>(nodesSize));
  } else {
    return describeTail(rest, out);
  }
  const std::size_t areaSize = *out.areaRecSize;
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
  const std::optional<T> kept = image.*given;
  image.*given = std::nullopt;
  if (description::headerOf(image).*laidOut != kept) {
    image.*given = kept;
  }
}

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
  std::array<std::uint8_t, kHeaderSize> header{};
  std::copy_n(file.begin(), std::min(file.size(), kHeaderSize), header.begin());
  describeHeader(header, out);
  if (file.size() < kHeaderSize) {
    out.cut = static_cast<std::uint32_t>(file.size());
  } else {
    const Span behind = file.subspan(kHeaderSize);
    const std::size_t area = std::min<std::size_t>(*out.offset, behind.size());
    describeExtension(behind.first(area), out);
    describeRecords(behind.subspan(area), out);
  }
  leaveToPieces(out);
  return out;
}

}  // namespace tolvane
