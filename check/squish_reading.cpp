/*
 * Turns the bytes of a Squish configuration and its included files into a Reading: lines are cut
 * into statements, statements into words, and areas, outbound directories, passwords and Includes
 * are collected from those. readConfiguration first walks the files and resolves the Includes,
 * then settles which Outbound line serves which zone, then walks again for the Compress and
 * Routing files. Statements are numbered in reading order, and the number ties a statement of a
 * later walk to what the first one recorded, so the walks must meet the same statements. The
 * remaining functions read addresses, area lines, file names and routing files.
 */
#include "check/squish_reading.h"

#include <algorithm>

#include "base/decimal.h"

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

// Runs of separators give no empty words, and a text of blanks gives no words. A word keeps its
// offset in the text, from which the rules measure blanks, and is a view that lasts as long as the
// text does.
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

Statement statementOf(const Line& line, Port port, std::string_view text, bool continued,
                      bool lastPiece) {
  Statement s;
  s.line = line.number;
  s.lineLength = line.readLength(port);
  s.continued = continued;
  s.lastPiece = lastPiece;
  s.text = text;
  s.written = text;
  // On the Unix port the text still holds the CR of a CR LF end, and written leaves it out.
  // collect tells from the difference in length that the port has kept a CR.
  if (lastPiece && line.crlf && text.ends_with('\r')) {
    s.written.remove_suffix(1);
  }
  // The semicolon is sought before the first NUL, so one behind it does not count: text of A, NUL,
  // B, semicolon keeps "A" and has no semicolon. When neither is there, npos makes substr take the
  // whole text.
  s.nul = text.find('\0');
  const std::string_view beforeNul = text.substr(0, s.nul);
  s.semicolon = beforeNul.find(';');
  s.kept = beforeNul.substr(0, s.semicolon);
  s.words = wordsOf(s.kept);
  return s;
}

// A line's statements: its text as the port reads it, in chunks of 4096
// bytes of which the LF takes one.
template <typename Each>
void lineStatements(const Line& line, Port port, Each&& each) {
  std::string_view text = port == Port::Dos ? line.written() : line.bytes;
  // With a line end, 4095 bytes fit beside the LF. A text of 4096 bytes and an LF therefore gives
  // a full piece and then an empty one marked as continued; the same text without an LF is a
  // single piece.
  const std::size_t room = line.lf ? kChunkBytes - 1 : kChunkBytes;
  bool continued = false;
  while (text.size() > room) {
    each(statementOf(line, port, text.substr(0, kChunkBytes), continued, false));
    text.remove_prefix(kChunkBytes);
    continued = true;
  }
  each(statementOf(line, port, text, continued, true));
}

bool zoneInUse(const OutboundReading& o) {
  return !o.main && zoneTakesOutbound(o.zone);
}

// Digits of `w` from `i`: where they end.
std::size_t digitsEnd(std::string_view w, std::size_t i) {
  while (i < w.size() && isDigit(w[i])) {
    ++i;
  }
  return i;
}

// Where tag and path stand in an area line as tolvane writes it:
// "<keyword> <tag> <path> -<f|$> -p<zone>:<net>/<node>.<point>[@<domain>]",
// with links perhaps added after it.
struct Middle {
  // Offsets into the written text, the second one past the middle. In "EchoArea TAG C:\A -$
  // -p2:201/329.0" they are 9 and 17 and enclose "TAG C:\A".
  std::size_t at;
  std::size_t end;
};

bool fullAddressAt(std::string_view w, std::size_t i) {
  // Zone, net and node each need a digit and then their own mark; the point needs a digit and must
  // be followed by the end, an '@' or a separator. "2:201/329.0" passes, "2:201/329" fails because
  // no dot follows the node.
  for (const char after : {':', '/', '.'}) {
    const std::size_t end = digitsEnd(w, i);
    if (end == i || end >= w.size() || w[end] != after) {
      return false;
    }
    i = end + 1;
  }
  const std::size_t end = digitsEnd(w, i);
  return end > i && (end == w.size() || w[end] == '@' || isSeparator(w[end]));
}

