#include "squish/refusals.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>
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

// Area i's refusals: its Type without a keyword, or the AKA the table does
// not hold that it is exported on; and, after the header's, its tag or
// path that holds a CR, LF or Ctrl-Z. Made apart from the walk of the
// areas, which calls it for the few areas that may be refused.
[[gnu::noinline]] void areaRefusals(const ConfigImage& image, std::size_t i,
                                    std::vector<Refusal>& refusals, std::vector<Refusal>& breaks) {
  const AreaRecord& area = image.areas[i];
  if (area.type > 4) {
    refusals.push_back(
        {i, areaName(image, i) + " has type " + std::to_string(area.type) + ", not 0 to 4"});
  } else if (area.exported() && area.aka >= image.akas.size()) {
    refusals.push_back({i, areaName(image, i) + " uses AKA " + std::to_string(area.aka) +
                               ", but the AKA table holds " + std::to_string(image.akas.size())});
  }
  if (!area.exported()) {
    return;
  }
  for (const auto& [what, text, control] :
       {std::tuple{"tag", area.tag, area.controlInTag}, {"path", area.path, area.controlInPath}}) {
    if (control && breaksLine(text)) {
      breaks.push_back(
          {i, "area " + std::to_string(i + 1) + ": its " + what + std::string(kBreaks)});
    }
  }
}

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
  // One walk of the areas: the AKAs that the areas written use, and the
  // areas that may be refused (most are not), each looked at closer.
  const std::size_t akas = image.akas.size();
  std::vector<char> written(akas, 0);
  std::vector<Refusal> breaks;
  const std::span<const AreaRecord> areas(image.areas);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const AreaRecord& area = areas[i];
    const bool exported = area.exported();
    if (exported && area.aka < akas) {
      written[area.aka] = 1;
    }
    if (area.type > 4 ||
        (exported && (area.aka >= akas || area.controlInTag || area.controlInPath))) {
      areaRefusals(image, i, refusals, breaks);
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
