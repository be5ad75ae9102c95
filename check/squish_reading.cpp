#include "check/squish_reading.h"

#include <algorithm>

namespace tolvane::check {
namespace {

constexpr std::string_view kKeywords[] = {
    "Address",
    "AddMode",
    "AddToSeen",
    "App",
    "Application",
    "ArcmailAttach",
    "AreasBBS",
    "BadArea",
    "BatchUnarc",
    "BinkPoint",
    "Buffers",
    "BusyFlags",
    "CheckZones",
    "Compress",
    "DefaultPacker",
    "DupeArea",
    "DupeCheck",
    "DupeLongHeader",
    "Duplicates",
    "EchoArea",
    "Feature",
    "ForwardFrom",
    "ForwardTo",
    "GateRoute",
    "Include",
    "KillBlank",
    "KillDupes",
    "KillInTransit",
    "KillInTransitFile",
    "LinkMsgid",
    "LocalArea",
    "LogFile",
    "LogLevel",
    "MaxArchive",
    "MaxAttach",
    "MaxMsgs",
    "MaxPkt",
    "NetArea",
    "NetFile",
    "NoSoundex",
    "NoStomp",
    "Nuke",
    "OldArcmailExts",
    "Origin",
    "OutBound",
    "Pack",
    "Password",
    "PointNet",
    "QuietArc",
    "Remap",
    "Routing",
    "SaveControlInfo",
    "Secure",
    "Statistics",
    "StripAttributes",
    "Swap",
    "TinySeenbys",
    "TossBadMsgs",
    "Track",
    "ZoneGate",
};

constexpr std::array<std::string_view, 5> kAreaKeywords = {"EchoArea", "NetArea", "BadArea",
                                                           "DupeArea", "LocalArea"};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::vector<Word> wordsOf(std::string_view text) {
  std::vector<Word> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) {
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && !isSeparator(text[i])) {
      ++i;
    }
    if (i > start) {
      words.push_back({text.substr(start, i - start), start});
    }
  }
  return words;
}

Statement statementOf(const Line& line, std::string_view text, bool continued, bool lastPiece) {
  Statement s;
  s.line = line.number;
  s.continued = continued;
  s.lastPiece = lastPiece;
  s.text = text;
  s.written = text;
  if (lastPiece && line.crlf && text.ends_with('\r')) {
    s.written.remove_suffix(1);
  }
  s.nul = text.find('\0');
  const std::string_view beforeNul = text.substr(0, s.nul);
  s.semicolon = beforeNul.find(';');
  s.kept = beforeNul.substr(0, s.semicolon);
  s.words = wordsOf(s.kept);
  return s;
}

// A line's statements: its text as the port reads it, in chunks of 4096
// bytes of which the LF takes one.
void addStatements(const Line& line, Port port, std::vector<Statement>& out) {
  std::string_view text = port == Port::Dos ? line.written() : line.bytes;
  const std::size_t room = line.lf ? kChunkBytes - 1 : kChunkBytes;
  bool continued = false;
  while (text.size() > room) {
    out.push_back(statementOf(line, text.substr(0, kChunkBytes), continued, false));
    text.remove_prefix(kChunkBytes);
    continued = true;
  }
  out.push_back(statementOf(line, text, continued, true));
}

std::vector<Line> linesOf(std::string_view bytes) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    Line line;
    line.number = lines.size() + 1;
    line.lf = lf != npos;
    line.bytes = bytes.substr(at, line.lf ? lf - at : npos);
    line.crlf = line.lf && line.bytes.ends_with('\r');
    lines.push_back(line);
    at = line.lf ? lf + 1 : bytes.size();
  }
  return lines;
}

bool zoneInUse(const OutboundReading& o) {
  return !o.main && zoneTakesOutbound(o.zone);
}

// Where tag and path stand in an area line as tolvane writes it:
// "<keyword> <tag> <path> -<f|$> -p<zone>:<net>/<node>.<point>[@<domain>]".
// The domain holds no ".", so the last "." of the line is the point's.
struct Middle {
  std::size_t at;
  std::size_t end;
};

