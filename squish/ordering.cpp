#include "squish/ordering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <string_view>

#include "base/stop.h"
#include "base/vector16.h"
#include "fastecho/area_keywords.h"
#include "fastecho/checks.h"

namespace tolvane {
namespace {

// A byte as the order compares it: a to z as A to Z.
unsigned char ordered(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 'a' && code <= 'z' ? static_cast<unsigned char>(code - 'a' + 'A') : code;
}

// Descriptions compared as unsigned codes with only a to z folded to upper
// case; a text that is the start of the other comes first.
int compareDescriptions(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int difference = ordered(a[i]) - ordered(b[i]);
    if (difference != 0) {
      return difference;
    }
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Each Type's place in SQUISH.CFG: NetArea, EchoArea (types 0, then 2),
// DupeArea, BadArea, and a Type without a keyword (which is refused) after
// them all. This refines FastEcho's comparison, whose first step orders the
// keywords' first letters descending and takes types 0 and 2 for equal.
constexpr std::array<std::uint8_t, 256> kTypeRanks = [] {
  std::array<std::uint8_t, 256> ranks{};
  ranks.fill(5);
  for (const auto& [type, rank] : {std::pair{0, 1}, {1, 0}, {2, 2}, {3, 4}, {4, 3}}) {
    ranks[type] = static_cast<std::uint8_t>(rank);
  }
  return ranks;
}();

// A description folded for the order: its bytes with a to z as A to Z, then
// zeros to the end of the room, which holds the longest description of
// either revision's records (52 bytes).
using Folded = std::array<std::uint64_t, 8>;
constexpr std::size_t kMostDescriptionBytes = 52;
static_assert(sizeof(Folded) >= kMostDescriptionBytes);

// Eight folded bytes as a number whose order is that of the bytes, the
// first the most significant: two texts compare as their numbers do one
// after the other (a text that is the start of another comes first).
std::uint64_t ordinal(std::uint64_t word) {
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// The number of a type's rank and group: six ranks, 256 groups each.
constexpr std::size_t kOrders = 6 * 256;

// Folds `text` into `folded`: copied sixteen bytes at a time, the last
// sixteen overlapping the ones before (a text of fewer a byte at a time),
// and folded where it lies.
void fold(std::string_view text, Folded& folded) {
  folded = {};
  auto* const bytes = reinterpret_cast<unsigned char*>(folded.data());
  const std::size_t size = std::min(text.size(), sizeof(Folded));
  if (size < 16) {
    std::copy_n(text.begin(), size, bytes);
  } else {
    // The room holds four pieces of sixteen: those before the last.
    for (std::size_t at = 0; at < 48 && at + 16 < size; at += 16) {
      std::memcpy(bytes + at, text.data() + at, 16);
    }
    std::memcpy(bytes + size - 16, text.data() + size - 16, 16);
  }
  for (std::size_t i = 0; i < sizeof(Folded); ++i) {
    bytes[i] = static_cast<unsigned char>(
        bytes[i] - (static_cast<unsigned char>(bytes[i] - 'a') < 26 ? 0x20 : 0));
  }
}

// An area of a group as the sort moves it: the ordinal of the first eight
// bytes of its text in which the group's texts differ, and the area.
struct Entry {
  std::uint64_t word;
  std::uint32_t area;
};

// Adds the areas of one group, in file order in `group`, to `alist` sorted
// by their descriptions; areas of equal texts keep their order. Only the
// numbers in which the group's texts differ are compared, the first of them
// held in each entry: the texts of a group often agree for most of their
// length.
void addGroup(const Folded* texts, std::span<const std::uint32_t> group,
              std::vector<Entry>& entries, AreaList& alist) {
  // Which bits of each number differ between the first text and any
  // other, two numbers at a time.
  const Folded& one = texts[group.front()];
  std::array<words::Words16, sizeof(Folded) / 16> bits{};
  for (const std::uint32_t area : group) {
    for (std::size_t k = 0; k < bits.size(); ++k) {
      bits[k] |=
          words::load16words(texts[area].data() + 2 * k) ^ words::load16words(one.data() + 2 * k);
    }
  }
  Folded differ;
  std::memcpy(differ.data(), bits.data(), sizeof differ);
  const auto differs = [](std::uint64_t bits) { return bits != 0; };
  const std::size_t first = static_cast<std::size_t>(
      std::find_if(differ.begin(), differ.end(), differs) - differ.begin());
  if (first == differ.size()) {
    alist.insert(alist.end(), group.begin(), group.end());  // all texts equal: file order
    return;
  }
  const std::size_t last = static_cast<std::size_t>(
      differ.rend() - std::find_if(differ.rbegin(), differ.rend(), differs));
  entries.clear();
  for (const std::uint32_t area : group) {
    entries.push_back({ordinal(texts[area][first]), area});
  }
  // Equal texts keep file order: an entry's area breaks a tie. Where the
  // texts differ in more than one number, the rest breaks a tie first.
  const auto byWord = [](const Entry& a, const Entry& b) {
    return a.word != b.word ? a.word < b.word : a.area < b.area;
  };
  if (last == first + 1) {
    std::sort(entries.begin(), entries.end(), byWord);
  } else {
    std::sort(entries.begin(), entries.end(), [texts, first, last](const Entry& a, const Entry& b) {
      if (a.word != b.word) {
        return a.word < b.word;
      }
      const Folded& x = texts[a.area];
      const Folded& y = texts[b.area];
      const auto [p, q] =
          std::mismatch(x.begin() + first + 1, x.begin() + last, y.begin() + first + 1);
      return p != x.begin() + last ? ordinal(*p) < ordinal(*q) : a.area < b.area;
    });
  }
  for (const Entry& entry : entries) {
    alist.push_back(entry.area);
  }
}

// A list with room for every area; on revision 5 a list that cannot be
// held is check 93.
AreaList heldList(const ConfigImage& image) {
  AreaList alist;
  try {
    alist.reserve(image.areas.size());
  } catch (const std::bad_alloc&) {
    if (image.revision5File == nullptr) {
      throw;
    }
    throw Stop::assertion(checks::kListGranted);
  }
  return alist;
}

}  // namespace

int compareAreas(const AreaRecord& first, const AreaRecord& second) {
  const auto letter = [](std::uint8_t type) {
    return static_cast<unsigned char>(AreaKeywords[type][0]);
  };
  if (first.type != second.type) {
    return letter(second.type) - letter(first.type);
  }
  if (first.group != second.group) {
    return first.group - second.group;
  }
  return compareDescriptions(first.description, second.description);
}

AreaList listAreas(const ConfigImage& image) {
  AreaList alist = heldList(image);
  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    alist.push_back(i);
  }
  return alist;
}

AreaList orderAreas(const ConfigImage& image) {
  const std::size_t count = image.areas.size();
  AreaList alist = heldList(image);
  // Each area's order number and folded description; the areas counted
  // into their order numbers' groups, then each placed in its group in file
  // order. Comparing texts only within a group keeps the comparisons few.
  const auto texts = std::make_unique_for_overwrite<Folded[]>(count);
  const auto orders = std::make_unique_for_overwrite<std::uint16_t[]>(count);
  std::vector<std::uint32_t> sizes(kOrders, 0);
  std::vector<std::uint16_t> used;
  const std::span<const AreaRecord> areas(image.areas);
  for (std::size_t i = 0; i < count; ++i) {
    const AreaRecord& area = areas[i];
    orders[i] = static_cast<std::uint16_t>(kTypeRanks[area.type] * 256u + area.group);
    if (sizes[orders[i]]++ == 0) {
      used.push_back(orders[i]);
    }
    fold(area.description, texts[i]);
  }
  std::sort(used.begin(), used.end());
  // Where each group's next area goes, in the table of sizes.
  std::uint32_t start = 0;
  for (const std::uint16_t order : used) {
    const std::uint32_t size = sizes[order];
    sizes[order] = start;
    start += size;
  }
  const auto placed = std::make_unique_for_overwrite<std::uint32_t[]>(count);
  for (std::size_t i = 0; i < count; ++i) {
    placed[sizes[orders[i]]++] = static_cast<std::uint32_t>(i);
  }
  // Each group now ends where the next one starts.
  std::vector<Entry> entries;
  entries.reserve(count);
  start = 0;
  for (const std::uint16_t order : used) {
    const std::uint32_t end = sizes[order];
    const std::span<const std::uint32_t> group(placed.get() + start, end - start);
    if (group.size() == 1) {
      alist.push_back(group.front());
    } else {
      addGroup(texts.get(), group, entries, alist);
    }
    start = end;
  }
  return alist;
}

}  // namespace tolvane
