#include "squish/ordering.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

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

// An area's place in the order as bytes that compare with memcmp: the
// keyword letter descending, then Type (which separates types 0 and 2), then
// OrderKey, then OrderText with a to z folded. OrderText holds no NUL, so the
// zero bytes after it put a prefix before any longer text. This is a
// consistent refinement of compareAreas, made once per area so that the sort
// compares fixed keys instead of reading and folding both texts each time.
constexpr std::size_t kTextAt = 3;
using SortKey = std::array<unsigned char, kTextAt + layout::area::orderText.size>;

SortKey sortKey(const AreaRecord& area) {
  SortKey key{};
  key[0] = static_cast<unsigned char>(0xFF - keywordLetter(area.type()));
  key[1] = area.type();
  key[2] = area.orderKey();
  const std::string_view text = area.orderText();
  for (std::size_t i = 0; i < text.size(); ++i) {
    key[kTextAt + i] = folded(text[i]);
  }
  return key;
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
  std::vector<SortKey> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    alist[i] = static_cast<std::uint16_t>(i);
    keys[i] = sortKey(image.area(i));
  }
  // Stable, so areas that compare equal keep their order in FASTECHO.CFG.
  std::stable_sort(alist.data(), alist.data() + count, [&keys](std::uint16_t a, std::uint16_t b) {
    return std::memcmp(keys[a].data(), keys[b].data(), keys[a].size()) < 0;
  });
}

}  // namespace tolvane
