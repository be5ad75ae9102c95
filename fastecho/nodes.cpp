#include "fastecho/nodes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace tolvane {
namespace {

Node nodeOf(const NodeRecord& record, std::size_t r) {
  Node node;
  node.record = r;
  node.address = record.address;
  node.arcdest = record.arcdest;
  node.passive = record.passive;
  node.noFileAttach = record.noFileAttach;
  const bool crash = record.crash || record.immediate;
  node.flavour = crash           ? Flavour::Crash
                 : record.direct ? Flavour::Direct
                 : record.hold   ? Flavour::Hold
                                 : Flavour::Normal;
  node.flavourBits = (crash ? 1 : 0) + (record.direct ? 1 : 0) + (record.hold ? 1 : 0);
  node.packer = record.packer;
  node.password = record.password;
  return node;
}

bool anyBit(std::span<const std::uint8_t> bits) {
  return std::any_of(bits.begin(), bits.end(), [](std::uint8_t b) { return b != 0; });
}

// Calls `each` with every conference below `limit` whose bit `bits` sets.
// The bitmaps are sparse, so eight bytes that hold no bit are passed over
// at once.
template <typename Each>
void forEachBit(std::span<const std::uint8_t> bits, std::size_t limit, Each&& each) {
  const std::size_t bytes = std::min(bits.size(), (limit + 7) / 8);
  for (std::size_t at = 0; at < bytes;) {
    if (at + 8 <= bytes) {
      std::uint64_t word;
      std::memcpy(&word, bits.data() + at, sizeof word);
      if (word == 0) {
        at += 8;
        continue;
      }
    }
    const std::size_t end = std::min(bytes, at + 8);
    for (; at < end; ++at) {
      for (unsigned byte = bits[at]; byte != 0; byte &= byte - 1) {
        // Bit 7 of a byte is its lowest conference.
        const std::size_t conference =
            8 * at + 7 - static_cast<std::size_t>(std::countr_zero(byte));
        if (conference < limit) {
          each(conference);
        }
      }
    }
  }
}

}  // namespace

NodeList::NodeList(const ConfigImage& image, std::size_t records) {
  records = std::min(records, image.nodes.size());
  // The nodes by their address, and each node's bitmap: its record's own,
  // or the union of its records' for a node of several.
  std::unordered_map<std::uint64_t, std::size_t> byAddress;
  std::vector<std::span<const std::uint8_t>> bits;
  std::vector<std::vector<std::uint8_t>> unions;
  for (std::size_t r = 0; r < records; ++r) {
    const NodeRecord& record = image.nodes[r];
    const Address& a = record.address;
    if (a.zone == 0) {
      notices_.push_back({NodeNotice::Kind::NotANode, r, a, anyBit(record.areaBits), 0});
      continue;
    }
    const std::uint64_t key = a.zone | std::uint64_t{a.net} << 16 | std::uint64_t{a.node} << 32 |
                              std::uint64_t{a.point} << 48;
    const auto [at, fresh] = byAddress.try_emplace(key, nodes_.size());
    if (!fresh) {
      const std::size_t n = at->second;
      notices_.push_back({NodeNotice::Kind::SameAddress, r, a, anyBit(record.areaBits), n});
      if (unions.empty()) {
        unions.resize(records);
      }
      std::vector<std::uint8_t>& merged = unions[n];
      if (merged.empty()) {
        merged.assign(bits[n].begin(), bits[n].end());
      }
      merged.resize(std::max(merged.size(), record.areaBits.size()), 0);
      for (std::size_t b = 0; b < record.areaBits.size(); ++b) {
        merged[b] |= record.areaBits[b];
      }
      bits[n] = merged;
      continue;
    }
    nodes_.push_back(nodeOf(record, r));
    bits.push_back(record.areaBits);
    anyPassive_ = anyPassive_ || record.passive;
  }
  // Only the conferences of the image's areas are ever asked for.
  std::size_t conferences = 0;
  for (const AreaRecord& area : image.areas) {
    conferences = std::max<std::size_t>(conferences, std::size_t{area.conference} + 1);
  }
  all_ = gather(bits, conferences, false);
  if (anyPassive_) {
    active_ = gather(bits, conferences, true);
  }
}

// Each conference's links: counted first, then placed, node by node, so
// that each conference's nodes come in node order.
NodeList::Table NodeList::gather(const std::vector<std::span<const std::uint8_t>>& bits,
                                 std::size_t conferences, bool activeOnly) const {
  Table table;
  table.start.assign(conferences + 1, 0);
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (!(activeOnly && nodes_[n].passive)) {
      forEachBit(bits[n], conferences, [&](std::size_t c) { ++table.start[c + 1]; });
    }
  }
  for (std::size_t c = 0; c < conferences; ++c) {
    table.start[c + 1] += table.start[c];
  }
  table.linked.resize(table.start[conferences]);
  std::vector<std::uint32_t> next(table.start.begin(), table.start.end() - 1);
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (!(activeOnly && nodes_[n].passive)) {
      forEachBit(bits[n], conferences,
                 [&](std::size_t c) { table.linked[next[c]++] = static_cast<std::uint16_t>(n); });
    }
  }
  return table;
}

}  // namespace tolvane
