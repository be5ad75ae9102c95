#include "squish/refusals.h"

#include <set>

#include "base/stop.h"
#include "squish/address_text.h"

namespace tolvane {
namespace {

// "area 3 (TAG)": areas are counted from 1 in file order.
std::string areaName(const ConfigImage& image, std::size_t i) {
  return "area " + std::to_string(i + 1) + " (" + std::string(image.areas[i].tag) + ")";
}

constexpr std::string_view kBreaks = " holds CR, LF or Ctrl-Z";

// The texts of the header and the AKA table that SQUISH.CFG would hold, as
// far as it would write each: every AKA's domain cut at its first ".", in
// five-part mode, for the AKAs of the Address lines, the netmail line and
// the areas written.
void headerBreaks(const ConfigImage& image, std::vector<Refusal>& refusals) {
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"origin", image.originText},        {"netmail path", image.netmailPath},
      {"NetFile path", image.netFilePath}, {"outbound path", image.outboundPath},
      {"NoArc path", image.noArcPath},
  };
  for (const auto& [name, text] : fields) {
    if (breaksLine(text)) {
      refusals.push_back({std::nullopt, "the " + std::string(name) + std::string(kBreaks)});
    }
  }
  std::set<std::size_t> written = {0};
  for (std::size_t i = 0; i < image.akas.size(); ++i) {
    if (!image.akas[i].empty()) {
      written.insert(i);
    }
  }
  for (const AreaRecord& area : image.areas) {
    if (area.exported()) {
      written.insert(area.aka);
    }
  }
  for (const std::size_t k : written) {
    if (breaksLine(shortDomain(image.aka(k)))) {
      refusals.push_back(
          {std::nullopt, "the AKA " + std::to_string(k) + "'s domain" + std::string(kBreaks)});
    }
  }
}

}  // namespace

bool breaksLine(std::string_view text) {
  return text.find_first_of("\r\n\x1A") != std::string_view::npos;
}

std::vector<Refusal> findRefusals(const ConfigImage& image) {
  std::vector<Refusal> refusals;
  // A table whose length reaches past the extension data comes from a cut
  // or damaged file, however many of its records are there.
  if (image.cutAkaTable) {
    refusals.push_back({std::nullopt, "AKA table has " + std::to_string(image.cutAkaTable->held) +
                                          " of its " + std::to_string(image.cutAkaTable->length) +
                                          " bytes"});
  }
  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    const AreaRecord& area = image.areas[i];
    if (area.type > 4) {
      refusals.push_back(
          {i, areaName(image, i) + " has type " + std::to_string(area.type) + ", not 0 to 4"});
    } else if (area.exported() && area.aka >= image.akas.size()) {
      refusals.push_back({i, areaName(image, i) + " uses AKA " + std::to_string(area.aka) +
                                 ", but the AKA table holds " + std::to_string(image.akas.size())});
    }
  }
  headerBreaks(image, refusals);
  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    const AreaRecord& area = image.areas[i];
    if (!area.exported()) {
      continue;
    }
    for (const auto& [name, text] : {std::pair{"tag", area.tag}, {"path", area.path}}) {
      if (breaksLine(text)) {
        refusals.push_back(
            {i, "area " + std::to_string(i + 1) + ": its " + name + std::string(kBreaks)});
      }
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
