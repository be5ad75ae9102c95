#include "squish/ordering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/stop.h"
#include "fastecho/area_keywords.h"
#include "fastecho/checks.h"
#include "squish/text_words.h"

namespace tolvane {
namespace {

unsigned char keywordLetter(std::uint8_t type) {
  return static_cast<unsigned char>(AreaKeywords[type][0]);
}

unsigned char folded(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 'a' && code <= 'z' ? static_cast<unsigned char>(code - 'a' + 'A') : code;
}

// OrderText compared as unsigned codes with only a to z folded to upper case;
// a string that is a prefix of the other comes first.
int compareOrderText(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int difference = folded(a[i]) - folded(b[i]);
    if (difference != 0) {
      return difference;
    }
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// The sort orders by a consistent refinement of compareAreas: the keyword
// letter descending, then Type (which separates types 0 and 2, both "E"),
// then OrderKey, then OrderText with a to z folded, and areas equal in all
// of these keep their order in FASTECHO.CFG.
//
// The first three make a group number: each Type's rank in that order, by
// the OrderKey's five bits. One counting pass puts every area in its group,
// in file order; each group is then sorted by its folded OrderTexts.

constexpr std::size_t kOrderKeys = 32;
constexpr std::size_t kTypes = 256;

// Each Type's place: the types with a keyword by their letter descending and
// then by Type; a Type without one (the loader refuses those) after them all.
constexpr std::array<std::uint8_t, kTypes> typeRanks() {
  std::array<std::uint8_t, kTypes> ranks{};
  for (std::size_t type = 0; type < kTypes; ++type) {
    std::size_t rank = AreaKeywords.size();
    if (type < AreaKeywords.size()) {
      rank = 0;
      for (std::size_t other = 0; other < AreaKeywords.size(); ++other) {
        const unsigned char mine = AreaKeywords[type][0];
        const unsigned char theirs = AreaKeywords[other][0];
        if (theirs > mine || (theirs == mine && other < type)) {
          ++rank;
        }
      }
    }
    ranks[type] = static_cast<std::uint8_t>(rank);
  }
  return ranks;
}

constexpr std::array<std::uint8_t, kTypes> kTypeRanks = typeRanks();
static_assert(kTypeRanks[1] == 0 && kTypeRanks[0] == 1 && kTypeRanks[2] == 2 &&
                  kTypeRanks[4] == 3 && kTypeRanks[3] == 4,
              "NetArea, EchoArea (types 0, 2), DupeArea, BadArea");
constexpr std::size_t kGroups = (AreaKeywords.size() + 1) * kOrderKeys;
static_assert(kGroups <= 256, "a group number is one byte");

std::uint8_t groupOf(const AreaRecord& area) {
  return static_cast<std::uint8_t>(kTypeRanks[area.type()] * kOrderKeys + area.orderKey());
}

// The area table is one block, so it holds at most this many areas.
constexpr std::size_t kMaxAreas = kBlockLimit / layout::area::kSize;
constexpr std::size_t kTextSize = layout::area::orderText.size;
using FoldedText = words::FoldedText<kTextSize>;

// Whether text `a` comes before text `b`, looking from word `from` on: the
// words before it are the same in every text of the group.
bool before(const FoldedText& a, const FoldedText& b, std::size_t from) {
  for (std::size_t i = from; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return a[i] < b[i];
    }
  }
  return false;
}

// Sorts the areas of one group, in file order in `areas`, by their folded
// OrderTexts; areas with equal texts keep their order. A binary insertion
// sort: few comparisons, and the moves are of 16-bit positions. Texts of a
// group often agree for most of their length, so the words that all of them
// share are left out of every comparison. `texts` has room for every area of
// the group.
void sortGroup(const ConfigImage& image, std::span<std::uint16_t> areas, FoldedText* texts) {
  const std::size_t count = areas.size();
  std::array<std::uint16_t, kMaxAreas> order;
  // Which bits of each word differ between the first text and any other,
  // two words at a time.
  static_assert(std::tuple_size_v<FoldedText> % 2 == 0);
  constexpr std::size_t kPairs = std::tuple_size_v<FoldedText> / 2;
  std::array<words::Words16, kPairs> differ{};
  for (std::size_t i = 0; i < count; ++i) {
    words::foldText<kTextSize>(image.area(areas[i]).field(layout::area::orderText).data(),
                               texts[i]);
    order[i] = static_cast<std::uint16_t>(i);
    for (std::size_t p = 0; p < kPairs; ++p) {
      words::Words16 mine;
      words::Words16 first;
      std::memcpy(&mine, &texts[i][2 * p], sizeof mine);
      std::memcpy(&first, &texts[0][2 * p], sizeof first);
      differ[p] |= mine ^ first;
    }
  }
  std::size_t shared = 0;
  while (shared < texts[0].size() && differ[shared / 2][shared % 2] == 0) {
    ++shared;
  }
  for (std::size_t i = 1; i < count; ++i) {
    const FoldedText& text = texts[i];
    if (!before(text, texts[order[i - 1]], shared)) {
      continue;
    }
    // After every area whose text is less than or equal to this one.
    std::size_t low = 0;
    std::size_t high = i - 1;
    while (low < high) {
      const std::size_t middle = (low + high) / 2;
      if (before(text, texts[order[middle]], shared)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    std::memmove(&order[low + 1], &order[low], (i - low) * sizeof order[0]);
    order[low] = static_cast<std::uint16_t>(i);
  }
  std::array<std::uint16_t, kMaxAreas> fileOrder;
  std::copy(areas.begin(), areas.end(), fileOrder.begin());
  for (std::size_t i = 0; i < count; ++i) {
    areas[i] = fileOrder[order[i]];
  }
}

}  // namespace

int compareAreas(const AreaRecord& first, const AreaRecord& second) {
  if (first.type() != second.type()) {
    return keywordLetter(second.type()) - keywordLetter(first.type());
  }
  if (first.orderKey() != second.orderKey()) {
    return first.orderKey() - second.orderKey();
  }
  return compareOrderText(first.orderText(), second.orderText());
}

namespace {

// A list with room for every loaded area; a stop when it cannot be held.
AreaList heldList(std::size_t count) {
  AreaList alist = obtainTable<std::uint16_t>(static_cast<std::uint32_t>(count));
  require(static_cast<bool>(alist), checks::kListGranted);
  return alist;
}

}  // namespace

void listAreas(const ConfigImage& image, AreaList& alist) {
  const std::size_t count = image.areaCount();
  alist = heldList(count);
  for (std::size_t i = 0; i < count; ++i) {
    alist[i] = static_cast<std::uint16_t>(i);
  }
}

void orderAreas(const ConfigImage& image, AreaList& alist) {
  const std::size_t count = image.areaCount();
  alist = heldList(count);

  // Where each group starts in alist, then each area in its place.
  std::array<std::uint8_t, kMaxAreas> groups;
  std::array<std::uint16_t, kGroups + 1> starts{};
  for (std::size_t i = 0; i < count; ++i) {
    groups[i] = groupOf(image.area(i));
    ++starts[groups[i] + 1];
  }
  for (std::size_t g = 0; g < kGroups; ++g) {
    starts[g + 1] = static_cast<std::uint16_t>(starts[g + 1] + starts[g]);
  }
  std::array<std::uint16_t, kGroups> next;
  std::copy(starts.begin(), starts.end() - 1, next.begin());
  for (std::size_t i = 0; i < count; ++i) {
    alist[next[groups[i]]++] = static_cast<std::uint16_t>(i);
  }

  std::array<FoldedText, kMaxAreas> texts;
  for (std::size_t g = 0; g < kGroups; ++g) {
    if (starts[g + 1] - starts[g] > 1) {
      sortGroup(image, alist.span().subspan(starts[g], starts[g + 1] - starts[g]), texts.data());
    }
  }
}

}  // namespace tolvane
