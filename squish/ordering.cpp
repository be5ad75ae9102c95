#include "squish/ordering.h"

#include <algorithm>
#include <string_view>

#include "fastecho/area_keywords.h"
#include "frame/stop.h"

namespace tolvane {
namespace {

constexpr Check kListGranted{93, "0L  != (alist = calloc(config.AreaCnt,sizeof(Area*)))"};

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

// A consistent refinement of compareAreas: the keyword letter descending,
// then Type (which separates types 0 and 2), then OrderKey, then OrderText.
bool sortsBefore(const AreaRecord& a, const AreaRecord& b) {
  if (a.type() != b.type()) {
    const unsigned char letterA = keywordLetter(a.type());
    const unsigned char letterB = keywordLetter(b.type());
    return letterA != letterB ? letterA > letterB : a.type() < b.type();
  }
  if (a.orderKey() != b.orderKey()) {
    return a.orderKey() < b.orderKey();
  }
  return compareOrderText(a.orderText(), b.orderText()) < 0;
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

void orderAreas(const ConfigImage& image, AreaList& alist) {
  const std::size_t count = image.areaCount();
  alist = obtainTable<std::uint16_t>(static_cast<std::uint32_t>(count));
  require(static_cast<bool>(alist), kListGranted);
  for (std::size_t i = 0; i < count; ++i) {
    alist[i] = static_cast<std::uint16_t>(i);
  }
  // Stable, so areas that compare equal keep their order in FASTECHO.CFG.
  std::stable_sort(alist.data(), alist.data() + count, [&image](std::uint16_t a, std::uint16_t b) {
    return sortsBefore(image.area(a), image.area(b));
  });
}

}  // namespace tolvane
