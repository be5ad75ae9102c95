#include "squish/config_text.h"

#include <array>
#include <string>
#include <string_view>

#include "fastecho/area_keywords.h"

namespace tolvane {
namespace {

// The letter after the dash on an area line, indexed by an area's Storage.
// Only "f" (*.MSG) and "$" (Squish) reach the file.
constexpr std::array<char, 8> StorageLetters = {'q', 'f', '$', 'j', '?', '?', '?', '0'};

constexpr std::string_view kNetmailTag = "FastEcho_Netmail_Directory";

// Squish reads DOS text: every line ends in CR LF, on every platform.
class Lines {
 public:
  explicit Lines(std::string& out) : out_(out) {}

  template <typename... Texts>
  void line(const Texts&... texts) {
    (out_.append(std::string_view(texts)), ...);
    out_.append("\r\n");
  }

 private:
  std::string& out_;
};

void areaLine(Lines& out, std::string_view keyword, std::string_view tag, std::string_view path,
              char storageLetter, std::string_view address) {
  const char letter[] = {' ', '-', storageLetter, ' ', '-', 'p', '\0'};
  out.line(keyword, " ", tag, " ", path, letter, address);
}

// The parent of the outbound directory: OutboundPath up to its last
// backslash, which is cut there. A path without a backslash has no parent to
// name, so the per-domain directories stand beside it under their own names.
// Gives the prefix of every per-domain Outbound directory: the parent and
// one backslash, or nothing.
std::string cutOutbound(Header& config) {
  const std::size_t backslash = config.outboundPath().rfind('\\');
  if (backslash == std::string_view::npos) {
    return {};
  }
  config.cutOutboundPath(backslash);
  std::string prefix(config.outboundPath());
  prefix += '\\';
  return prefix;
}

// The address text of each AKA, formatted on its first use and then reused.
// Formatting shortens the domain in the image at its first "." before it
// prints, so every later call for the same entry gives the same text; the
// area lines name the same few entries hundreds of times.
class AddressTexts {
 public:
  AddressTexts(ConfigImage& image, AddressText& addrText, AddressMode mode)
      : image_(image), addrText_(addrText), mode_(mode) {}

  std::string_view operator[](std::size_t i) {
    if (!made_[i]) {
      texts_[i] = addrText_.format(image_.aka(i), mode_);
      made_[i] = true;
    }
    return texts_[i];
  }

 private:
  ConfigImage& image_;
  AddressText& addrText_;
  AddressMode mode_;
  std::array<bool, layout::aka::kMaxCount> made_{};
  std::array<std::string, layout::aka::kMaxCount> texts_;
};

}  // namespace

std::string buildSquishText(ConfigImage& image, const AreaList& alist, AddressText& addrText,
                            AddressMode mode) {
  std::string text;
  // Room for every line at its longest (9676 bytes before the area lines, at
  // most 215 bytes an area line), so the text never moves while it grows.
  text.reserve(9676 + alist.size() * 215);
  Lines out(text);
  Header config = image.header();
  AddressTexts address(image, addrText, mode);

  for (std::size_t i = 0; i < layout::aka::kMaxCount; ++i) {
    const AkaRecord aka = image.aka(i);
    if (!aka.empty()) {
      out.line("Address ", address[i]);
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

  if (mode == AddressMode::FiveD) {
    const std::string prefix = cutOutbound(config);
    for (std::size_t i = 1; i < layout::aka::kMaxCount; ++i) {
      const AkaRecord aka = image.aka(i);
      if (aka.empty() || aka.domain().empty()) {
        continue;
      }
      const std::string zone = std::to_string(aka.zone());
      out.line("Outbound ", prefix, aka.domain(), " ", zone);
    }
  }

  areaLine(out, AreaKeywords[kNetAreaType], kNetmailTag, config.netmailPath(), StorageLetters[1],
           address[0]);

  for (std::size_t i = 0; i < alist.size(); ++i) {
    const AreaRecord area = image.area(alist[i]);
    if (area.exported()) {
      areaLine(out, AreaKeywords[area.type()], area.tag(), area.path(),
               StorageLetters[area.storage()], address[area.akaIndex()]);
    }
  }
  return text;
}

}  // namespace tolvane
