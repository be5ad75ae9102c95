/*
 * Throws a refusal for the first problem it meets, testing the AKA table before the areas and the
 * areas in file order, so a run reports one problem at most.
 */
#include "fastecho/refusals.h"

#include <string>

#include "frame/stop.h"

namespace tolvane {
namespace {

// "area 3 (TAG)": areas are counted from 1 in file order.
std::string areaName(const ConfigImage& image, std::size_t i) {
  std::string name = "area ";
  name += std::to_string(i + 1);
  name += " (";
  name += image.area(i).tag();
  name += ')';
  return name;
}

}  // namespace

void refuseUnconvertible(const ConfigImage& image, std::string_view argv0) {
  if (image.akasBytes < layout::aka::kTableSize) {
    throw Stop::refusal(argv0,
                        "AKA table has " + std::to_string(image.akasBytes) + " of its 462 bytes");
  }
  for (std::size_t i = 0; i < image.areaCount(); ++i) {
    const AreaRecord area = image.area(i);
    if (area.type() > layout::area::kLastType) {
      throw Stop::refusal(
          argv0, areaName(image, i) + " has type " + std::to_string(area.type()) + ", not 0 to 4");
    }
    // The limit is a constant, not the number of records held; that suffices because a table under
    // 462 bytes, 11 records of 42, was refused above.
    if (area.exported() && area.akaIndex() > layout::area::kLastAkaIndex) {
      throw Stop::refusal(argv0, areaName(image, i) + " uses AKA " +
                                     std::to_string(area.akaIndex()) + ", not 0 to 10");
    }
  }
}

}  // namespace tolvane
