// What a revision-6 image's values left unset follow from: its blocks,
// records and texts.

#include <algorithm>

#include "description/description.h"

namespace tolvane::description {
namespace {

// Saturates instead of wrapping: 65536 becomes 65535, where a plain cast would give 0.
std::uint16_t clamped16(std::uint64_t value) {
  return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, 0xFFFF));
}

// The records of the last block of `type`, 0 when there is none.
std::optional<std::size_t> lastRecords(const Image6& image, std::uint16_t type) {
  // Stays empty when no block has the type, which headerOf tells apart from a block with 0
  // records.
  std::optional<std::size_t> records;
  for (const Block6& block : image.blocks) {
    if (block.type == type) {
      // A later block of the same type replaces the count of an earlier one, and one not given as
      // records sets it back to 0.
      records = block.asRecords ? recordCount(block) : 0;
    }
  }
  return records;
}

// The smallest multiple of 8, at least 8, above every conference the areas
// and nodes name.
std::uint16_t conferencesHeld(const Image6& image) {
  std::uint32_t above = 0;
  for (const Area6& area : image.areas) {
    // The sum is taken in 32 bits, so conference 65535 gives 65536 here and does not wrap to 0.
    above = std::max<std::uint32_t>(above, area.conference + 1u);
  }
  for (const Node6& node : image.nodes) {
    for (const std::uint16_t c : node.areas) {
      above = std::max<std::uint32_t>(above, c + 1u);
    }
  }
  // Conference 8 makes `above` 9, which rounds up to 16; with no conferences the result is 8. A
  // result of 65536 is clamped to 65535, the one case that is not a multiple of 8.
  return clamped16(std::max<std::uint32_t>(8, (above + 7) / 8 * 8));
}

// Records of a kind share one size in the header, so the longest `rest` decides it; an empty list
// gives 0.
template <typename Record>
std::size_t mostRest(const std::vector<Record>& records) {
  std::size_t most = 0;
  for (const Record& record : records) {
    most = std::max(most, record.rest.size());
  }
  return most;
}

}  // namespace

Records6 recordsOf(std::uint16_t type) {
  switch (type) {
    case kAkaBlock:
      return Records6::Akas;
    case kOriginsBlock:
      return Records6::Origins;
    case kDosPackersBlock:
    case kOs2PackersBlock:
      return Records6::Packers;
    case kGroupNamesBlock:
      return Records6::Groups;
    case kRoutesBlock:
      return Records6::Routes;
    default:
      return Records6::None;
  }
}

std::size_t recordSize(Records6 records) {
  switch (records) {
    case Records6::Akas:
      return kAkaRecordSize;
    case Records6::Origins:
      return kOriginSize6;
    case Records6::Packers:
      return kPackerSize6;
    case Records6::Groups:
      return kGroupNameSize6;
    case Records6::Routes:
      return kRouteSize6;
    case Records6::None:
      break;
  }
  return 0;
}

// Says how many records the block holds in the list its type uses; origins and group names share
// `texts`. Lists filled in a block not marked `asRecords` do not count.
std::size_t recordCount(const Block6& block) {
  if (!block.asRecords) {
    return 0;
  }
  switch (recordsOf(block.type)) {
    case Records6::Akas:
      return block.akas.size();
    case Records6::Origins:
    case Records6::Groups:
      return block.texts.size();
    case Records6::Packers:
      return block.packers.size();
    case Records6::Routes:
      return block.routes.size();
    case Records6::None:
      break;
  }
  return 0;
}

// Raw bytes add to the records and do not replace them. A type without a record layout has size 0
// and count 0, leaving the raw bytes alone.
std::uint64_t bodySize(const Block6& block) {
  return std::uint64_t{recordCount(block)} * recordSize(recordsOf(block.type)) + block.bytes.size();
}

std::uint64_t extensionSize(const Image6& image) {
  if (image.junkSize) {
    return *image.junkSize;
  }
  std::uint64_t size = image.junkBytes.size();
  for (const Block6& block : image.blocks) {
    // Each block takes 6 bytes on top of its body, so a body of 10 bytes adds 16.
    size += 6 + bodySize(block);
  }
  return size;
}

Header6 headerOf(const Image6& image) {
  const auto count = [&image](std::uint16_t type) { return lastRecords(image, type).value_or(0); };
  // The OS/2 block counts only when there is no DOS block at all; a DOS block with 0 records still
  // wins.
  const std::size_t packers = lastRecords(image, kDosPackersBlock)
                                  .value_or(lastRecords(image, kOs2PackersBlock).value_or(0));
  Header6 out;
  out.nodeCnt = image.nodeCnt.value_or(static_cast<std::uint16_t>(image.nodes.size()));
  out.areaCnt = image.areaCnt.value_or(static_cast<std::uint16_t>(image.areas.size()));
  out.akaCount = image.akaCount.value_or(static_cast<std::uint16_t>(count(kAkaBlock)));
  out.routeCount = image.routeCount.value_or(static_cast<std::uint16_t>(count(kRoutesBlock)));
  out.packerCount = image.packerCount.value_or(static_cast<std::uint8_t>(packers));
  out.unpackerCount = image.unpackerCount.value_or(0);
  out.groupCount = image.groupCount.value_or(static_cast<std::uint8_t>(count(kGroupNamesBlock)));
  out.originCount = image.originCount.value_or(static_cast<std::uint8_t>(count(kOriginsBlock)));
  out.areaRecSize = image.areaRecSize.value_or(clamped16(kAreaFixedSize6 + mostRest(image.areas)));
  out.grpDefRecSize = image.grpDefRecSize.value_or(0);
  out.maxAreas = image.maxAreas.value_or(conferencesHeld(image));
  out.maxNodes = image.maxNodes.value_or(static_cast<std::uint16_t>(image.nodes.size()));
  // Reads `out.maxAreas`, so it must come after that is set: a given maxAreas also changes the
  // bitmap's share of the derived record size.
  out.nodeRecSize = image.nodeRecSize.value_or(
      clamped16(kNodeFixedSize6 + bitmapSize(out.maxAreas) + mostRest(image.nodes)));
  out.offset = image.offset.value_or(static_cast<std::uint32_t>(extensionSize(image)));
  return out;
}

}  // namespace tolvane::description
