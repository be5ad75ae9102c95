#include "squish/ordering.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <string_view>

#include "base/stop.h"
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
unsigned typeRank(std::uint8_t type) {
  static constexpr unsigned kRanks[] = {1, 0, 2, 4, 3};
  return type < std::size(kRanks) ? kRanks[type] : std::size(kRanks);
}

// The longest description of either revision's records.
constexpr std::size_t kMostDescriptionBytes = 52;

// A description folded for the order, eight bytes a number.
using Folded = std::array<std::uint64_t, 7>;
static_assert(sizeof(Folded) >= kMostDescriptionBytes);

// The number of a type's rank and group: six ranks, 256 groups each.
constexpr std::size_t kOrders = 6 * 256;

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
  // Each area's description folded once, as numbers that compare one after
  // the other as its bytes do: eight bytes a number, the first the most
  // significant, then zeros (a text that is the start of another comes
  // first). All of a field is folded at once, its zeros too.
  std::vector<Folded> texts;
  texts.reserve(count);
  for (const AreaRecord& area : image.areas) {
    std::array<unsigned char, sizeof(Folded)> bytes{};
    const std::string_view text = area.description;
    std::copy_n(text.begin(), std::min(text.size(), bytes.size()), bytes.begin());
    for (unsigned char& b : bytes) {
      b = ordered(static_cast<char>(b));
    }
    Folded folded;
    for (std::size_t w = 0; w < folded.size(); ++w) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + 8 * w, sizeof word);
      folded[w] = std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
    }
    texts.push_back(folded);
  }
  // The areas in groups by their type's rank and group, each group in file
  // order: counted, then placed. Comparing texts only within a group keeps
  // the comparisons few.
  std::vector<unsigned> orders(count);
  std::vector<std::uint32_t> sizes(kOrders, 0);
  std::vector<unsigned> used;
  for (std::size_t i = 0; i < count; ++i) {
    orders[i] = typeRank(image.areas[i].type) * 256u + image.areas[i].group;
    if (sizes[orders[i]]++ == 0) {
      used.push_back(orders[i]);
    }
  }
  std::sort(used.begin(), used.end());
  std::vector<std::uint32_t> next(kOrders);
  std::uint32_t start = 0;
  for (const unsigned order : used) {
    next[order] = start;
    start += sizes[order];
  }
  AreaList alist = heldList(image);
  alist.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    alist[next[orders[i]]++] = i;
  }
  // Each group by its descriptions, each area placed after every earlier
  // one whose text is not greater, so that equal texts keep file order. The
  // texts of a group often agree for most of their length: the numbers
  // that all of them share are left out of every comparison.
  std::size_t at = 0;
  for (const unsigned order : used) {
    const auto group = alist.begin() + static_cast<std::ptrdiff_t>(at);
    const auto end = group + sizes[order];
    at += sizes[order];
    const Folded& first = texts[*group];
    std::size_t shared = first.size();
    for (auto area = group; area != end; ++area) {
      shared = static_cast<std::size_t>(
          std::mismatch(first.begin(), first.begin() + shared, texts[*area].begin()).first -
          first.begin());
    }
    const auto before = [&texts, shared](std::size_t a, std::size_t b) {
      return std::lexicographical_compare(texts[a].begin() + shared, texts[a].end(),
                                          texts[b].begin() + shared, texts[b].end());
    };
    for (auto area = group + 1; area < end; ++area) {
      const auto place = std::upper_bound(group, area, *area, before);
      std::rotate(place, area, area + 1);
    }
  }
  return alist;
}

}  // namespace tolvane
