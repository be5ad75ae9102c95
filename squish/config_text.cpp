#include "squish/config_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "base/decimal.h"
#include "fastecho/area_keywords.h"
#include "squish/text_pieces.h"
#include "squish/text_words.h"

namespace tolvane {
namespace {

// The longest text a line is made of is NoArcPath.
static_assert(SquishText::kPieceSize >= layout::header::noArcPath.size);

// The keyword of each Type with the space after it, padded so that it is
// copied as two whole words.
struct Keyword {
  std::array<char, 16> text{};
  std::size_t length = 0;
};

constexpr std::array<Keyword, AreaKeywords.size()> keywordsWithSpace() {
  std::array<Keyword, AreaKeywords.size()> out{};
  for (std::size_t type = 0; type < AreaKeywords.size(); ++type) {
    std::copy(AreaKeywords[type].begin(), AreaKeywords[type].end(), out[type].text.begin());
    out[type].text[AreaKeywords[type].size()] = ' ';
    out[type].length = AreaKeywords[type].size() + 1;
  }
  return out;
}

constexpr std::array<Keyword, AreaKeywords.size()> kKeywords = keywordsWithSpace();

// The address text of each AKA, formatted on its first use and then reused.
// Formatting shortens the domain in the image at its first "." before it
// prints, so every later call for the same entry gives the same text; the
// area lines name the same few entries hundreds of times. Each text is kept
// in a slot wide enough to be copied whole.
class AddressTexts {
 public:
  // Four five-digit numbers, three separators, "@" and a domain of 34.
  static constexpr std::size_t kSlot = 64;
  static_assert(kAddressTextSize + 1 + layout::aka::domain.size <= kSlot);

  struct Slot {
    std::array<char, kSlot> text{};
    std::size_t length = 0;
  };

  AddressTexts(ConfigImage& image, AddressText& addrText, AddressMode mode)
      : image_(image), addrText_(addrText), mode_(mode) {}

  const Slot& operator[](std::size_t i) {
    if (!made_[i]) {
      const std::string_view text = addrText_.format(image_.aka(i), mode_);
      std::copy(text.begin(), text.end(), slots_[i].text.begin());
      slots_[i].length = text.size();
      made_[i] = true;
    }
    return slots_[i];
  }

 private:
  ConfigImage& image_;
  AddressText& addrText_;
  AddressMode mode_;
  std::array<bool, layout::aka::kMaxCount> made_{};
  std::array<Slot, layout::aka::kMaxCount> slots_;
};

std::string_view textOf(const AddressTexts::Slot& slot) {
  return {slot.text.data(), slot.length};
}

// "%s %s %s -%c -p%s": keyword, tag, path, the storage letter, the address.
void areaLine(Pieces& out, std::string_view keyword, std::string_view tag, std::string_view path,
              char storageLetter, std::string_view address) {
  const char letter[] = {' ', '-', storageLetter, ' ', '-', 'p', '\0'};
  out.line(keyword, " ", tag, " ", path, letter, address);
}

// The same line for an area record: its fields are copied a word at a time
// into the buffer, each as far as its text goes, the next one over the rest.
constexpr std::size_t kAreaLineRoom =
    16 + layout::area::tag.size + 1 + layout::area::path.size + 8 + AddressTexts::kSlot;

// " -", the storage letter and " -p", padded to a word, for each Storage.
constexpr std::array<std::array<char, 8>, StorageLetters.size()> storageFlags() {
  std::array<std::array<char, 8>, StorageLetters.size()> out{};
  for (std::size_t i = 0; i < StorageLetters.size(); ++i) {
    out[i] = {' ', '-', StorageLetters[i], ' ', '-', 'p'};
  }
  return out;
}
constexpr std::array<std::array<char, 8>, StorageLetters.size()> kStorageFlags = storageFlags();
constexpr std::size_t kStorageFlagsLength = 6;

void areaLine(Pieces& out, const AreaRecord& area, const AddressTexts::Slot& address) {
  char* at = out.room(kAreaLineRoom);
  const Keyword& keyword = kKeywords[area.type()];
  std::memcpy(at, keyword.text.data(), keyword.text.size());
  at += keyword.length;
  at += words::copyText<layout::area::tag.size>(at, area.field(layout::area::tag).data());
  *at++ = ' ';
  at += words::copyText<layout::area::path.size>(at, area.field(layout::area::path).data());
  std::memcpy(at, kStorageFlags[area.storage()].data(), 8);
  at += kStorageFlagsLength;
  std::memcpy(at, address.text.data(), address.text.size());
  at += address.length;
  out.advance(out.lineEnd(at));
}

}  // namespace

std::string_view outboundParent(std::string_view outboundPath) {
  const std::size_t backslash = outboundPath.rfind('\\');
  return backslash == std::string_view::npos ? std::string_view()
                                             : outboundPath.substr(0, backslash + 1);
}

bool SquishText::writeTo(platform::TextSink& sink) {
  Pieces out(sink, LineEnd::CrLf);
  const ConstHeader config = std::as_const(image_).header();
  AddressTexts address(image_, addrText_, mode_);

  for (std::size_t i = 0; i < layout::aka::kMaxCount; ++i) {
    const AkaRecord aka = image_.aka(i);
    if (!aka.empty()) {
      out.line("Address ", textOf(address[i]));
    }
  }
  if ((config.flags() & layout::header::kBinkPointFlag) != 0) {
    out.line("BinkPoint");
  }
  out.line("Compress compress.cfg");
  out.line("NetFile ", config.netFilePath());
  if (!config.noArcPath().empty()) {
    out.line("NetFile NoArc ", config.noArcPath());
  }
  out.line("Origin ", config.originText());
  out.line("OutBound ", config.outboundPath());

  if (mode_ == AddressMode::FiveD) {
    const std::string_view parent = outboundParent(config.outboundPath());
    for (std::size_t i = 1; i < layout::aka::kMaxCount; ++i) {
      const AkaRecord aka = image_.aka(i);
      if (aka.empty() || aka.domain().empty()) {
        continue;
      }
      char zone[5];
      const std::string_view zoneText(
          zone, static_cast<std::size_t>(writeDecimal(zone, aka.zone()) - zone));
      out.line("Outbound ", parent, aka.domain(), " ", zoneText);
    }
  }

  areaLine(out, AreaKeywords[kNetAreaType], kNetmailTag, config.netmailPath(), StorageLetters[1],
           textOf(address[0]));

  for (std::size_t i = 0; i < alist_.size() && out.good(); ++i) {
    const AreaRecord area = image_.area(alist_[i]);
    if (area.exported()) {
      areaLine(out, area, address[area.akaIndex()]);
    }
  }
  return out.finish();
}

std::string buildSquishText(ConfigImage& image, const AreaList& alist, AddressText& addrText,
                            AddressMode mode) {
  std::string text;
  StringSink sink(text);
  SquishText(image, alist, addrText, mode).writeTo(sink);
  return text;
}

}  // namespace tolvane
