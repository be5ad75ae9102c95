#include "squish/refusals.h"

#include <tuple>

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
  // An entry the table does not hold has no domain.
  std::vector<bool> written(image.akas.size(), false);
  for (std::size_t i = 0; i < image.akas.size(); ++i) {
    written[i] = i == 0 || !image.akas[i].empty();
  }
  for (const AreaRecord& area : image.areas) {
    if (area.exported() && area.aka < written.size()) {
      written[area.aka] = true;
    }
  }
  for (std::size_t k = 0; k < written.size(); ++k) {
    if (written[k] && breaksLine(shortDomain(image.akas[k]))) {
      refusals.push_back(
          {std::nullopt, "the AKA " + std::to_string(k) + "'s domain" + std::string(kBreaks)});
    }
  }
}

}  // namespace

bool breaksLine(std::string_view text) {
  constexpr auto npos = std::string_view::npos;
  return text.find('\n') != npos || text.find('\r') != npos || text.find('\x1A') != npos;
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
    for (const auto& [name, text, control] : {std::tuple{"tag", area.tag, area.controlInTag},
                                              {"path", area.path, area.controlInPath}}) {
      if (control && breaksLine(text)) {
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
