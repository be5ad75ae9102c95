/*
 * Turns a described image into the bytes of a file. layOut picks the builder for the description's
 * revision and returns what its bytes() gives. Image::bytes() fills a zeroed header at fixed
 * offsets, then appends the extension from junk(), the node records, the area records and the
 * tail, in that order. Most header counts and sizes are derived from the contents unless given,
 * and a given one changes only the header, so an image can be made to contradict itself.
 */
#include "description/image_builder.h"

#include <algorithm>
#include <string>
#include <type_traits>

#include "description/put_bytes.h"

namespace fixture {
namespace {

using put::append;
using put::put16;
using put::put32;
using put::putAddress;
using put::putAka;
using put::putText;

// A text that ends inside its field ends in a NUL there, over whatever an
// earlier, longer text left.
void putEndedText(Bytes& bytes, std::size_t at, std::size_t size, const std::string& text) {
  putText(bytes, at, size, text);
  // A text that fills the field gets no NUL here, since the next byte is outside the field.
  if (text.size() < size) {
    bytes[at + text.size()] = 0;
  }
}

Bytes nodeRecord(const Node& node) {
  Bytes record(kNodeSize, 0);
  putAddress(record, 0, {node.zone, node.net, node.node, node.point});
  putAddress(record, 8, node.arcdest);
  put16(record, 20, node.flags);
  putText(record, 24, 9, node.password);
  // One bit per area: conference c is bit 7 - c % 8 of byte c / 8.
  for (const std::uint16_t c : node.areas) {
    // The bitmap has 256 bytes, so conferences from 2048 up are dropped. Conference 10 sets 0x20
    // in byte 51 of the record.
    if (c < 256 * 8) {
      record[50 + c / 8] |= static_cast<std::uint8_t>(0x80 >> (c % 8));
    }
  }
  return record;
}

Bytes areaRecord(const Area& area) {
  Bytes record(kAreaSize, 0);
  putText(record, 0, 41, area.tag);
  record[41] = area.type;
  put16(record, 42, area.board);
  // Two values share the byte: orderKey 3 and origin 2 give 0x1A. The masks keep a large value out
  // of its neighbour's bits.
  record[46] = static_cast<std::uint8_t>(((area.orderKey & 0x1F) << 3) | (area.origin & 0x07));
  // Storage 2 and akaIndex 3 give 0x32; bit 3 stays 0.
  record[47] = static_cast<std::uint8_t>((area.storage & 0x07) | ((area.akaIndex & 0x0F) << 4));
  put16(record, 50, area.conference);
  putText(record, 66, 56, area.path);
  putText(record, 122, 42, area.orderText);
  return record;
}

}  // namespace

Bytes akaTable(const std::array<Aka, 16>& akas, std::size_t records) {
  Bytes table(records * kAkaSize, 0);
  for (std::size_t i = 0; i < records && i < akas.size(); ++i) {
    putAka(table, i * kAkaSize, akas[i]);
  }
  return table;
}

Bytes blockBytes(const ExtensionBlock& block) {
  // The two bytes after the length are unused.
  Bytes bytes(kBlockHeadSize, 0);
  put16(bytes, 0, block.type);
  // A given length goes into the head only; the body is still appended whole.
  put16(bytes, 2, block.length.value_or(static_cast<std::uint16_t>(block.body.size())));
  append(bytes, block.body);
  return bytes;
}

Bytes Image::junk() const {
  // Raw junk replaces the whole extension, and junkSize does not apply to it.
  if (rawJunk) {
    return *rawJunk;
  }
  Bytes junk;
  for (const auto& block : blocksBefore) {
    append(junk, blockBytes(block));
  }
  if (akaBlock) {
    // The entries that are given, written over akaBytes; an entry that the
    // length ends inside keeps the part that fits.
    Bytes body = akaBytes;
    body.resize(akaLength, 0);
    const Bytes table = akaTable(akas, akas.size());
    for (std::size_t i = 0; i < akas.size() && i * kAkaSize < body.size(); ++i) {
      // An entry equal to a default Aka counts as not given and leaves the bytes of akaBytes
      // showing.
      if (akas[i] != Aka{}) {
        const auto from = table.begin() + static_cast<std::ptrdiff_t>(i * kAkaSize);
        // With akaLength 3 above kAkaSize, the second entry gives only its first 3 bytes.
        const auto size =
            static_cast<std::ptrdiff_t>(std::min(kAkaSize, body.size() - i * kAkaSize));
        std::copy(from, from + size, body.begin() + static_cast<std::ptrdiff_t>(i * kAkaSize));
      }
    }
    append(junk, blockBytes({7, body, akaLength}));
  }
  for (const auto& block : blocksAfter) {
    append(junk, blockBytes(block));
  }
  if (junkSize) {
    // Cuts or zero-pads the joined blocks, so the extension may end inside a block.
    junk.resize(*junkSize, 0);
  }
  return junk;
}

Bytes Image::bytes() const {
  // Built before the header because the offset field defaults to its size.
  const Bytes extension = junk();
  Bytes out(kHeaderSize, 0);
  put16(out, 0, revision);
  put32(out, 2, flags);
  put16(out, 6, nodeCnt.value_or(static_cast<std::uint16_t>(nodes + nodeRecords.size())));
  put16(out, 8, areaCnt.value_or(static_cast<std::uint16_t>(areas.size())));
  putText(out, 12, 112, netmailPath);
  putText(out, 124, 56, netFilePath);
  putText(out, 180, 168, outboundPath);
  putText(out, 348, 800, originText);
  // FastEcho 1.41's origin lines 1 to 7 follow the first, which begins the
  // origin.
  for (std::size_t k = 1; k < originLines.size(); ++k) {
    if (!originLines[k].empty()) {
      putEndedText(out, 348 + k * 56, 56, originLines[k]);
    }
  }
  putText(out, 1148, 3492, noArcPath);
  // FastEcho 1.41's packer table, inside NoArcPath's field (from 1308).
  for (std::size_t k = 0; k < packers.size(); ++k) {
    for (const auto& field : tolvane::description::kPackerFields) {
      putText(out, 1148 + tolvane::description::packerFieldInNoArc(k, field), field.size,
              packers[k].*field.text);
    }
  }
  // Offset 3250 lies inside the noArcPath field, which runs from 1148 to 4640, so this comes after
  // that text and leaves it alone when no count is given.
  if (akaCount) {
    put16(out, 3250, *akaCount);
  }
  put32(out, 4640, offset.value_or(static_cast<std::uint32_t>(extension.size())));
  // Patches come after the fields so that they win, and before anything is appended, so `at` must
  // lie inside the header.
  for (const auto& [at, value] : headerPatches) {
    out[at] = value;
  }
  append(out, extension);
  // Filler node records: a pattern makes a misplaced read show.
  out.resize(out.size() + nodes * kNodeSize, 0xEE);
  for (const auto& node : nodeRecords) {
    append(out, nodeRecord(node));
  }
  for (const auto& area : areas) {
    append(out, areaRecord(area));
  }
  appendTail(out, tail, tailSize, cut);
  return out;
}

Bytes layOut(std::variant<tolvane::description::Image, tolvane::description::Image6> described) {
  return std::visit(
      [](auto& image) {
        using Described = std::remove_reference_t<decltype(image)>;
        // Only the branch for the held type is compiled, as each builder takes its own
        // description.
        if constexpr (std::is_same_v<Described, tolvane::description::Image6>) {
          return Image6{std::move(image)}.bytes();
        } else {
          return Image{std::move(image)}.bytes();
        }
      },
      described);
}

void appendTail(Bytes& out, const Bytes& tail, std::optional<std::uint32_t> tailSize,
                std::optional<std::uint32_t> cut) {
  const std::size_t tailAt = out.size();
  const std::size_t size = tailSize.value_or(static_cast<std::uint32_t>(tail.size()));
  append(out, tail);
  // Cuts a tail longer than tailSize or makes room for filler: 4 bytes with tailSize 6 get filler
  // at indexes 4 and 5.
  out.resize(tailAt + size);
  for (std::size_t i = tail.size(); i < size; ++i) {
    out[tailAt + i] = tolvane::description::tailFiller(i);
  }
  // `cut` counts from the start of `out`, not of the tail, so it can remove records or header too;
  // one past the end changes nothing.
  if (cut && *cut < out.size()) {
    out.resize(*cut);
  }
}

}  // namespace fixture
