#include "squish/ordering.h"

#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "base/stop.h"
#include "fastecho/area_keywords.h"
#include "fastecho/checks.h"

namespace tolvane {
namespace {

unsigned char folded(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 'a' && code <= 'z' ? static_cast<unsigned char>(code - 'a' + 'A') : code;
}

// Descriptions compared as unsigned codes with only a to z folded to upper
// case; a text that is the start of the other comes first.
int compareDescriptions(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int difference = folded(a[i]) - folded(b[i]);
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
  // Each area's keys once: its type's rank and group as one number, and its
  // description folded, all of them in one buffer.
  struct Key {
    unsigned order;
    std::size_t text;
    std::size_t size;
  };
  std::vector<Key> keys;
  keys.reserve(image.areas.size());
  std::string texts;
  for (const AreaRecord& area : image.areas) {
    keys.push_back({typeRank(area.type) << 8 | area.group, texts.size(), area.description.size()});
    for (const char c : area.description) {
      texts += static_cast<char>(folded(c));
    }
  }
  AreaList alist = listAreas(image);
  const std::string_view all = texts;
  std::stable_sort(alist.begin(), alist.end(), [&](std::size_t a, std::size_t b) {
    const Key& x = keys[a];
    const Key& y = keys[b];
    if (x.order != y.order) {
      return x.order < y.order;
    }
    return all.substr(x.text, x.size) < all.substr(y.text, y.size);
  });
  return alist;
}

}  // namespace tolvane
