#include "fastecho/nodes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>

#include "base/open_table.h"

namespace tolvane {
namespace {

constexpr std::size_t kConferences = layout::node::areas.size * 8;
constexpr std::size_t kBitmapWords = layout::node::areas.size / 8;
constexpr std::uint16_t kNoRecord = std::numeric_limits<std::uint16_t>::max();

// Eight bytes as one little-endian word, the first the least significant.
// Eight bytes of an area bitmap from byte 8 * w are bitmap word w: bit 7 of
// a byte is its lowest conference, so the word's bit j is conference
// 64 * w + (j ^ 7).
std::uint64_t read64(const std::uint8_t* b) {
  return std::uint64_t{b[0]} | std::uint64_t{b[1]} << 8 | std::uint64_t{b[2]} << 16 |
         std::uint64_t{b[3]} << 24 | std::uint64_t{b[4]} << 32 | std::uint64_t{b[5]} << 40 |
         std::uint64_t{b[6]} << 48 | std::uint64_t{b[7]} << 56;
}

bool anyBit(const std::uint8_t* bits) {
  std::uint64_t any = 0;
  for (std::size_t w = 0; w < kBitmapWords; ++w) {
    any |= read64(bits + 8 * w);
  }
  return any != 0;
}

// How many links are moved at a time: whole moves of a fixed size cost less
// than moving a row's exact length, so every store of links has room for
// one move past its end.
constexpr std::size_t kMove = 16;

// Links moved from `from` to `to`, whole moves: what lies past `length`
// entries is moved too.
void moveLinks(std::uint16_t* to, const std::uint16_t* from, std::size_t length) {
  for (std::size_t i = 0; i < length; i += kMove) {
    std::memcpy(to + i, from + i, kMove * sizeof(std::uint16_t));
  }
}

// The highest conference number of the image's areas and one, at most the
// bitmap's: only these conferences are ever asked for.
std::size_t conferenceLimit(const ConfigImage& image) {
  const std::size_t areas = image.areaCount();
  if (areas == 0) {
    return 0;
  }
  std::uint16_t highest = 0;
  for (std::size_t i = 0; i < areas; ++i) {
    highest = std::max(highest, image.area(i).conference());
  }
  return std::min(std::size_t{highest} + 1, kConferences);
}

// Word w of each of `count` bitmaps walked: each node is dropped into the
// row of every bit its word sets, so each row lists its nodes in order.
// ends[j] is where bit j's next node goes.
[[gnu::noinline]] void dropNodes(const std::uint8_t* const* bitmaps, std::size_t count,
                                 std::size_t w, std::uint16_t** ends) {
  for (std::size_t n = 0; n < count; ++n) {
    for (std::uint64_t word = read64(bitmaps[n] + 8 * w); word != 0; word &= word - 1) {
      *ends[static_cast<unsigned>(std::countr_zero(word))]++ = static_cast<std::uint16_t>(n);
    }
  }
}

// A table of links while it is made, conference after conference: the
// links lie in storage that grows as needed, and at the end are moved into
// a store of their exact number unless little of it is spare (finish).
class Gathered {
 public:
  Gathered(std::size_t conferences, std::size_t expected)
      : start_(conferences + 1),
        capacity_(expected),
        links_(std::make_unique_for_overwrite<std::uint16_t[]>(capacity_ + kMove)) {}

  // The links of conferences first to first + conferences - 1, from one
  // word's rows: conference first + k's row starts at rows + k * stride and
  // ends at ends[k ^ 7].
  [[gnu::noinline]] void lay(std::size_t first, std::size_t conferences, const std::uint16_t* rows,
                             std::size_t stride, const std::uint16_t* const* ends) {
    // Held apart from the members, which the moves could write as far as
    // the compiler knows.
    std::uint32_t* const start = start_.data() + first;
    std::uint16_t* links = links_.get();
    std::size_t capacity = capacity_;
    std::size_t size = size_;
    for (std::size_t k = 0; k < conferences; ++k, rows += stride) {
      const std::uint16_t* const end = ends[k ^ 7];
      const auto length = static_cast<std::size_t>(end - rows);
      start[k] = static_cast<std::uint32_t>(size);
      if (size + length > capacity) {
        grow(size, size + length);
        links = links_.get();
        capacity = capacity_;
      }
      // An empty row is moved too: both ends have room for one move.
      std::uint16_t* to = links + size;
      const std::uint16_t* from = rows;
      do {
        std::memcpy(to, from, kMove * sizeof(std::uint16_t));
        from += kMove;
        to += kMove;
      } while (from < end);
      size += length;
    }
    size_ = size;
  }