std::optional<Middle> writtenMiddle(const Statement& s) {
  const std::string_view w = s.written;
  const std::size_t keywordEnd = s.words[0].text.size();
  // Needs a statement with at least one word. A keyword that is indented, or followed by something
  // other than a blank, is not the form tolvane writes, and fitOf then judges the line by its
  // words.
  if (s.words[0].at != 0 || keywordEnd >= w.size() || w[keywordEnd] != ' ') {
    return std::nullopt;
  }
  // The last " -f -p" or " -$ -p" that an address in full follows.
  for (std::size_t k = w.size(); k > keywordEnd + 1;) {
    // Starting at k - 1 takes matches that begin before k, so a mark without a full address behind
    // it moves the search to the left and the loop comes to an end.
    const std::size_t f = w.rfind(" -f -p", k - 1);
    const std::size_t d = w.rfind(" -$ -p", k - 1);
    // The mark further right wins. npos is handled apart because it is the largest value and would
    // win in std::max.
    const std::size_t at = f == npos ? d : d == npos ? f : std::max(f, d);
    if (at == npos || at <= keywordEnd) {
      return std::nullopt;
    }
    if (fullAddressAt(w, at + 6)) {
      return Middle{keywordEnd + 1, at};
    }
    k = at;
  }
  return std::nullopt;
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
    // With zone 21 at index 1 and zone 0 at index 2, outboundFor(21) gives index 2, so the first
    // of them is marked as taken by it; a further zone 21 line at index 3 would take it instead.
    // The pointers lead into reading.outbounds, so this must wait until that list is complete.
    const OutboundReading* used =
        o.zone == 0 ? &reading.outbounds[*reading.lastZeroOutbound] : reading.outboundFor(o.zone);
    if (used != &o) {
      o.takenBy = used;
    }
  }
}

bool hasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The words of a statement that Squish takes as paths.
std::vector<std::string_view> pathsOf(const Statement& s) {
  std::vector<std::string_view> out;
  if (s.is("NetFile")) {
    for (std::size_t i = 1; i < s.words.size(); ++i) {
      if (!sameLetters(s.words[i].text, "NoArc")) {
        out.push_back(s.words[i].text);
      }
    }
  } else if ((s.is("OutBound") || s.is("LogFile")) && s.words.size() > 1) {
    out.push_back(s.word(1));
  } else if (s.isArea() && s.words.size() > 2) {
    out.push_back(s.word(2));
  }
  return out;
}

