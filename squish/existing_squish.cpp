#include "squish/existing_squish.h"

#include <algorithm>
#include <charconv>

namespace tolvane {
namespace {

constexpr std::string_view kNodesName = "NODES.CFG";

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto up = [](char c) {
             return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
           };
           return up(x) == up(y);
         });
}

// The first three words of a line, up to a ";".
struct Words {
  std::string_view word[3];
  std::size_t count = 0;
};

Words wordsOf(std::string_view line) {
  line = line.substr(0, std::min(line.find(';'), line.size()));
  Words words;
  std::size_t at = 0;
  while (words.count < 3) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) {
      break;
    }
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    words.word[words.count++] = line.substr(at, end - at);
    at = end;
  }
  return words;
}

}  // namespace

ExistingSquish readExistingSquish(std::string_view bytes) {
  ExistingSquish facts;
  const std::size_t firstEnd = bytes.find('\n');
  if (firstEnd != std::string_view::npos && (firstEnd == 0 || bytes[firstEnd - 1] != '\r')) {
    facts.lineEnd = LineEnd::Lf;
  }
  facts.ended = bytes.empty() || bytes.back() == '\n';
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const Words words = wordsOf(bytes.substr(at, end - at));
    at = end + 1;
    if (words.count == 0) {
      continue;
    }
    const std::string_view keyword = words.word[0];
    if (sameLetters(keyword, "Secure")) {
      ++facts.secureLines;
    } else if (sameLetters(keyword, "BinkPoint")) {
      facts.binkPoint = true;
    } else if (sameLetters(keyword, "Include") && words.count >= 2 &&
               sameLetters(words.word[1], kNodesName)) {
      if (words.word[1] == kNodesName) {
        facts.include = ExistingSquish::Include::Exact;
      } else if (facts.include == ExistingSquish::Include::None) {
        facts.include = ExistingSquish::Include::OtherCase;
      }
    } else if (sameLetters(keyword, "Outbound") && words.count == 3) {
      unsigned zone = 0;
      const std::string_view text = words.word[2];
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), zone);
      if (error != std::errc() || end != text.data() + text.size() || zone > 0xFFFF) {
        continue;
      }
      auto& lines = facts.zoneOutbounds;
      const auto same = std::find_if(lines.begin(), lines.end(),
                                     [zone](const auto& line) { return line.zone == zone; });
      // The last line for a zone wins, as in Squish.
      if (same != lines.end()) {
        same->path = std::string(words.word[1]);
      } else {
        lines.push_back({static_cast<std::uint16_t>(zone), std::string(words.word[1])});
      }
    }
  }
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
