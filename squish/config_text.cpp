#include "squish/config_text.h"

#include <array>
#include <cstring>
#include <vector>

#include "base/decimal.h"
#include "fastecho/area_keywords.h"

namespace tolvane {
namespace {

constexpr std::string_view kEnd = "\r\n";

// A short fixed text in room of 16 bytes, copied whole where it is
// written, the cursor then kept past what it holds: the keyword of each
// Type with the blank after it, and the flags of each Storage.
struct Padded {
  std::array<char, 16> text{};
  std::size_t size = 0;
};

constexpr Padded padded(std::string_view first, std::string_view second = {},
                        std::string_view third = {}) {
  Padded out;
  for (const std::string_view piece : {first, second, third}) {
    for (const char c : piece) {
      out.text[out.size++] = c;
    }
  }
  return out;
}

constexpr std::array<Padded, 5> kKeywords = {
    padded(AreaKeywords[0], " "), padded(AreaKeywords[1], " "), padded(AreaKeywords[2], " "),
    padded(AreaKeywords[3], " "), padded(AreaKeywords[4], " ")};

constexpr std::array<Padded, StorageLetters.size()> kFlags = [] {
  std::array<Padded, StorageLetters.size()> out;
  for (std::size_t storage = 0; storage < out.size(); ++storage) {
    out[storage] = padded(" -", std::string_view(&StorageLetters[storage], 1), " -p");
  }
  return out;
}();

// "%s %s %s -%c -p%s": keyword, tag, path, the storage letter, the address,
// put together in a buffer first and added to the text at once: each field
// is at most its record's field, so the line fits.
void areaLine(std::string& out, const Padded& keyword, std::string_view tag, std::string_view path,
              const Padded& flags, std::string_view address) {
  std::array<char, 512> line;
  char* at = line.data();
  std::memcpy(at, keyword.text.data(), keyword.text.size());
  at += keyword.size;
  at = std::copy(tag.begin(), tag.end(), at);
  *at++ = ' ';
  at = std::copy(path.begin(), path.end(), at);
  std::memcpy(at, flags.text.data(), flags.text.size());
  at += flags.size;
  at = std::copy(address.begin(), address.end(), at);
  *at++ = '\r';
  *at++ = '\n';
  out.append(line.data(), static_cast<std::size_t>(at - line.data()));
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
  // Room for every line at once: the header's lines are short, and each
  // area line is its fields, the address and 24 bytes more at most.
  std::size_t room = 1024 + image.originText.size() + image.noArcPath.size() +
                     image.netmailPath.size() + image.outboundPath.size() * (1 + image.akas.size());
  for (const std::size_t i : alist) {
    const AreaRecord& area = image.areas[i];
    room += area.tag.size() + area.path.size() + 24 + 64;
  }
  out.reserve(room);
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

  areaLine(out, kKeywords[kNetAreaType], kNetmailTag, image.netmailPath, kFlags[1], addresses[0]);
  // An entry the table does not hold reads as empty; such areas are
  // refused before anything is written.
  const std::string notHeld(addrText.format(Aka{}, mode));
  for (const std::size_t i : alist) {
    const AreaRecord& area = image.areas[i];
    if (area.exported() && area.type < AreaKeywords.size()) {
      const std::string_view address = area.aka < addresses.size() ? addresses[area.aka] : notHeld;
      areaLine(out, kKeywords[area.type], area.tag, area.path, kFlags[area.storage], address);
    }
  }
  return out;
}

}  // namespace tolvane