  // The same without the passive nodes.
  [[gnu::noinline]] void layActive(std::size_t first, std::size_t conferences,
                                   const std::uint16_t* rows, std::size_t stride,
                                   const std::uint16_t* const* ends,
                                   const std::vector<Node>& nodes) {
    std::uint32_t* const start = start_.data() + first;
    std::size_t size = size_;
    for (std::size_t k = 0; k < conferences; ++k, rows += stride) {
      const auto length = static_cast<std::size_t>(ends[k ^ 7] - rows);
      start[k] = static_cast<std::uint32_t>(size);
      if (size + length > capacity_) {
        grow(size, size + length);
      }
      for (std::size_t i = 0; i < length; ++i) {
        links_[size] = rows[i];
        size += nodes[rows[i]].passive() ? 0 : 1;
      }
    }
    size_ = size;
  }

  void finish(std::vector<std::uint32_t>& start, std::unique_ptr<std::uint16_t[]>& linked,
              std::size_t& conferences) {
    start_.back() = static_cast<std::uint32_t>(size_);
    conferences = start_.size() - 1;
    start = std::move(start_);
    // The storage is kept as it is while its spare room takes no more than
    // the start entries of the conferences past the limit would: the table
    // then holds no more than one with an entry for every conference.
    if ((capacity_ - size_) * sizeof(std::uint16_t) <=
        (kConferences - conferences) * sizeof(std::uint32_t)) {
      linked = std::move(links_);
      return;
    }
    linked = std::make_unique_for_overwrite<std::uint16_t[]>(size_ + kMove);
    moveLinks(linked.get(), links_.get(), size_);
  }

 private:
  // Room for `needed` links, the first `size` of them kept.
  void grow(std::size_t size, std::size_t needed) {
    capacity_ = std::max(2 * capacity_, needed);
    auto grown = std::make_unique_for_overwrite<std::uint16_t[]>(capacity_ + kMove);
    moveLinks(grown.get(), links_.get(), size);
    links_ = std::move(grown);
  }