// What the whole reading keeps of one statement.
void collect(Reading& reading, const Statement& s) {
  ++reading.statements;
  if (s.words.empty()) {
    return;
  }
  ++reading.keywords[upperCased(s.word(0))];
  SourceFile& file = reading.files[s.file];
  // The kept text ends in the CR when no semicolon or NUL cuts it off first; a CR behind a comment
  // does not count. The increment has to stay the last test, or lines that fail the others would
  // be counted too.
  if (reading.port == Port::Unix && s.lastPiece && s.written.size() < s.text.size() &&
      s.kept.ends_with('\r') && file.crKeptLines++ == 0) {
    file.firstCrKept = s.line;
  }
  if (file.firstDosPath != s.line) {
    for (const std::string_view path : pathsOf(s)) {
      if (hasDrive(path) || path.find('\\') != npos) {
        if (file.dosPathLines++ == 0) {
          file.firstDosPath = s.line;
          file.dosPath = withoutCr(path);
        }
        break;
      }
    }
  }
  auto domainIn = [&](std::string_view word) {
    const AddressWord address = readAddress(word);
    if (!reading.firstDomain && address.link && address.at != npos) {
      reading.firstDomain = DomainSeen{s.at(), word, word.substr(0, address.at)};
    }
  };
  if (s.is("Address") && s.words.size() > 1) {
    // Set even when the rest of the word is no address, since readAddress stores the zone once it
    // has read digits and a colon.
    const std::optional<unsigned> zone = readAddress(s.word(1)).zone;
    if (!reading.firstAddress) {
      reading.firstAddress = s.at();
      reading.firstAddressOrder = s.order;
      reading.mainZone = zone;
      reading.mainNode = readNode(withoutCr(s.word(1)), Node{});
    }
    if (zone && std::find(reading.addressZones.begin(), reading.addressZones.end(), *zone) ==
                    reading.addressZones.end()) {
      reading.addressZones.push_back(*zone);
    }
    for (std::size_t i = 1; i < s.words.size(); ++i) {
      domainIn(s.word(i));
      // The CR is taken off first, since one behind the point would make full false. A full
      // address is also a link, so readNode gives a node and the dereference holds.
      if (readAddress(withoutCr(s.word(i))).full) {
        reading.ownNodes.push_back(*readNode(withoutCr(s.word(i)), Node{}));
      }
    }
  } else if (s.isArea()) {
    AreaReading area = readArea(s);
    for (const std::string_view link : area.links) {
      domainIn(link);
    }
    for (const std::string_view flag : area.flags) {
      if (const std::optional<std::string_view> primary = primaryAddress(flag)) {
        domainIn(*primary);
      }
    }
    reading.areas.push_back(std::move(area));
  } else if (s.is("OutBound")) {
    OutboundReading o;
    o.at = s.at();
    o.order = s.order;
    // Asked before this line joins the list, so the first OutBound is the main one even with a
    // zone behind its directory, and that zone is not read.
    o.main = reading.outbounds.empty();
    if (s.words.size() > 1) {
      o.dir = s.word(1);
    }
    if (!o.main && s.words.size() > 2) {
      o.zone = atoi16(s.word(2));
    }
    reading.outbounds.push_back(o);
  } else if (s.is("Password")) {
    PasswordReading p;
    p.at = s.at();
    p.order = s.order;
    p.address = s.word(1);
    // full judges the text before the '@' alone, so the test for '*' is there for the domain. An
    // entry without a node still joins the list, with its address as written.
    if (readAddress(withoutCr(p.address)).full && p.address.find('*') == npos) {
      p.node = readNode(withoutCr(p.address), Node{});
    }
    if (const std::optional<std::string_view> password = s.password()) {
      p.length = password->size();
    }
    reading.passwords.push_back(p);
  } else if (s.is("Secure")) {
    reading.secures.push_back(s.at());
  } else if (s.is("Routing") && s.words.size() > 1) {
    reading.routingAt = s.at();
  }
}

// Lines of one file: counts and line ends.
void measure(SourceFile& file) {
  // Lines that end in LF, LF and CR LF give firstLf 1, firstCrlf 3 and firstMixed 3: mixed means
  // other than the first line end of the file. A last line without an LF counts as a line but has
  // no say on the ends.
  std::size_t firstEnds = 0;  // 1 LF, 2 CR LF
  forEachLine(file.bytes, [&](const Line& line) {
    file.lines = line.number;
    if (!line.lf) {
      return;
    }
    if (line.crlf && file.crlfLines++ == 0) {
      file.firstCrlf = line.number;
    }
    if (!line.crlf && file.firstLf == 0) {
      file.firstLf = line.number;
    }
    const std::size_t ends = line.crlf ? 2 : 1;
    if (firstEnds == 0) {
      firstEnds = ends;
    } else if (ends != firstEnds && file.firstMixed == 0) {
      file.firstMixed = line.number;
    }
  });
  file.binary = file.bytes.substr(0, kChunkBytes).find('\0') != npos;
}

// Reads the files of a configuration: follows each Include once, with the
// limits, and remembers what became of it for the second walk.
class Walker {
 public:
  Walker(Reading& reading, const FileLookup* lookup) : reading_(reading), lookup_(lookup) {}

