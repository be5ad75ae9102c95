#include "squish/existing_squish.h"

#include <algorithm>

#include "base/decimal.h"

namespace tolvane {
namespace {

constexpr std::string_view kNodesName = "NODES.CFG";
// Squish reads its configuration 4096 bytes at a time, the LF counted.
constexpr std::size_t kChunkBytes = 4096;

bool separates(char c) {
  return c == ' ' || c == '\t' || c == '\b';
}

// The first three words of a statement, up to its NUL and then its ";".
struct Words {
  std::string_view word[3];
  std::size_t count = 0;
};

Words wordsOf(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  text = text.substr(0, text.find(';'));
  Words words;
  std::size_t at = 0;
  while (words.count < 3) {
    while (at < text.size() && separates(text[at])) {
      ++at;
    }
    const std::size_t start = at;
    while (at < text.size() && !separates(text[at])) {
      ++at;
    }
    if (at == start) {
      break;
    }
    words.word[words.count++] = text.substr(start, at - start);
  }
  return words;
}

// The first word of a statement, up to its NUL and then its ";": the rest
// is looked at only for a keyword that needs it.
std::string_view keywordOf(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && separates(text[at])) {
    ++at;
  }
  const std::size_t start = at;
  while (at < text.size() && !separates(text[at]) && text[at] != '\0' && text[at] != ';') {
    ++at;
  }
  return text.substr(start, at - start);
}

// Whether a statement's first word may be one of the keywords looked at:
// it begins, after blanks, with the first letter of Secure, BinkPoint,
// Include or OutBound in either case. Most lines of a hub's SQUISH.CFG are
// EchoArea lines, passed over by this one byte.
bool mayBeKeyword(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && separates(text[at])) {
    ++at;
  }
  if (at == text.size()) {
    return false;
  }
  const char first = upperLetter(text[at]);
  return first == 'S' || first == 'B' || first == 'I' || first == 'O';
}

void take(ExistingSquish& facts, std::string_view statement) {
  if (!mayBeKeyword(statement)) {
    return;
  }
  const std::string_view keyword = keywordOf(statement);
  if (keyword.empty()) {
    return;
  }
  if (sameLetters(keyword, "Secure")) {
    ++facts.secureLines;
    return;
  }
  if (sameLetters(keyword, "BinkPoint")) {
    facts.binkPoint = true;
    return;
  }
  if (!sameLetters(keyword, "Include") && !sameLetters(keyword, "OutBound")) {
    return;
  }
  const Words words = wordsOf(statement);
  if (sameLetters(keyword, "Include") && words.count >= 2 &&
      sameLetters(words.word[1], kNodesName)) {
    if (words.word[1] == kNodesName) {
      facts.include = ExistingSquish::Include::Exact;
    } else if (facts.include == ExistingSquish::Include::None) {
      facts.include = ExistingSquish::Include::OtherCase;
    }
  } else if (sameLetters(keyword, "OutBound") && words.count >= 2) {
    const std::string path(words.word[1]);
    if (!facts.mainOutbound) {
      facts.mainOutbound = path;
    } else {
      const std::uint16_t zone = words.count >= 3 ? atoi16(words.word[2]) : 0;
      facts.zoneOutbounds.push_back({zone, path});
    }
  }
}

}  // namespace

const ExistingSquish::ZoneOutbound* ExistingSquish::outboundFor(std::uint16_t zone) const {
  if (!takesZoneOutbound(zone)) {
    return nullptr;
  }
  // The last line for the zone, or for every zone, wins.
  const auto last =
      std::find_if(zoneOutbounds.rbegin(), zoneOutbounds.rend(), [zone](const auto& o) {
        return takesZoneOutbound(o.zone) && (o.zone == zone || o.zone == 0);
      });
  return last == zoneOutbounds.rend() ? nullptr : &*last;
}

ExistingSquish readExistingSquish(std::string_view bytes) {
  ExistingSquish facts;
  facts.ended = bytes.empty() || bytes.back() == '\n';
  bool lf = false;
  bool crlf = false;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    std::string_view line = bytes.substr(at, end - at);
    const bool ended = end != bytes.size();
    at = end + 1;
    if (ended && line.ends_with('\r')) {
      crlf = true;
      line.remove_suffix(1);
    } else if (ended) {
      lf = true;
    }
    // A line too long for one read goes on as a statement of its own.
    const std::size_t room = ended ? kChunkBytes - 1 : kChunkBytes;
    while (line.size() > room) {
      take(facts, line.substr(0, kChunkBytes));
      line.remove_prefix(std::min(kChunkBytes, line.size()));
    }
    take(facts, line);
  }
  facts.lineEnd = lf && !crlf ? LineEnd::Lf : LineEnd::CrLf;
  return facts;
}

bool IncludedSquish::writeTo(platform::TextSink& sink) {
  const std::string_view end = lineEndText(facts_.lineEnd);
  std::string added = facts_.ended ? "" : std::string(end);
  added += "Include ";
  added += kNodesName;
  added += end;
  // The old bytes a piece at a time, then the line.
  for (std::size_t at = 0; at < old_.size(); at += kPieceSize) {
    if (!sink.write(old_.substr(at, kPieceSize))) {
      return false;
    }
  }
  return sink.write(added);
}

}  // namespace tolvane
