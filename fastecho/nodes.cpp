#include "fastecho/nodes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace tolvane {
namespace {

constexpr std::size_t kConferences = layout::node::areas.size * 8;
constexpr std::size_t kBitmapWords = layout::node::areas.size / 8;
constexpr std::uint16_t kNoRecord = std::numeric_limits<std::uint16_t>::max();

// Eight bytes of an area bitmap from byte 8 * w, the first the least
// significant. Bit 7 of a byte is its lowest conference, so the word's bit
// j is conference 64 * w + (j ^ 7).
std::uint64_t bitmapWord(const std::uint8_t* bits, std::size_t w) {
  const std::uint8_t* const b = bits + 8 * w;
  return std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 | std::uint64_t{b[2]} << 16 |
         std::uint64_t{b[3]} << 24 | std::uint64_t{b[4]} << 32 | std::uint64_t{b[5]} << 40 |
         std::uint64_t{b[6]} << 48 | std::uint64_t{b[7]} << 56;
}

bool anyBit(const std::uint8_t* bits) {
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < kBitmapWords; ++w) {
    any |= bitmapWord(bits, w);
  }
  return any != 0;
}

std::uint64_t addressKey(const Address& a) {
  return a.zone | std::uint64_t{a.net} << 16 | std::uint64_t{a.node} << 32 |
         std::uint64_t{a.point} << 48;
}

}  // namespace

Flavour Node::flavour() const {
  if ((flags & layout::node::kCrash) != 0) {
    return Flavour::Crash;
  }
  if ((flags & layout::node::kDirect) != 0) {
    return Flavour::Direct;
  }
  if ((flags & layout::node::kHold) != 0) {
    return Flavour::Hold;
  }
  return Flavour::Normal;
}

int Node::flavourBits() const {
  return ((flags & layout::node::kCrash) != 0 ? 1 : 0) +
         ((flags & layout::node::kDirect) != 0 ? 1 : 0) +
         ((flags & layout::node::kHold) != 0 ? 1 : 0);
}