  void walk(std::size_t file, bool first, const std::function<void(const Statement&)>& each) {
    // The stack holds the files being read, from the checked file down to this one. resolve finds
    // loops by it, so the push and the pop must enclose the whole reading of the file.
    stack_.push_back(file);
    if (!reading_.files[file].binary) {
      const Port port = reading_.port;
      forEachLine(reading_.files[file].bytes, [&](const Line& line) {
        lineStatements(line, port, [&](Statement s) {
          s.file = file;
          // The number is given before an Include is followed, so the included statements come
          // after it. That keeps includes and outbounds sorted by order, as the binary searches in
          // includeOf and outboundOf need.
          s.order = order_++;
          if (first) {
            collect(reading_, s);
          }
          each(s);
          if (s.is("Include")) {
            // The first walk decides what becomes of the Include and records it; a later one finds
            // that record by its order and needs no lookup. The file index is passed on by value,
            // because the walk into that file may add Includes and move the entry pointed to.
            const IncludeReading* include = first ? &resolve(s) : reading_.includeOf(s);
            if (include != nullptr && include->kind == IncludeReading::Kind::Read) {
              walk(include->file, first, each);
            }
          }
        });
      });
    }
    stack_.pop_back();
  }

  // Loads a file Squish opens by `name`; nothing when it is not looked up.
  std::optional<std::size_t> load(std::string_view name, FoundFile& found, bool& lookedUp) {
    const NameParts parts = namePartsOf(name);
    lookedUp = parts.lookedUp && lookup_ != nullptr;
    if (!lookedUp) {
      return std::nullopt;
    }
    found = lookup_->find(parts.parts, reading_.port == Port::Dos, kMostFileBytes);
    if (found.kind != FoundFile::Kind::Found) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < reading_.files.size(); ++i) {
      // Files are told apart by key and not by name, so one that is reached twice has a single
      // entry. For a new entry the bytes are moved out of found, so callers take the text from the
      // reading.
      if (reading_.files[i].key == found.key) {
        return i;
      }
    }
    SourceFile file;
    file.name = found.name;
    file.key = found.key;
    file.bytes = std::move(found.bytes);
    measure(file);
    reading_.files.push_back(std::move(file));
    return reading_.files.size() - 1;
  }

  // Starts at 1 for the checked file, whose size readConfiguration puts into bytes, so the limits
  // cover it too. A file read a second time counts again.
  std::size_t visits = 1;
  std::size_t bytes = 0;

 private:
  const IncludeReading& resolve(const Statement& s) {
    IncludeReading r;
    r.at = s.at();
    r.order = s.order;
    r.name = s.word(1);
    if (s.words.size() < 2) {
      r.kind = IncludeReading::Kind::Missing;
      return add(std::move(r));
    }
    // The reason stays empty because the Include that hit the limit has given it; include-too-much
    // passes over entries without one.
    if (reading_.limitsReached) {
      r.kind = IncludeReading::Kind::TooMuch;
      return add(std::move(r));
    }
    FoundFile found;
    bool lookedUp = false;
    const std::optional<std::size_t> file = load(r.name, found, lookedUp);
    // The outcomes for which load gives no index come first, since the later branches dereference
    // it.
    if (!lookedUp) {
      r.kind = IncludeReading::Kind::NotLookedUp;
    } else if (found.kind == FoundFile::Kind::Missing) {
      r.kind = IncludeReading::Kind::Missing;
    } else if (found.kind == FoundFile::Kind::Unreadable) {
      r.kind = IncludeReading::Kind::Unreadable;
      r.why = found.why;
    } else if (found.kind == FoundFile::Kind::TooLarge) {
      r.kind = IncludeReading::Kind::TooMuch;
      r.why = "2 MiB a file";
    } else if (std::find(stack_.begin(), stack_.end(), *file) != stack_.end()) {
      r.kind = IncludeReading::Kind::Loop;
      r.file = *file;
    } else if (visits + 1 > kMostFiles ||
               bytes + reading_.files[*file].bytes.size() > kMostBytesInAll) {
      r.kind = IncludeReading::Kind::TooMuch;
      r.why = "64 files and 8 MiB in all";
      reading_.limitsReached = true;
      return add(std::move(r));
    } else {
      r.file = *file;
      ++visits;
      bytes += reading_.files[*file].bytes.size();
    }
    return add(std::move(r));
  }

  const IncludeReading& add(IncludeReading r) {
    reading_.includes.push_back(std::move(r));
    return reading_.includes.back();
  }

  Reading& reading_;
  const FileLookup* lookup_;
  std::vector<std::size_t> stack_;
  std::size_t order_ = 0;
};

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
  // CR is no separator. On Unix the CR of a CR LF end clings to the last word, or is a word of its
  // own after a blank, which is why words go through withoutCr before they are tested.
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