std::optional<Middle> writtenMiddle(const Statement& s) {
  const std::string_view w = s.written;
  const std::size_t keywordEnd = s.words[0].text.size();
  if (s.words[0].at != 0 || keywordEnd >= w.size() || w[keywordEnd] != ' ') {
    return std::nullopt;
  }
  const std::size_t dot = w.rfind('.');
  if (dot == npos) {
    return std::nullopt;
  }
  std::size_t j = dot + 1;
  while (j < w.size() && isDigit(w[j])) {
    ++j;
  }
  if (j == dot + 1 || (j < w.size() && w[j] != '@')) {
    return std::nullopt;
  }
  std::size_t k = dot;
  for (const char before : {'/', ':', '\0'}) {
    const std::size_t end = k;
    while (k > 0 && isDigit(w[k - 1])) {
      --k;
    }
    if (k == end) {
      return std::nullopt;
    }
    if (before != '\0') {
      if (k == 0 || w[k - 1] != before) {
        return std::nullopt;
      }
      --k;
    }
  }
  if (k < 6 || (w.substr(k - 6, 6) != " -f -p" && w.substr(k - 6, 6) != " -$ -p")) {
    return std::nullopt;
  }
  const Middle middle{keywordEnd + 1, k - 6};
  if (middle.end <= middle.at) {
    return std::nullopt;
  }
  return middle;
}

// Which later Outbound line Squish uses for each zone: the last one whose
// zone is that zone or 0.
void resolveOutbounds(Reading& reading) {
  for (std::size_t i = 0; i < reading.outbounds.size(); ++i) {
    const OutboundReading& o = reading.outbounds[i];
    if (zoneInUse(o) && o.zone == 0) {
      reading.lastZeroOutbound = i;
    } else if (zoneInUse(o)) {
      reading.lastOutbound[o.zone] = i;
    }
  }
  for (OutboundReading& o : reading.outbounds) {
    if (!zoneInUse(o)) {
      continue;
    }
    const OutboundReading* used =
        o.zone == 0 ? &reading.outbounds[*reading.lastZeroOutbound] : reading.outboundFor(o.zone);
    if (used != &o) {
      o.takenBy = used;
    }
  }
}

}  // namespace

std::span<const std::string_view> squishKeywords() {
  return kKeywords;
}

bool isSquishKeyword(std::string_view word) {
  const auto known = squishKeywords();
  return std::any_of(known.begin(), known.end(),
                     [word](std::string_view k) { return sameLetters(k, word); });
}

bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\b';
}

char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiUpper(x) == asciiUpper(y);
         });
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> out;
  for (const Word& w : wordsOf(text)) {
    out.push_back(w.text);
  }
  return out;
}

std::size_t Line::readLength(Port port) const {
  return port == Port::Dos ? written().size() : bytes.size();
}

bool Statement::is(std::string_view keyword) const {
  return !words.empty() && sameLetters(words[0].text, keyword);
}

bool Statement::isArea() const {
  return std::any_of(kAreaKeywords.begin(), kAreaKeywords.end(),
                     [this](std::string_view k) { return is(k); });
}

AddressWord readAddress(std::string_view word) {
  AddressWord a;
  a.at = word.find('@');
  const std::string_view numbers = word.substr(0, a.at);
  // zone ":" net "/" node "." point, each part but the node optional
  std::size_t i = 0;
  auto digits = [&] {
    const std::size_t start = i;
    while (i < numbers.size() && isDigit(numbers[i])) {
      ++i;
    }
    return numbers.substr(start, i - start);
  };
  std::string_view first = digits();
  bool zone = false;
  bool net = false;
  if (i < numbers.size() && numbers[i] == ':' && !first.empty()) {
    a.zone = zoneNumber(first);
    zone = true;
    ++i;
    first = digits();
  }
  if (i < numbers.size() && numbers[i] == '/' && !first.empty()) {
    net = true;
    ++i;
    first = digits();
  }
  const bool node = !first.empty();
  bool point = false;
  if (i < numbers.size() && numbers[i] == '.') {
    ++i;
    point = !digits().empty();
    if (!point) {
      return a;
    }
  }
  if (i != numbers.size() || (!node && (zone || net || !point))) {
    return a;
  }
  a.full = zone && net && node;
  a.link = true;
  return a;
}

unsigned zoneNumber(std::string_view word) {
  std::size_t i = 0;
  while (i < word.size() && (word[i] == '\v' || word[i] == '\f' || word[i] == '\r')) {
    ++i;
  }
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
    negative = word[i] == '-';
    ++i;
  }
  unsigned value = 0;
  for (; i < word.size() && isDigit(word[i]); ++i) {
    value = (value * 10 + static_cast<unsigned>(word[i] - '0')) & 0xFFFFu;
  }
  return negative ? (0x10000u - value) & 0xFFFFu : value;
}

