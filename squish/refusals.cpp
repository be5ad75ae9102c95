#include "squish/refusals.h"

#include "base/stop.h"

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

std::vector<Refusal> findRefusals(const ConfigImage& image) {
  std::vector<Refusal> refusals;
  // A table whose length reaches past the extension data comes from a cut
  // or damaged file, however many of its records are there.
  if (image.akasBytes < image.akasLength) {
    refusals.push_back({std::nullopt, "AKA table has " + std::to_string(image.akasBytes) +
                                          " of its " + std::to_string(image.akasLength) +
                                          " bytes"});
  }
  for (std::size_t i = 0; i < image.areaCount(); ++i) {
    const AreaRecord area = image.area(i);
    if (area.type() > layout::area::kLastType) {
      refusals.push_back(
          {i, areaName(image, i) + " has type " + std::to_string(area.type()) + ", not 0 to 4"});
    } else if (area.exported() && area.akaIndex() >= image.akaCount()) {
      refusals.push_back({i, areaName(image, i) + " uses AKA " + std::to_string(area.akaIndex()) +
                                 ", but the AKA table holds " + std::to_string(image.akaCount())});
    }
  }
  return refusals;
}

void refuseUnconvertible(const ConfigImage& image, std::string_view argv0) {
  const std::vector<Refusal> refusals = findRefusals(image);
  if (!refusals.empty()) {
    throw Stop::refusal(argv0, refusals.front().what);
  }
}

}  // namespace tolvane