std::string upperCased(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), asciiUpper);
  return out;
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

std::optional<std::string_view> Statement::password() const {
  if (is("Password") && words.size() > 2) {
    return words[2].text;
  }
  return std::nullopt;
}

std::string shown(const Statement& s, std::string_view piece) {
  const std::optional<std::string_view> password = s.password();
  // Finds the password by position and not by content, so the piece must be a view into the
  // statement's text; a copy comes back as it is. For the whole of "Password 2:201/330 ABC" the
  // offsets are 19 and 22, and the result is "Password 2:201/330 (password)".
  if (!password || piece.data() < s.text.data() ||
      piece.data() + piece.size() > s.text.data() + s.text.size()) {
    return std::string(piece);
  }
  const std::size_t from = static_cast<std::size_t>(password->data() - piece.data());
  const std::size_t to = from + password->size();
  if (password->data() < piece.data() || from >= piece.size()) {
    return password->data() < piece.data() && password->data() + password->size() > piece.data()
               ? "(password)"
               : std::string(piece);
  }
  return std::string(piece.substr(0, from)) + "(password)" +
         (to < piece.size() ? std::string(piece.substr(to)) : std::string());
}

void forEachLine(std::string_view bytes, const std::function<void(const Line&)>& each) {
  std::size_t at = 0;
  std::size_t number = 0;
  // Empty input gives no line, and an LF at the end opens no further one: "a", LF, "b" gives two
  // lines, the second with lf false, while "a", LF gives one.
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    Line line;
    line.number = ++number;
    line.lf = lf != npos;
    line.bytes = bytes.substr(at, line.lf ? lf - at : npos);
    line.crlf = line.lf && line.bytes.ends_with('\r');
    each(line);
    at = line.lf ? lf + 1 : bytes.size();
  }
}

std::vector<Statement> statementsOf(std::string_view bytes, Port port) {
  std::vector<Statement> out;
  forEachLine(bytes, [&](const Line& line) {
    // File and order are not set here, so these statements cannot be used with outboundOf or
    // includeOf; forEachStatement gives numbered ones.
    lineStatements(line, port, [&](Statement s) { out.push_back(std::move(s)); });
  });
  return out;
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
    a.zone = atoi16(first);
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
  // The word must end here, and it may lack a node only as a bare point: ".1" is a link, "2:.1" is
  // not. A word that fails keeps its zone but has link and full false.
  if (i != numbers.size() || (!node && (zone || net || !point))) {
    return a;
  }
  a.full = zone && net && node;
  a.link = true;
  return a;
}

std::string nodeText(const Node& n) {
  return std::to_string(n.zone) + ":" + std::to_string(n.net) + "/" + std::to_string(n.node) + "." +
         std::to_string(n.point);
}