NodeList::NodeList(const ConfigImage& image, std::size_t records) {
  // The node table is one block: its records, at most 214, are numbered in
  // 15 bits.
  records = std::min({records, image.nodeCount(), std::size_t{0x7FFF}});
  nodes_.reserve(records);
  std::vector<const std::uint8_t*> bitmaps(records);
  // A node's later records of its address, each naming the next.
  std::vector<std::uint16_t> nextRecord(records, kNoRecord);
  std::vector<std::uint16_t> lastRecord;
  lastRecord.reserve(records);
  // The nodes by their address, hashed: an open table at most half full.
  const std::size_t slotCount = std::bit_ceil(std::max<std::size_t>(2 * records, 16));
  const int shift = 64 - std::countr_zero(slotCount);
  std::vector<std::uint16_t> slots(slotCount, kNoRecord);
  for (std::size_t r = 0; r < records; ++r) {
    const NodeRecord record = image.node(r);
    const Address address = record.address();
    bitmaps[r] = record.areaBits().data();
    if (address.zone == 0) {
      // An all-zero address has a zone of 0 too.
      notices_.push_back({NodeNotice::Kind::NotANode, r, address, anyBit(bitmaps[r]), 0});
      continue;
    }
    std::size_t slot = (addressKey(address) * 0x9E3779B97F4A7C15) >> shift;
    while (slots[slot] != kNoRecord && nodes_[slots[slot]].address != address) {
      slot = (slot + 1) & (slotCount - 1);
    }
    if (slots[slot] != kNoRecord) {
      const std::size_t same = slots[slot];
      nextRecord[lastRecord[same]] = static_cast<std::uint16_t>(r);
      lastRecord[same] = static_cast<std::uint16_t>(r);
      notices_.push_back({NodeNotice::Kind::SameAddress, r, address, anyBit(bitmaps[r]), same});
      continue;
    }
    slots[slot] = static_cast<std::uint16_t>(nodes_.size());
    lastRecord.push_back(static_cast<std::uint16_t>(r));
    Node node;
    node.record = r;
    node.address = address;
    node.arcdest = record.arcdest();
    node.flags = record.flags();
    node.password = record.password();
    nodes_.push_back(node);
  }

  // Each conference's links in node order, the union of the node's records'
  // bits, a word of the bitmaps at a time: gathered and counted in one walk,
  // then placed. Counted into start[c + 2], so that after the sums
  // start[c + 1] is where conference c begins, and after the placing where
  // it ends.
  all_.start.assign(kConferences + 2, 0);
  std::vector<std::uint32_t> activeCount;
  bool anyPassive = false;
  for (const Node& node : nodes_) {
    anyPassive = anyPassive || node.passive();
  }
  if (anyPassive) {
    activeCount.assign(kConferences + 2, 0);
  }
  // Each link as its conference above its node, an active one's bit 15 set.
  std::vector<std::uint32_t> found;
  found.reserve(4 * kConferences);
  // The conferences past the highest linked one stay empty: their sums need
  // no walk.
  std::size_t past = 0;
  std::array<std::uint8_t, layout::node::areas.size> merged;
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    const std::uint32_t active = nodes_[n].passive() ? 0 : 0x8000;
    const std::uint32_t node = static_cast<std::uint32_t>(n) | active;
    const std::size_t first = nodes_[n].record;
    const std::uint8_t* bits = bitmaps[first];
    if (nextRecord[first] != kNoRecord) {
      // The union of the node's records' bitmaps, walked as one.
      std::copy_n(bits, merged.size(), merged.begin());
      for (std::size_t r = nextRecord[first]; r != kNoRecord; r = nextRecord[r]) {
        for (std::size_t b = 0; b < merged.size(); ++b) {
          merged[b] |= bitmaps[r][b];
        }
      }
      bits = merged.data();
    }
    for (std::size_t w = 0; w < kBitmapWords; ++w) {
      std::uint64_t word = bitmapWord(bits, w);
      if (word == 0) {
        continue;
      }
      past = std::max(past, 64 * w + 64);
      // The bits in any order: each conference's nodes stay in node order.
      for (; word != 0; word &= word - 1) {
        const auto c = static_cast<std::uint32_t>(64 * w) |
                       (static_cast<std::uint32_t>(std::countr_zero(word)) ^ 7);
        found.push_back(c << 16 | node);
        ++all_.start[c + 2];
      }
    }
  }
  // Without a passive node Squish is given every link: one table serves.
  const auto place = [&](Table& table, bool activeOnly) {
    for (std::size_t c = 2; c < past + 2; ++c) {
      table.start[c] += table.start[c - 1];
    }
    std::fill(table.start.begin() + static_cast<std::ptrdiff_t>(past + 2), table.start.end(),
              table.start[past + 1]);
    table.linked.resize(table.start[kConferences + 1]);
    for (const std::uint32_t link : found) {
      if (!activeOnly || (link & 0x8000) != 0) {
        table.linked[table.start[(link >> 16) + 1]++] = static_cast<std::uint16_t>(link & 0x7FFF);
      }
    }
  };
  place(all_, false);
  if (anyPassive) {
    for (const std::uint32_t link : found) {
      activeCount[(link >> 16) + 2] += link >> 15 & 1;
    }
    active_.start = std::move(activeCount);
    place(active_, true);
  }
  activeIsAll_ = !anyPassive;
}

std::span<const std::uint16_t> NodeList::Table::of(std::size_t conference) const {
  if (!hasBit(conference)) {
    return {};
  }
  return std::span<const std::uint16_t>(linked).subspan(start[conference],
                                                        start[conference + 1] - start[conference]);
}

std::span<const std::uint16_t> NodeList::links(std::size_t conference) const {
  return all_.of(conference);
}

std::span<const std::uint16_t> NodeList::activeLinks(std::size_t conference) const {
  return (activeIsAll_ ? all_ : active_).of(conference);
}

}  // namespace tolvane
