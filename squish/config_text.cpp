#include "squish/config_text.h"

#include <array>
#include <cstring>
#include <span>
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

// Copies `text` to `at` and returns the end.
char* put(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// "%s %s %s -%c -p%s": keyword, tag, path, the storage letter, the address,
// written at `at`; returns the end.
char* areaLine(char* at, const Padded& keyword, std::string_view tag, std::string_view path,
               const Padded& flags, std::string_view address) {
  std::memcpy(at, keyword.text.data(), keyword.text.size());
  at = put(at + keyword.size, tag);
  *at++ = ' ';
  at = put(at, path);
  std::memcpy(at, flags.text.data(), flags.text.size());
  at = put(at + flags.size, address);
  *at++ = '\r';
  *at++ = '\n';
  return at;
}

// The area lines, put together in room of a few KiB and added to the text
// a roomful at a time, which costs less than adding each line.
class AreaLines {
 public:
  explicit AreaLines(std::string& out) : out_(out) {}

  void add(const Padded& keyword, std::string_view tag, std::string_view path, const Padded& flags,
           std::string_view address) {
    // The line and the whole room of its keyword and flags.
    const std::size_t most =
        2 * sizeof(Padded::text) + tag.size() + 1 + path.size() + address.size() + kEnd.size();
    if (static_cast<std::size_t>(room_.end() - at_) < most) {
      flush();
    }
    at_ = areaLine(at_, keyword, tag, path, flags, address);
  }
  void flush() {
    out_.append(room_.data(), static_cast<std::size_t>(at_ - room_.data()));
    at_ = room_.data();
  }

 private:
  std::string& out_;
  std::array<char, 4000> room_;
  char* at_ = room_.data();
};

}  // namespace

std::string_view outboundParent(std::string_view outboundPath) {
  const std::size_t backslash = outboundPath.rfind('\\');
  return backslash == std::string_view::npos ? std::string_view()
                                             : outboundPath.substr(0, backslash + 1);
}

std::string squishText(const ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode) {
  // Each AKA's address text, made once (the area lines name the same few
  // entries many times), then that of an entry the table does not hold,
  // which reads as empty: such areas are refused before anything is
  // written.
  const std::size_t held = std::max<std::size_t>(image.akas.size(), 1);
  std::string addressTexts;
  addressTexts.reserve((held + 1) * AddressText::kCapacity);
  std::vector<std::size_t> ends;
  ends.reserve(held + 1);
  for (std::size_t i = 0; i <= held; ++i) {
    addressTexts.append(addrText.format(i < held ? image.aka(i) : Aka{}, mode));
    ends.push_back(addressTexts.size());
  }
  std::vector<std::string_view> addresses;
  addresses.reserve(held + 1);
  for (std::size_t i = 0; i <= held; ++i) {
    const std::size_t start = i == 0 ? 0 : ends[i - 1];
    addresses.push_back(std::string_view(addressTexts).substr(start, ends[i] - start));
  }

  std::string out;
  // Room for every line at once: the header's lines are short, and an area
  // line holds at most its tag and path fields, 24 bytes more and an
  // address text. Room that no line reaches is never touched.
  constexpr std::size_t kMostAreaLine = 52 + 56 + 24 + AddressText::kCapacity;
  const std::size_t room =
      1024 + image.originText.size() + image.noArcPath.size() + image.netmailPath.size() +
      image.outboundPath.size() * (1 + image.akas.size()) + alist.size() * kMostAreaLine;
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

  AreaLines lines(out);
  lines.add(kKeywords[kNetAreaType], kNetmailTag, image.netmailPath, kFlags[1], addresses[0]);
  const std::span<const AreaRecord> areas(image.areas);
  for (const std::size_t i : alist) {
    const AreaRecord& area = areas[i];
    if (area.exported() && area.type < AreaKeywords.size()) {
      lines.add(kKeywords[area.type], area.tag, area.path, kFlags[area.storage],
                addresses[std::min<std::size_t>(area.aka, held)]);
    }
  }
  lines.flush();
  return out;
}

}  // namespace tolvane