std::optional<Node> readNode(std::string_view word, const Node& before) {
  const std::string_view numbers = word.substr(0, word.find('@'));
  // Past this test the text is digits with the marks in their places, so the parsing below needs
  // no checks of its own.
  if (!readAddress(numbers).link) {
    return std::nullopt;
  }
  auto number = [](std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
      // Wraps at 16 bits, so 65537 gives 1. Masking at each digit keeps a long run of digits from
      // overflowing.
      value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFu;
    }
    return value;
  };
  // What the word leaves out comes from the address before it: after 2:201/329.4, "330" gives
  // 2:201/330.0 and ".5" gives 2:201/329.5. Naming a node sets the point back to 0, so the earlier
  // point is not carried over.
  Node n = before;
  std::string_view rest = numbers;
  const std::size_t colon = rest.find(':');
  const std::size_t slash = rest.find('/');
  if (colon != npos) {
    n.zone = number(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  if (slash != npos) {
    const std::size_t s = rest.find('/');
    n.net = number(rest.substr(0, s));
    rest.remove_prefix(s + 1);
  }
  const std::size_t dot = rest.find('.');
  if (dot != 0) {
    n.node = number(rest.substr(0, dot));
    n.point = 0;
  }
  if (dot != npos) {
    n.point = number(rest.substr(dot + 1));
  }
  return n;
}

std::string_view withoutCr(std::string_view word) {
  return word.ends_with('\r') ? word.substr(0, word.size() - 1) : word;
}

bool isLinkWord(std::string_view word) {
  return !word.empty() && (isDigit(word[0]) || word[0] == '.');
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

bool AreaReading::is(std::string_view kind) const {
  return sameLetters(keyword, kind);
}

AreaReading readArea(const Statement& statement) {
  AreaReading area;
  area.at = statement.at();
  area.order = statement.order;
  area.keyword = statement.word(0);
  if (statement.words.size() > 1) {
    area.tag = statement.words[1].text;
  }
  if (statement.words.size() > 2) {
    area.path = statement.words[2].text;
  }
  // The two words behind the keyword were taken as tag and path even if they start with a dash;
  // fitOf looks for that. From here on the dash is tested first, then the start of a link.
  for (std::size_t i = 3; i < statement.words.size(); ++i) {
    const std::string_view w = statement.words[i].text;
    (w.starts_with('-') ? area.flags : isLinkWord(w) ? area.links : area.ignored).push_back(w);
  }
  return area;
}

std::string_view storedPath(std::string_view path) {
  // "C:\A\" becomes "C:\A", while "\" and "C:\" keep their backslash, since a root is nothing
  // without it.
  if (path.ends_with('\\') && path.size() > 1 && !path.ends_with(":\\")) {
    path.remove_suffix(1);
  }
  return path;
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
    // A semicolon or NUL in the middle is a cut when it leaves fewer than two words: "A;B C:\A"
    // leaves "A". "A C:\A;B" still leaves a tag and a path and goes on to the tests below.
    const bool cutInside = cut < middle->end;
    if (cutInside && words.size() < 2) {
      result.fit = Fit::Cut;
    } else if (words.size() < 2 ||
               std::any_of(words.begin() + 2, words.end(),
                           [](std::string_view w) { return !w.starts_with('-'); })) {
      // More flags before the end, as in a passthrough area's "-0 -$ -p...",
      // are what Squish reads them as.
      result.fit = Fit::Shifted;
      // In "MY TAG C:\A" Squish takes MY as the tag and TAG as the path, so "C:\A" is the stray.
      // The minimum keeps the start within the list when there are fewer than two words.
      result.strays.assign(words.begin() + std::min<std::size_t>(2, words.size()), words.end());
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
  if (area.tag->starts_with('-') || area.path->starts_with('-')) {
    result.fit = Fit::Shifted;
  }
  return result;
}

NameParts namePartsOf(std::string_view name) {
  NameParts out;
  if (name.empty() || hasDrive(name) || name[0] == '\\' || name[0] == '/') {
    return out;
  }
  out.lookedUp = true;
  std::size_t at = 0;
  // "sq\Nodes.Cfg" gives "sq" and "Nodes.Cfg"; doubled or trailing slashes give no empty parts.
  // The minimum turns npos into the end of the name, so the last part is taken too.
  while (at <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
    if (end > at) {
      out.parts.push_back(name.substr(at, end - at));
    }
    at = end + 1;
  }
  return out;
}

std::size_t Reading::count(std::string_view keyword) const {
  const auto it = keywords.find(upperCased(keyword));
  return it == keywords.end() ? 0 : it->second;
}

bool Reading::wholeRead() const {
  // True when there are no Includes. A loop counts as read, because the file it names is already
  // being read.
  return std::all_of(includes.begin(), includes.end(), [](const IncludeReading& i) {
    return i.kind == IncludeReading::Kind::Read || i.kind == IncludeReading::Kind::Loop;
  });
}

const OutboundReading* Reading::outboundFor(unsigned zone) const {
  const auto own = lastOutbound.find(zone);
  // The later of the zone's own last line and the last zone 0 line wins. With neither the result
  // is null: the main directory is not offered in its place.
  std::optional<std::size_t> used = lastZeroOutbound;
  if (own != lastOutbound.end() && (!used || own->second > *used)) {
    used = own->second;
  }
  return used ? &outbounds[*used] : nullptr;
}

const OutboundReading* Reading::outboundOf(const Statement& statement) const {
  // Both follow Squish's order.
  const auto it =
      std::lower_bound(outbounds.begin(), outbounds.end(), statement.order,
                       [](const OutboundReading& o, std::size_t order) { return o.order < order; });
  // The search gives the first entry that is not before the statement, so the orders must be
  // compared to see whether the entry is this statement's.
  return it != outbounds.end() && it->order == statement.order ? &*it : nullptr;
}

const IncludeReading* Reading::includeOf(const Statement& statement) const {
  const auto it =
      std::lower_bound(includes.begin(), includes.end(), statement.order,
                       [](const IncludeReading& i, std::size_t order) { return i.order < order; });
  return it != includes.end() && it->order == statement.order ? &*it : nullptr;
}

Reading readConfiguration(std::string bytes, std::string name, std::string key, Port port,
                          const FileLookup* files) {
  Reading reading;
  reading.port = port;
  SourceFile root;
  root.name = std::move(name);
  root.key = std::move(key);
  root.bytes = std::move(bytes);
  measure(root);
  reading.files.push_back(std::move(root));
  Walker walker(reading, files);
  walker.bytes = reading.files[0].bytes.size();
  walker.walk(0, true, [](const Statement&) {});
  resolveOutbounds(reading);
  // The Compress files, each read once, and the routing file Squish would
  // take: the last Routing statement's.
  std::map<std::string, CompressReading> compressed;
  forEachStatement(reading, [&](const Statement& s) {
    if (s.is("Compress") && s.words.size() > 1) {
      CompressReading c;
      c.order = s.order;
      c.name = s.word(1);
      FoundFile found;
      const NameParts parts = namePartsOf(c.name);
      if (parts.lookedUp && files != nullptr) {
        // Goes to the lookup and not through load, so Compress files do not join reading.files or
        // count toward its limits. The archiver names are copied, since the bytes go away with
        // found.
        found = files->find(parts.parts, port == Port::Dos, kMostFileBytes);
        c.found = found.kind == FoundFile::Kind::Found;
        for (const Statement& a : statementsOf(found.bytes, port)) {
          if (a.is("Archiver") && a.words.size() > 1) {
            c.archivers.push_back(upperCased(withoutCr(a.word(1))));
          }
        }
      }
      reading.compresses.push_back(std::move(c));
    }
  });
  if (reading.routingAt && files != nullptr) {
    std::string_view routingName;
    forEachStatement(reading, [&](const Statement& s) {
      if (s.is("Routing") && s.words.size() > 1) {
        routingName = s.word(1);
      }
    });
    FoundFile found;
    bool lookedUp = false;
    if (walker.visits < kMostFiles) {
      const std::optional<std::size_t> file = walker.load(routingName, found, lookedUp);
      // load puts a new file at the end of the list, so the test for the last place passes over a
      // file that stands further up because an Include brought it in earlier.
      if (file && !reading.files[*file].routing && *file + 1 == reading.files.size()) {
        reading.files[*file].routing = true;
        reading.routingFile = file;
      }
    }
  }
  return reading;
}

bool RouteLine::is(std::string_view verb) const {
  return !words.empty() && sameLetters(words[0], verb);
}

std::span<const std::string_view> routeVerbs() {
  static constexpr std::string_view verbs[] = {"Send",   "Route",  "HostRoute", "Leave", "Unleave",
                                               "Change", "Poll",   "Attach",    "Get",   "Update",
                                               "Dos",    "Define", "Sched"};
  return verbs;
}

void forEachRouteLine(std::string_view bytes, std::size_t file,
                      const std::function<void(const RouteLine&)>& each) {
  std::vector<std::pair<std::string, std::string>> defines;
  forEachLine(bytes, [&](const Line& line) {
    std::string_view rest = line.bytes;
    bool continued = false;
    do {
      RouteLine r;
      r.file = file;
      r.line = line.number;
      r.length = line.bytes.size();
      r.continued = continued;
      std::string text(rest.substr(0, kRouteLineBytes));
      rest.remove_prefix(std::min(rest.size(), kRouteLineBytes));
      continued = true;
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
        text.pop_back();
      }
      // After "Define NET 2:201" the line "Send Crash NET/330" becomes "Send Crash 2:201/330":
      // tokens are replaced inside words as well. The search goes on behind the replacement, or a
      // token that its own replacement contains would be replaced without end.
      for (const auto& [token, replacement] : defines) {
        for (std::size_t at = text.find(token); at != npos && !token.empty();
             at = text.find(token, at + replacement.size())) {
          text.replace(at, token.size(), replacement);
        }
      }
      text = text.substr(0, text.find_first_of(";%"));
      r.text = std::move(text);
      std::size_t i = 0;
      // The words are views into r.text, so the text must be in its place before it is split, and
      // the words last no longer than r does.
      const std::string_view t = r.text;
      while (i < t.size()) {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) {
          ++i;
        }
        const std::size_t start = i;
        while (i < t.size() && t[i] != ' ' && t[i] != '\t') {
          ++i;
        }
        if (i > start) {
          r.words.push_back(t.substr(start, i - start));
        }
      }
      if (r.is("Define") && r.words.size() > 1) {
        // The replacement is the rest of the line from the first character behind the token that
        // is no blank, so it may hold several words. When nothing follows it is empty, and the
        // token vanishes from the lines below.
        const std::size_t after =
            static_cast<std::size_t>(r.words[1].data() - t.data()) + r.words[1].size();
        const std::size_t from = t.find_first_not_of(" \t", after);
        defines.emplace_back(std::string(r.words[1]),
                             from == npos ? std::string() : std::string(t.substr(from)));
      }
      each(r);
    } while (!rest.empty());
  });
}

Reading readSquishConfig(std::string_view bytes, Port port) {
  // Without a lookup an Include with a name is recorded as not looked up. wholeRead is then false,
  // and the rules on missing statements keep silent.
  return readConfiguration(std::string(bytes), "SQUISH.CFG", "SQUISH.CFG", port, nullptr);
}

void forEachStatement(const Reading& reading, const std::function<void(const Statement&)>& each) {
  if (reading.files.empty()) {
    return;
  }
  // Walker takes a Reading it may change, hence the cast. With first false the walk neither
  // collects nor resolves, and those are the steps that write to the reading.
  Walker walker(const_cast<Reading&>(reading), nullptr);
  walker.walk(0, false, each);
}

}  // namespace tolvane::check
