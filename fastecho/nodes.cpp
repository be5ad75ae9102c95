#include "fastecho/nodes.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <memory_resource>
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

// Number w of a bitmap: its eight bytes from 8 * w, the first the most
// significant, so that conference c, bit 7 - c % 8 of byte c / 8, is bit
// 63 - c % 64 of number c / 64; the bits of conferences from `limit` on,
// and of bytes past the bitmap, are 0.
std::uint64_t numberAt(std::span<const std::uint8_t> bits, std::size_t w, std::size_t limit) {
  std::uint64_t word = 0;
  if (8 * w + 8 <= bits.size() && 64 * w + 64 <= limit) {
    std::memcpy(&word, bits.data() + 8 * w, sizeof word);
    return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
  }
  for (std::size_t k = 8 * w; k < std::min(bits.size(), 8 * w + 8); ++k) {
    word |= std::uint64_t{bits[k]} << (56 - 8 * (k - 8 * w));
  }
  if (limit < 64 * w + 64) {
    word = limit <= 64 * w ? 0 : word & ~(~std::uint64_t{0} >> (limit - 64 * w));
  }
  return word;
}

}  // namespace

NodeList::NodeList(const ConfigImage& image, std::size_t records) {
  records = std::min(records, image.nodes.size());
  // The nodes by their address, and each node's bitmap: its record's own,
  // or the union of its records' for a node of several.
  // The table's entries taken from one store that grows and is given back
  // whole.
  std::pmr::monotonic_buffer_resource store;
  std::pmr::unordered_map<std::uint64_t, std::size_t> byAddress(&store);
  byAddress.reserve(records);
  std::vector<std::span<const std::uint8_t>> bits;
  bits.reserve(records);
  nodes_.reserve(records);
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

// Each conference's links, 64 conferences at a time: every node drops
// itself into the row of each of them that its number sets, so each row
// holds its conference's nodes in node order; the rows are then laid out
// one after the other in room of their own. The bitmaps are sparse: a number
// without a bit is passed over at once, and a number's bits are taken from
// its lowest up, which drops a node into different rows in any order.
NodeList::Table NodeList::gather(const std::vector<std::span<const std::uint8_t>>& bits,
                                 std::size_t conferences, bool activeOnly) const {
  // The nodes taken, each with its bitmap's first byte.
  struct Taken {
    const std::uint8_t* bits;
    std::uint16_t node;
  };
  std::vector<Taken> taken;
  taken.reserve(nodes_.size());
  std::size_t shortest = std::numeric_limits<std::size_t>::max();
  for (std::size_t n = 0; n < nodes_.size(); ++n) {
    if (!(activeOnly && nodes_[n].passive)) {
      taken.push_back({bits[n].data(), static_cast<std::uint16_t>(n)});
      shortest = std::min(shortest, bits[n].size());
    }
  }
  Table table;
  table.conferences.reserve(conferences);
  // A row for each of 64 conferences, room for every node in each.
  const std::size_t count = nodes_.size();
  const auto rows = std::make_unique_for_overwrite<std::uint16_t[]>(64 * count);
  // The end of the row of each bit of a number: bit b stands for the
  // block's conference 63 - b.
  std::array<std::uint16_t*, 64> ends;
  for (std::size_t w = 0; 64 * w < conferences; ++w) {
    for (std::size_t b = 0; b < 64; ++b) {
      ends[b] = rows.get() + (63 - b) * count;
    }
    const auto drop = [&ends](std::uint64_t word, std::uint16_t n) {
      for (; word != 0; word &= word - 1) {
        *ends[static_cast<std::size_t>(std::countr_zero(word))]++ = n;
      }
    };
    // Every node's number w lies whole in its bitmap and below the limit
    // (most do), or is taken a byte at a time.
    if (8 * w + 8 <= shortest && 64 * w + 64 <= conferences) {
      for (const Taken& node : taken) {
        std::uint64_t word;
        std::memcpy(&word, node.bits + 8 * w, sizeof word);
        if (word != 0) {
          drop(std::endian::native == std::endian::little ? __builtin_bswap64(word) : word,
               node.node);
        }
      }
    } else {
      for (const Taken& node : taken) {
        drop(numberAt(bits[node.node], w, conferences), node.node);
      }
    }
    const std::size_t here = std::min<std::size_t>(64, conferences - 64 * w);
    std::size_t total = 0;
    for (std::size_t j = 0; j < here; ++j) {
      total += static_cast<std::size_t>(ends[63 - j] - (rows.get() + j * count));
    }
    std::uint16_t* to =
        table.blocks.emplace_back(std::make_unique_for_overwrite<std::uint16_t[]>(total)).get();
    for (std::size_t j = 0; j < here; ++j) {
      const std::uint16_t* const row = rows.get() + j * count;
      const std::size_t size = static_cast<std::size_t>(ends[63 - j] - row);
      std::copy(row, row + size, to);
      table.conferences.emplace_back(to, size);
      to += size;
    }
  }
  return table;
}

}  // namespace tolvane
