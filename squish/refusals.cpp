#include "squish/refusals.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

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
// the areas written (those `written` marks).
void headerBreaks(const ConfigImage& image, const std::vector<char>& written,
                  std::vector<Refusal>& refusals) {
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
  for (std::size_t k = 0; k < written.size(); ++k) {
    const bool used = k == 0 || !image.akas[k].empty() || written[k] != 0;
    if (used && breaksLine(shortDomain(image.akas[k]))) {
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
  // One walk of the areas: their own refusals, the AKAs that the areas
  // written use, and the tags and paths that break their line, which come
  // after the header's.
  const std::size_t akas = image.akas.size();
  std::vector<char> written(akas, 0);
  std::vector<Refusal> breaks;
  const std::span<const AreaRecord> areas(image.areas);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const AreaRecord& area = areas[i];
    const bool exported = area.exported();
    if (area.type > 4) {
      refusals.push_back(
          {i, areaName(image, i) + " has type " + std::to_string(area.type) + ", not 0 to 4"});
    } else if (exported && area.aka >= akas) {
      refusals.push_back({i, areaName(image, i) + " uses AKA " + std::to_string(area.aka) +
                                 ", but the AKA table holds " + std::to_string(akas)});
    }
    if (!exported) {
      continue;
    }
    if (area.aka < akas) {
      written[area.aka] = 1;
    }
    if (area.controlInTag && breaksLine(area.tag)) {
      breaks.push_back({i, "area " + std::to_string(i + 1) + ": its tag" + std::string(kBreaks)});
    }
    if (area.controlInPath && breaksLine(area.path)) {
      breaks.push_back({i, "area " + std::to_string(i + 1) + ": its path" + std::string(kBreaks)});
    }
  }
  headerBreaks(image, written, refusals);
  std::move(breaks.begin(), breaks.end(), std::back_inserter(refusals));
  return refusals;
}

void refuseUnconvertible(const ConfigImage& image, std::string_view argv0) {
  const std::vector<Refusal> refusals = findRefusals(image);
  if (!refusals.empty()) {
    throw Stop::refusal(argv0, refusals.front().what);
  }
}

}  // namespace tolvane
