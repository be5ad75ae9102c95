/*
 * Turns a loaded revision-5 file into a description::Image, taking from each part just what the
 * load progress says was read. describeImage fills one Image in file order: header, extension
 * data, node records, area records, trailing bytes. The helpers for the header and the extension
 * data write into that shared Image, while those for nodes and areas return one record each to be
 * appended. Some of the Image's defaults describe content of their own, so they are cleared before
 * the pieces go in.
 */
#include "description/describe.h"

#include <algorithm>
#include <vector>

#include "fastecho/checks.h"
#include "fastecho/extension_chain5.h"

namespace tolvane {
namespace {

using description::Bytes;

Bytes bytesOf(std::span<const std::uint8_t> bytes) {
  return Bytes(bytes.begin(), bytes.end());
}

void describeHeader(const records5::Header config, description::Image& out) {
  out.revision = config.revision();
  out.flags = config.flags();
  out.netmailPath = config.netmailPath();
  out.netFilePath = config.netFilePath();
  out.outboundPath = config.outboundPath();
  out.originText = config.originText();
  out.noArcPath = config.noArcPath();
  for (std::size_t k = 0; k < layout5::header::kPackers; ++k) {
    out.packers[k] = {std::string(config.packerName(k)), std::string(config.packerCommand(k)),
                      std::string(config.packerListPrefix(k))};
  }
  for (std::size_t k = 1; k < layout5::header::kOriginLines; ++k) {
    out.originLines[k] = config.originLine(k);
  }
  out.akaCount = config.akaCount();
  out.offset = config.offset();
  out.nodeCnt = config.nodeCnt();
  out.areaCnt = config.areaCnt();
}

// The body of a type-7 block as the AKA table: its whole entries (at most
// 16) as entries, the bytes beyond them as bytes.
void describeAkaTable(std::span<const std::uint8_t> body, std::uint16_t length,
                      description::Image& out) {
  out.akaBlock = true;
  out.akaLength = length;
  out.akaBytes = bytesOf(body);
  // Rounds down to whole entries: a body of 461 bytes gives 461 / 42 = 10 entries, and its last 41
  // bytes stay in akaBytes.
  const std::size_t entries = std::min(layout5::aka::kMaxCount, body.size() / layout5::aka::kSize);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = i * layout5::aka::kSize;
    const records5::Aka aka(body.subspan(at).first<layout5::aka::kSize>());
    const Address a = aka.address();
    out.akas[i] = {a.zone, a.net, a.node, a.point, std::string(aka.domain())};
    // An entry's bytes are cleared once its fields are taken, so that akaBytes holds content just
    // for what lies outside the entries.
    std::fill_n(out.akaBytes.begin() + static_cast<std::ptrdiff_t>(at), layout5::aka::kSize, 0);
  }
}

// The extension data as its chain of blocks, as the loader walks it: the
// last type-7 block visited is the AKA table. A body that the end of the
// data cuts keeps the length its head claims; bytes behind the last block
// visited, too few for a head that is visited, are a head cut there.
void describeJunk(std::span<const std::uint8_t> junk, description::Image& out) {
  std::vector<ExtensionHead> heads;
  // The heads are gathered first, since which type-7 block is the last is known only at the end of
  // the walk.
  walkExtensionBlocks(junk, [&heads](const ExtensionHead& head) { heads.push_back(head); });
  std::optional<std::size_t> table;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    if (heads[i].type == layout5::extension::kAkaTable) {
      table = i;
    }
  }
  out.akaBlock = false;
  std::uint64_t end = 0;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const ExtensionHead& head = heads[i];
    const auto body =
        junk.subspan(head.body(), std::min<std::size_t>(head.length, junk.size() - head.body()));
    // Uses the claimed length, not the cut one: a body that starts at 100 and claims 24 bytes in
    // data of 110 ends at 124, so nothing counts as left over behind it.
    end = std::uint64_t{head.body()} + head.length;
    if (table && i == *table) {
      describeAkaTable(body, head.length, out);
      continue;
    }
    description::ExtensionBlock block{head.type, bytesOf(body), std::nullopt};
    if (body.size() != head.length) {
      block.length = head.length;
    }
    (table && i > *table ? out.blocksAfter : out.blocksBefore).push_back(std::move(block));
  }
  if (end < junk.size()) {
    // At most 6 bytes: a head that ends at the end of the data, or less.
    std::array<std::uint8_t, layout5::extension::kHeadSize> head{};
    // Bytes that the data lacks stay 0 in head, so both fields can be read from a partial one.
    std::copy(junk.begin() + static_cast<std::ptrdiff_t>(end), junk.end(), head.begin());
    const std::uint16_t length = read16le(head, layout5::extension::length.offset);
    (table ? out.blocksAfter : out.blocksBefore)
        .push_back({read16le(head, layout5::extension::type.offset), {}, length});
  }
  // Set in every case, so that a cut body or head, described with its full length, is cut again at
  // the same byte when laid out.
  out.junkSize = static_cast<std::uint32_t>(junk.size());
}

description::Node describeNode(const records5::Node& node) {
  const Address address = node.address();
  description::Node out;
  out.zone = address.zone;
  out.net = address.net;
  out.node = address.node;
  out.point = address.point;
  out.flags = node.flags();
  out.password = std::string(node.password());
  out.arcdest = node.arcdest();
  const std::span<const std::uint8_t> bits = node.areaBits();
  for (std::uint16_t c = 0; c < description::kConferences; ++c) {
    // The highest bit of a byte is its first conference: c = 10 is byte 1, bit 5. Counting upwards
    // keeps the list ascending.
    if (((bits[c / 8] >> (7 - c % 8)) & 1) != 0) {
      out.areas.push_back(c);
    }
  }
  return out;
}

// The values go in by position, in the order of description::Area's members; several neighbours
// share a type, so a swap would still compile.
description::Area describeArea(const records5::Area& area) {
  return {std::string(area.tag()),
          area.type(),
          area.orderKey(),
          area.storage(),
          area.akaIndex(),
          std::string(area.path()),
          std::string(area.orderText()),
          area.originChoice(),
          area.board(),
          area.conference()};
}

}  // namespace

description::Image describeImage(const Revision5File& image, const LoadProgress& progress) {
  description::Image out;
  describeHeader(image.header(), out);
  if (!passed(progress, checks::kHeaderRead)) {
    out.cut = static_cast<std::uint32_t>(progress.bytesRead);
  }
  // The default is true, which would lay out an AKA table that the file may not have;
  // describeAkaTable turns it on again when it meets one.
  out.akaBlock = false;
  if (passed(progress, checks::kJunkGranted)) {
    describeJunk(image.junk.span().first(junkRead(image, progress)), out);
  }
  // The default of 1 stands for a filler record, which would come before the records described
  // here.
  out.nodes = 0;
  for (std::size_t i = 0; i < nodesRead(image, progress); ++i) {
    out.nodeRecords.push_back(describeNode(image.node(i)));
  }
  for (std::size_t i = 0; i < areasRead(image, progress); ++i) {
    out.areas.push_back(describeArea(image.area(i)));
  }
  if (passed(progress, checks::kAreasRead)) {
    out.tail = bytesOf(image.tail.span().first(tailRead(image, progress)));
    out.tailSize = image.left;
  }
  return out;
}

}  // namespace tolvane
