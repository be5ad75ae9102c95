// The revision-6 layout (FastEcho 1.42 to 1.46): a header of 4644 bytes,
// the extension blocks, NodeCnt node records of NodeRecSize bytes and
// AreaCnt area records of AreaRecSize bytes, then whatever trails.

#include <algorithm>
#include <string>

#include "description/image_builder.h"
#include "description/put_bytes.h"

namespace fixture {
namespace {

using tolvane::description::Area6;
using tolvane::description::Block6;
using tolvane::description::Header6;
using tolvane::description::Node6;
using tolvane::description::Packer6;
using tolvane::description::Records6;
using tolvane::description::Route6;

using put::append;
using put::put16;
using put::put32;
using put::put64;
using put::putAddress;
using put::putAka;
using put::putText;

// Everything not written here stays zero, since the buffer starts zero-filled. Counts, record
// sizes and the offset come from `values`, where unset fields are already resolved, so they must
// not be read from `image` directly.
Bytes header(const Image6& image, const Header6& values) {
  Bytes out(kHeaderSize, 0);
  put16(out, 0, image.revision);
  put32(out, 2, image.flags);
  put16(out, 6, values.nodeCnt);
  put16(out, 8, values.areaCnt);
  putText(out, 12, 56, image.netmailPath);
  putText(out, 124, 56, image.inboundPath);
  putText(out, 180, 56, image.outboundPath);
  putText(out, 292, 56, image.logPath);
  putText(out, 740, 56, image.unprotectedPath);
  putText(out, 1148, 56, image.noArcPath);
  put16(out, 3250, values.akaCount);
  put16(out, 3810, values.routeCount);
  // These four counts are one byte each at 3814 to 3817, unlike the 16-bit AKA and route counts
  // above.
  out[3814] = values.packerCount;
  out[3815] = values.unpackerCount;
  out[3816] = values.groupCount;
  out[3817] = values.originCount;
  put16(out, 3818, image.mailer);
  put16(out, 4630, values.areaRecSize);
  put16(out, 4632, values.grpDefRecSize);
  put16(out, 4634, values.maxAreas);
  put16(out, 4636, values.maxNodes);
  put16(out, 4638, values.nodeRecSize);
  put32(out, 4640, values.offset);
  return out;
}

Bytes akaRecord(const tolvane::description::Aka& aka) {
  Bytes record(kAkaSize, 0);
  putAka(record, 0, aka);
  return record;
}

// `size` is both the record length and the field width, so the text has the whole record to
// itself.
Bytes textRecord(const std::string& text, std::size_t size) {
  Bytes record(size, 0);
  putText(record, 0, size, text);
  return record;
}

// The fields fill the record without gaps: 6 for the tag, 56 for the command, 4 for the list and 8
// for the ratio make 74 bytes.
Bytes packerRecord(const Packer6& packer) {
  Bytes record(74, 0);
  putText(record, 0, 6, packer.tag);
  putText(record, 6, 56, packer.command);
  putText(record, 62, 4, packer.list);
  put64(record, 66, packer.ratio);
  return record;
}

// The record has room for sixteen addresses of 8 bytes; places without an address stay zero.
Bytes routeRecord(const Route6& route) {
  Bytes record(128, 0);
  for (std::size_t i = 0; i < route.addresses.size(); ++i) {
    putAddress(record, i * 8, route.addresses[i]);
  }
  return record;
}

// A block's records, each at its size, as its type has them.
Bytes records(const Block6& block) {
  Bytes out;
  // Origins and groups share `texts`, so the block type alone decides whether a text becomes a
  // 62-byte or a 36-byte record.
  switch (tolvane::description::recordsOf(block.type)) {
    case Records6::Akas:
      for (const auto& aka : block.akas) {
        append(out, akaRecord(aka));
      }
      break;
    case Records6::Origins:
      for (const std::string& text : block.texts) {
        append(out, textRecord(text, 62));
      }
      break;
    case Records6::Groups:
      for (const std::string& text : block.texts) {
        append(out, textRecord(text, 36));
      }
      break;
    case Records6::Packers:
      for (const Packer6& packer : block.packers) {
        append(out, packerRecord(packer));
      }
      break;
    case Records6::Routes:
      for (const Route6& route : block.routes) {
        append(out, routeRecord(route));
      }
      break;
    case Records6::None:
      break;
  }
  return out;
}

// The head (type 16-bit, length 32-bit) and the body.
Bytes block6Bytes(const Block6& block) {
  Bytes body;
  if (block.asRecords) {
    body = records(block);
  }
  // Raw bytes follow the records when there are both, and make up the whole body when the block is
  // not described as records.
  append(body, block.bytes);
  Bytes out(6, 0);
  put16(out, 0, block.type);
  // A length given by the description goes in as it stands, without cutting or padding the body.
  // Otherwise it is the body size: two origins and no raw bytes give 2 * 62 = 124.
  put32(out, 2, block.length.value_or(static_cast<std::uint32_t>(body.size())));
  append(out, body);
  return out;
}

// A record laid out in full, then cut to the header's size.
Bytes nodeRecord(const Node6& node, const Header6& values) {
  const std::size_t bitmap = tolvane::description::bitmapSize(values.maxAreas);
  // The buffer is the larger of the header's size and what the fields need, so the writes below
  // stay inside it even when nodeRecSize is small. With nodeRecSize 90 the fields are still laid
  // out in full, and the final resize cuts them to 90.
  Bytes record(std::max<std::size_t>(values.nodeRecSize, 95 + bitmap + node.rest.size()), 0);
  putAddress(record, 0, node.address);
  putAddress(record, 8, node.arcdest);
  record[16] = node.aka;
  const auto status = static_cast<std::uint8_t>(node.status);
  // otherFlags holds 24 bits, spread low byte first over bytes 20, 21 and 22 and ORed with the
  // named bits. A status of 2 with direct set gives 0x06 in byte 21, and packer 3 gives 0x06 in
  // byte 22.
  record[20] = static_cast<std::uint8_t>((node.passive ? 0x01 : 0) | (node.otherFlags & 0xFF));
  record[21] =
      static_cast<std::uint8_t>((status & 0x03) | (node.direct ? 0x04 : 0) |
                                (node.noFileAttach ? 0x08 : 0) | ((node.otherFlags >> 8) & 0xFF));
  record[22] =
      static_cast<std::uint8_t>(((node.packer & 0x0F) << 1) | ((node.otherFlags >> 16) & 0xFF));
  putText(record, 27, 9, node.password);
  putText(record, 36, 9, node.areafixPassword);
  putText(record, 59, 36, node.sysop);
  // Conference c is bit 7 - c % 8 of byte c / 8 of the bitmap.
  for (const std::uint16_t c : node.areas) {
    // A conference at or above maxAreas has no place in the bitmap and would set bits in what
    // follows it, so it is skipped. Conference 10 sets 0x20 in byte 96.
    if (c < values.maxAreas) {
      record[95 + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
    }
  }
  std::copy(node.rest.begin(), node.rest.end(),
            record.begin() + static_cast<std::ptrdiff_t>(95 + bitmap));
  record.resize(values.nodeRecSize);
  return record;
}

Bytes areaRecord(const Area6& area, const Header6& values) {
  // The fixed fields end at 138 + 52 = 190, where `rest` begins. As with nodes, the record is
  // built large enough first and cut to areaRecSize last.
  Bytes record(std::max<std::size_t>(values.areaRecSize, 190 + area.rest.size()), 0);
  putText(record, 0, 52, area.tag);
  put16(record, 52, area.board);
  put16(record, 54, area.conference);
  record[60] = area.aka;
  record[61] = area.group;
  // Storage takes the low four bits and type the high four: storage 1 with type 2 gives 0x21.
  record[62] = static_cast<std::uint8_t>((area.storage & 0x0F) | ((area.type & 0x0F) << 4));
  record[63] = static_cast<std::uint8_t>(area.origin & 0x1F);
  putText(record, 82, 56, area.path);
  putText(record, 138, 52, area.description);
  std::copy(area.rest.begin(), area.rest.end(), record.begin() + 190);
  record.resize(values.areaRecSize);
  return record;
}

}  // namespace

Bytes Image6::junk() const {
  Bytes junk;
  for (const Block6& block : blocks) {
    append(junk, block6Bytes(block));
  }
  append(junk, junkBytes);
  // junkSize applies to the whole area, so a small value can cut into the blocks and a large one
  // pads with zeros.
  if (junkSize) {
    junk.resize(*junkSize, 0);
  }
  return junk;
}

Bytes Image6::bytes() const {
  // The header is resolved once, so the records are cut to the same sizes the header states. Its
  // offset and counts move nothing here: the node data follows the extension area directly, and
  // each described record is laid out whatever the counts say.
  const Header6 values = tolvane::description::headerOf(*this);
  Bytes out = header(*this, values);
  append(out, junk());
  append(out, nodeBytes);
  for (const Node6& node : nodes) {
    append(out, nodeRecord(node, values));
  }
  for (const Area6& area : areas) {
    append(out, areaRecord(area, values));
  }
  appendTail(out, tail, tailSize, cut);
  return out;
}

}  // namespace fixture
