#include "squish/config_text.h"

#include <vector>

#include "base/decimal.h"
#include "fastecho/area_keywords.h"

namespace tolvane {
namespace {

constexpr std::string_view kEnd = "\r\n";

// "%s %s %s -%c -p%s": keyword, tag, path, the storage letter, the address.
void areaLine(std::string& out, std::string_view keyword, std::string_view tag,
              std::string_view path, char storageLetter, std::string_view address) {
  out += keyword;
  out += ' ';
  out += tag;
  out += ' ';
  out += path;
  out += " -";
  out += storageLetter;
  out += " -p";
  out += address;
  out += kEnd;
}

}  // namespace

std::string_view outboundParent(std::string_view outboundPath) {
  const std::size_t backslash = outboundPath.rfind('\\');
  return backslash == std::string_view::npos ? std::string_view()
                                             : outboundPath.substr(0, backslash + 1);
}

std::string squishText(const ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode) {
  // Each AKA's address text, made once: the area lines name the same few
  // entries many times.
  std::vector<std::string> addresses;
  addresses.reserve(image.akas.size() + 1);
  for (std::size_t i = 0; i < std::max<std::size_t>(image.akas.size(), 1); ++i) {
    addresses.emplace_back(addrText.format(image.aka(i), mode));
  }

  std::string out;
  out.reserve(256 + 96 * alist.size());
  for (std::size_t i = 0; i < image.akas.size(); ++i) {
    if (!image.akas[i].empty()) {
      out.append("Address ").append(addresses[i]).append(kEnd);
    }
  }
  if (image.mailers.has(Mailer::BinkleyTerm)) {
    out.append("BinkPoint").append(kEnd);
  }
  out.append("Compress compress.cfg").append(kEnd);
  out.append("NetFile ").append(image.netFilePath).append(kEnd);
  if (!image.noArcPath.empty()) {
    out.append("NetFile NoArc ").append(image.noArcPath).append(kEnd);
  }
  out.append("Origin ").append(image.originText).append(kEnd);
  out.append("OutBound ").append(image.outboundPath).append(kEnd);

  if (mode == AddressMode::FiveD) {
    const std::string_view parent = outboundParent(image.outboundPath);
    for (std::size_t i = 1; i < image.akas.size(); ++i) {
      const Aka& aka = image.akas[i];
      const std::string_view domain = shortDomain(aka);
      if (aka.empty() || domain.empty()) {
        continue;
      }
      char zone[5];
      out.append("Outbound ").append(parent).append(domain).append(" ");
      out.append(zone, writeDecimal(zone, aka.address.zone)).append(kEnd);
    }
  }

  areaLine(out, AreaKeywords[kNetAreaType], kNetmailTag, image.netmailPath, StorageLetters[1],
           addresses[0]);
  // An entry the table does not hold reads as empty; such areas are
  // refused before anything is written.
  const std::string notHeld(addrText.format(Aka{}, mode));
  for (const std::size_t i : alist) {
    const AreaRecord& area = image.areas[i];
    if (area.exported() && area.type < AreaKeywords.size()) {
      const std::string_view address = area.aka < addresses.size() ? addresses[area.aka] : notHeld;
      areaLine(out, AreaKeywords[area.type], area.tag, area.path, StorageLetters[area.storage],
               address);
    }
  }
  return out;
}

}  // namespace tolvane
