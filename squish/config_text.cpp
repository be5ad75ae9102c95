#include "squish/config_text.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <span>
#include <vector>

#include "base/decimal.h"
#include "fastecho/area_keywords.h"
#include "squish/text_pieces.h"

namespace tolvane {
namespace {

constexpr std::string_view kEnd = "\r\n";

// A short fixed text in room of 16 bytes, copied whole where it is
// written, the cursor then kept past what it holds: the keyword of each
// Type with the blank after it.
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

// The flags before an area line's address: " -f -p" or " -$ -p".
constexpr std::size_t kFlagsSize = 6;

// What follows an area line's path: its Storage's flags, the address and
// the line end, made once for each AKA and copied whole from room of 112
// bytes, which holds the longest.
struct PathEnd {
  std::array<char, 112> text{};
  std::size_t size = 0;
};
static_assert(kFlagsSize + AddressText::kCapacity - 1 + kEnd.size() <= sizeof(PathEnd::text));

void makePathEnd(PathEnd& end, char letter, std::string_view address) {
  char* at = end.text.data();
  at = putText(at, " -");
  *at++ = letter;
  at = putText(at, " -p");
  at = putText(at, address);
  at = putText(at, kEnd);
  end.size = static_cast<std::size_t>(at - end.text.data());
}

// Copies a text of the model to `at` and returns the end. The model's
// texts point into their fields, so an empty one holds a pointer too and
// needs no test before memcpy.
char* putField(char* at, std::string_view text) {
  std::memcpy(at, text.data(), text.size());
  return at + text.size();
}

// "%s %s %s -%c -p%s": keyword, tag, path, the storage letter, the address,
// written at `at`; returns the end. The tag and the path are the model's.
char* areaLine(char* at, const Padded& keyword, std::string_view tag, std::string_view path,
               const PathEnd& end) {
  std::memcpy(at, keyword.text.data(), keyword.text.size());
  at = putField(at + keyword.size, tag);
  *at++ = ' ';
  at = putField(at, path);
  std::memcpy(at, end.text.data(), end.text.size());
  return at + end.size;
}

// The lines of the text, put together in room of a few KiB and added to
// the text a roomful at a time, which costs less than adding each piece;
// flush adds what the room holds.
class Lines {
 public:
  explicit Lines(std::string& out) : out_(out) {}
  Lines(const Lines&) = delete;
  Lines& operator=(const Lines&) = delete;

  // A line of `pieces` and the line end.
  void line(std::initializer_list<std::string_view> pieces) {
    std::size_t size = kEnd.size();
    for (const std::string_view piece : pieces) {
      size += piece.size();
    }
    if (static_cast<std::size_t>(room_.end() - at_) < size) {
      flush();
    }
    if (size > room_.size()) {
      for (const std::string_view piece : pieces) {
        out_.append(piece);
      }
      out_.append(kEnd);
      return;
    }
    for (const std::string_view piece : pieces) {
      at_ = putText(at_, piece);
    }
    at_ = putText(at_, kEnd);
  }

  // An area line: its keyword and its path's end copied whole from their
  // rooms, its tag and path as they are.
  void areaLine(const Padded& keyword, std::string_view tag, std::string_view path,
                const PathEnd& end) {
    const std::size_t most =
        sizeof(Padded::text) + tag.size() + 1 + path.size() + sizeof(PathEnd::text);
    if (static_cast<std::size_t>(room_.end() - at_) < most) {
      flush();
    }
    if (most > room_.size()) {
      line({std::string_view(keyword.text.data(), keyword.size), tag, " ", path,
            std::string_view(end.text.data(), end.size - kEnd.size())});
      return;
    }
    at_ = tolvane::areaLine(at_, keyword, tag, path, end);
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
  // What follows the path on the lines of each AKA, made once (the area
  // lines name the same few entries many times), for each Storage written:
  // *.MSG (1) at 2 * i and Squish (2) at 2 * i + 1; last, those of an entry
  // the table does not hold, which reads as empty (such areas are refused
  // before anything is written). Each holds its AKA's address text after
  // the flags, for the Address lines too.
  const std::size_t held = std::max<std::size_t>(image.akas.size(), 1);
  std::vector<PathEnd> pathEnds;
  pathEnds.reserve(2 * (held + 1));
  for (std::size_t i = 0; i <= held; ++i) {
    const std::string_view address = addrText.format(i < held ? image.aka(i) : Aka{}, mode);
    makePathEnd(pathEnds.emplace_back(), StorageLetters[1], address);
    makePathEnd(pathEnds.emplace_back(), StorageLetters[2], address);
  }
  const auto addressOf = [&pathEnds](std::size_t i) {
    const PathEnd& end = pathEnds[2 * i];
    return std::string_view(end.text.data() + kFlagsSize, end.size - kFlagsSize - kEnd.size());
  };

  std::string out;
  // Room for every line at once: the header's lines are short, and an area
  // line holds at most its tag and path fields, 24 bytes more and an
  // address text. Room that no line reaches is never touched.
  constexpr std::size_t kMostAreaLine = 52 + 56 + 24 + AddressText::kCapacity;
  const std::size_t room =
      1024 + image.originText.size() + image.noArcPath.size() + image.netmailPath.size() +
      image.outboundPath.size() * (1 + image.akas.size()) + alist.size() * kMostAreaLine;
  out.reserve(room);
  {
    Lines lines(out);
    for (std::size_t i = 0; i < image.akas.size(); ++i) {
      if (!image.akas[i].empty()) {
        lines.line({"Address ", addressOf(i)});
      }
    }
    if (image.mailers.has(Mailer::BinkleyTerm)) {
      lines.line({"BinkPoint"});
    }
    lines.line({"Compress compress.cfg"});
    lines.line({"NetFile ", image.netFilePath});
    if (!image.noArcPath.empty()) {
      lines.line({"NetFile NoArc ", image.noArcPath});
    }
    lines.line({"Origin ", image.originText});
    lines.line({"OutBound ", image.outboundPath});

    if (mode == AddressMode::FiveD) {
      const std::string_view parent = outboundParent(image.outboundPath);
      for (std::size_t i = 1; i < image.akas.size(); ++i) {
        const Aka& aka = image.akas[i];
        const std::string_view domain = shortDomain(aka);
        if (aka.empty() || domain.empty()) {
          continue;
        }
        char zone[5];
        lines.line({"Outbound ", parent, domain, " ",
                    std::string_view(zone, writeDecimal(zone, aka.address.zone))});
      }
    }

    lines.areaLine(kKeywords[kNetAreaType], kNetmailTag, image.netmailPath, pathEnds[0]);
    const std::span<const AreaRecord> areas(image.areas);
    const std::span<const PathEnd> ends(pathEnds);
    for (const std::size_t i : alist) {
      const AreaRecord& area = areas[i];
      if (area.exported() && area.type < AreaKeywords.size()) {
        lines.areaLine(kKeywords[area.type], area.tag, area.path,
                       ends[2 * std::min<std::size_t>(area.aka, held) + area.storage - 1u]);
      }
    }
    lines.flush();
  }
  return out;
}

}  // namespace tolvane