  std::vector<std::uint32_t> start_;
  std::size_t size_ = 0;
  std::size_t capacity_;
  std::unique_ptr<std::uint16_t[]> links_;
};

}  // namespace

NodeList::NodeList(const ConfigImage& image, std::size_t records) {
  // The node table is one block: its records, at most 214, are numbered in
  // 15 bits.
  records = std::min({records, image.nodeCount(), std::size_t{0x7FFF}});
  // Only the conferences of the image's areas are ever asked for: the bits
  // past the highest of them are not gathered.
  const std::size_t limit = conferenceLimit(image);
  const std::size_t words = (limit + 63) / 64;

  // Each node's bitmap: its record's own, or the union of its records'.
  std::vector<const std::uint8_t*> bitmaps(records);
  nodes_.resize(records);
  std::size_t count = 0;
  // The flags of every node at once: whether any is passive.
  std::uint16_t passiveFlags = 0;
  // The nodes by their address, hashed: an open table at most half full,
  // each slot naming a node, whose address is kept beside as one word.
  const OpenTable table(records);
  std::vector<std::uint16_t> slots(table.slots(), kNoRecord);
  const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(records);
  for (std::size_t r = 0; r < records; ++r) {
    const NodeRecord record = image.node(r);
    const std::uint8_t* const bits = record.areaBits().data();
    const Address address = record.address();
    if (address.zone == 0) {
      // An all-zero address has a zone of 0 too.
      notices_.push_back({NodeNotice::Kind::NotANode, r, address, anyBit(bits), 0});
      continue;
    }
    // The address's four numbers as one word, zone lowest.
    const std::uint64_t key = address.zone | std::uint64_t{address.net} << 16 |
                              std::uint64_t{address.node} << 32 |
                              std::uint64_t{address.point} << 48;
    std::size_t slot = table.first(key * kSpreading);
    while (slots[slot] != kNoRecord && keys[slots[slot]] != key) {
      slot = table.next(slot);
    }
    if (slots[slot] != kNoRecord) {
      notices_.push_back({NodeNotice::Kind::SameAddress, r, address, anyBit(bits), slots[slot]});
      continue;
    }
    slots[slot] = static_cast<std::uint16_t>(count);
    keys[count] = key;
    bitmaps[count] = bits;
    Node& node = nodes_[count++];
    node.record = r;
    node.address = address;
    node.arcdest = record.arcdest();
    node.flags = record.flags();
    node.password = record.password();
    passiveFlags |= node.flags;
  }
  nodes_.resize(count);
  const bool anyPassive = (passiveFlags & layout::node::kPassive) != 0;
  activeIsAll_ = !anyPassive;

  // A node of several records is linked where any of them is: the union of
  // their bitmaps, over the words that are walked, one per such node.
  std::vector<std::uint16_t> unionOf;  // each node's union, kNoRecord for none
  std::size_t unionCount = 0;
  for (const NodeNotice& notice : notices_) {
    if (notice.kind == NodeNotice::Kind::SameAddress) {
      if (unionOf.empty()) {
        unionOf.assign(count, kNoRecord);
      }
      if (unionOf[notice.node] == kNoRecord) {
        unionOf[notice.node] = static_cast<std::uint16_t>(unionCount++);
      }
    }
  }
  const std::size_t unionSize = 8 * words;
  std::unique_ptr<std::uint8_t[]> unions;
  if (unionCount != 0 && words != 0) {
    unions = std::make_unique_for_overwrite<std::uint8_t[]>(unionCount * unionSize);
    for (std::size_t n = 0; n < count; ++n) {
      if (unionOf[n] != kNoRecord) {
        std::uint8_t* const made = unions.get() + unionOf[n] * unionSize;
        std::copy_n(bitmaps[n], unionSize, made);
        bitmaps[n] = made;
      }
    }
    for (const NodeNotice& notice : notices_) {
      if (notice.kind == NodeNotice::Kind::SameAddress) {
        std::uint8_t* const to = unions.get() + unionOf[notice.node] * unionSize;
        const std::uint8_t* const later = image.node(notice.record).areaBits().data();
        for (std::size_t b = 0; b < unionSize; ++b) {
          to[b] |= later[b];
        }
      }
    }
  }

  // Each conference's links in node order, 64 conferences at a time: one
  // walk over the nodes drops each node into the rows of the conferences
  // its word of the bitmap sets, and the rows are then laid end to end.
  // Row k holds conference 64 * w + k, which is the word's bit k ^ 7; a row
  // holds at most every node. The tables have room for four links per node
  // and word at first, as a hub's bitmaps hold, at most 32 KiB.
  const std::size_t expected = std::min<std::size_t>(count * words * 4, 16384);
  Gathered all(limit, expected);
  Gathered active(anyPassive ? limit : 0, anyPassive ? expected : 0);
  const auto rows = std::make_unique_for_overwrite<std::uint16_t[]>(64 * count + kMove);
  std::array<std::uint16_t*, 64> rowStart;
  for (std::size_t j = 0; j < 64; ++j) {
    rowStart[j] = rows.get() + (j ^ 7) * count;
  }
  // Where the next node of each bit's row goes.
  std::array<std::uint16_t*, 64> rowEnd;
  for (std::size_t w = 0; w < words; ++w) {
    rowEnd = rowStart;
    dropNodes(bitmaps.data(), count, w, rowEnd.data());
    // The word's conferences below the limit; its bits past it are left.
    const std::size_t conferences = std::min<std::size_t>(64, limit - 64 * w);
    all.lay(64 * w, conferences, rows.get(), count, rowEnd.data());
    if (anyPassive) {
      // Without a passive node Squish is given every link and all serves.
      active.layActive(64 * w, conferences, rows.get(), count, rowEnd.data(), nodes_);
    }
  }
  all.finish(all_.start, all_.linked, all_.conferences);
  if (anyPassive) {
    active.finish(active_.start, active_.linked, active_.conferences);
  }
}

}  // namespace tolvane