AreaReading readArea(const Statement& statement) {
  AreaReading area;
  area.statement = &statement;
  if (statement.words.size() > 1) {
    area.tag = statement.words[1].text;
  }
  if (statement.words.size() > 2) {
    area.path = statement.words[2].text;
  }
  for (std::size_t i = 3; i < statement.words.size(); ++i) {
    const std::string_view w = statement.words[i].text;
    (w.starts_with('-') ? area.flags : area.links).push_back(w);
  }
  return area;
}

std::string_view withoutCr(std::string_view word) {
  return word.ends_with('\r') ? word.substr(0, word.size() - 1) : word;
}

bool isLink(std::string_view word) {
  return readAddress(withoutCr(word)).link;
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (const std::string_view w : words) {
    out += out.empty() ? "" : " ";
    out += w;
  }
  return out;
}

std::optional<std::string_view> primaryAddress(std::string_view flag) {
  if (flag.size() > 2 && flag[0] == '-' && (flag[1] == 'p' || flag[1] == 'P')) {
    return flag.substr(2);
  }
  return std::nullopt;
}

bool zoneTakesOutbound(unsigned zone) {
  return zone < 4096 || zone == 65535;
}

AreaFit fitOf(const Statement& s) {
  using Words = std::vector<std::string_view>;
  AreaFit result;
  const AreaReading area = readArea(s);
  if (const std::optional<Middle> middle = writtenMiddle(s)) {
    // tolvane's own line: its tag and path are the written middle, exactly
    // two words parted by one space.
    const std::size_t cut = s.kept.size();
    const std::size_t end = std::min(cut, middle->end);
    const std::string_view kept =
        s.text.substr(middle->at, end > middle->at ? end - middle->at : 0);
    const Words words = splitWords(kept);
    const bool cutInside = cut < middle->end;
    const Words tail = cutInside ? Words{} : splitWords(s.kept.substr(middle->end));
    result.strays = area.links;
    if (cutInside && words.size() < 2) {
      result.fit = Fit::Cut;
    } else if (words.size() != 2 || (!cutInside && tail.size() != 2)) {
      result.fit = Fit::Shifted;
    } else if (kept.find(' ') != npos && kept != joined(words)) {
      result.fit = Fit::BlankEdge;
    }
    return result;
  }
  // Any other area line: what Squish reads must look like an area line.
  if (!area.path) {
    result.fit = s.semicolon != npos || s.nul != npos ? Fit::Cut : Fit::Shifted;
    return result;
  }
  for (const std::string_view link : area.links) {
    if (!isLink(link)) {
      result.strays.push_back(link);
    }
  }
  if (area.tag->starts_with('-') || area.path->starts_with('-') || !result.strays.empty()) {
    result.fit = Fit::Shifted;
  }
  return result;
}

const OutboundReading* Reading::outboundFor(unsigned zone) const {
  const auto own = lastOutbound.find(zone);
  std::optional<std::size_t> used = lastZeroOutbound;
  if (own != lastOutbound.end() && (!used || own->second > *used)) {
    used = own->second;
  }
  return used ? &outbounds[*used] : nullptr;
}

const OutboundReading* Reading::outboundOf(const Statement& statement) const {
  // Both tables follow the file's order.
  const auto it = std::lower_bound(
      outbounds.begin(), outbounds.end(), &statement,
      [](const OutboundReading& o, const Statement* s) { return o.statement < s; });
  return it != outbounds.end() && it->statement == &statement ? &*it : nullptr;
}

Reading readSquishConfig(std::string_view bytes, Port port) {
  Reading reading;
  reading.port = port;
  reading.lines = linesOf(bytes);
  for (const Line& line : reading.lines) {
    addStatements(line, port, reading.statements);
  }
  for (const Statement& s : reading.statements) {
    if (s.is("Address") && s.words.size() > 1) {
      const std::optional<unsigned> zone = readAddress(s.word(1)).zone;
      if (reading.firstAddress == nullptr) {
        reading.firstAddress = &s;
        reading.mainZone = zone;
      }
      if (zone && std::find(reading.addressZones.begin(), reading.addressZones.end(), *zone) ==
                      reading.addressZones.end()) {
        reading.addressZones.push_back(*zone);
      }
    } else if (s.isArea()) {
      reading.areas.push_back(readArea(s));
    } else if (s.is("OutBound")) {
      OutboundReading o;
      o.statement = &s;
      o.main = reading.outbounds.empty();
      if (s.words.size() > 1) {
        o.dir = s.word(1);
      }
      if (!o.main && s.words.size() > 2) {
        o.zone = zoneNumber(s.word(2));
      }
      reading.outbounds.push_back(o);
    }
  }
  resolveOutbounds(reading);
  return reading;
}

}  // namespace tolvane::check
