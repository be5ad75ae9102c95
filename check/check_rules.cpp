#include "check/check_rules.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace tolvane::check {
namespace {

using Words = std::vector<std::string_view>;

std::string number(std::size_t n) {
  return std::to_string(n);
}

// "a", "b" and "c"
std::string quotedList(const Words& words) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      out += i + 1 == words.size() ? " and " : ", ";
    }
    out += quoted(words[i]);
  }
  return out;
}

Words wordsFrom(const Statement& s, std::size_t first) {
  Words out;
  for (std::size_t i = first; i < s.words.size(); ++i) {
    out.push_back(s.words[i].text);
  }
  return out;
}

std::string_view withoutCr(std::string_view word) {
  return word.ends_with('\r') ? word.substr(0, word.size() - 1) : word;
}

// A link on an area line: an address in full or in the short forms that
// follow the one before it (330, .7). The Unix port's CR on the last word
// does not make it another word.
bool isLink(std::string_view word) {
  return readAddress(withoutCr(word)).link;
}

// NetFile's directories: its words but the keyword and the NoArc flag.
Words netFileDirs(const Statement& s) {
  Words dirs;
  for (std::size_t i = 1; i < s.words.size(); ++i) {
    if (!sameLetters(s.words[i].text, "NoArc")) {
      dirs.push_back(s.words[i].text);
    }
  }
  return dirs;
}

// The words Squish takes as paths: NetFile's directories, the Compress file,
// the outbound directories, an area's path.
Words pathWords(const Statement& s) {
  if (s.is("NetFile")) {
    return netFileDirs(s);
  }
  if ((s.is("Compress") || s.is("OutBound")) && s.words.size() > 1) {
    return {s.word(1)};
  }
  if (s.isArea() && s.words.size() > 2) {
    return {s.word(2)};
  }
  return {};
}

// The Unix port strips a DOS drive and a trailing backslash from a path, so
// these leave it nothing.
bool emptyOnUnix(std::string_view path) {
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return path == "\\" || (drive && (path.size() == 2 || (path.size() == 3 && path[2] == '\\')));
}

std::string lastName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A file name as a POSIX shell takes it, quoted when it has to be.
std::string shellWord(std::string_view name) {
  const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-' || c == '+';
  });
  if (plain && !name.starts_with('-')) {
    return std::string(name);
  }
  std::string out = name.starts_with('-') ? "./'" : "'";
  for (const char c : name) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

std::string cutName(const Statement& s) {
  return s.semicolon != npos ? "\";\"" : "a NUL byte";
}

// ---- area lines -------------------------------------------------------------

enum class Fit {
  AsWritten,
  Shifted,    // the tag and path Squish takes are not the ones written
  Cut,        // the ";" or a NUL leaves no path
  BlankEdge,  // the right words, but without a blank at the edge of one
};

struct AreaFit {
  Fit fit = Fit::AsWritten;
  Words strays;  // words after the path that Squish takes as links
};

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
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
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

std::string joined(const Words& words) {
  std::string out;
  for (const std::string_view w : words) {
    out += out.empty() ? "" : " ";
    out += w;
  }
  return out;
}

AreaFit fitOf(const Statement& s) {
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

// "tag "X" and path "Y"", and the links Squish makes of stray words.
std::string areaAsRead(const Statement& s, const Words& strays) {
  const AreaReading area = readArea(s);
  std::string out = area.tag ? "tag " + quoted(*area.tag) : std::string("no tag");
  out += area.path ? " and path " + quoted(*area.path) : std::string(" and no path");
  if (!strays.empty()) {
    out += ", and takes " + quotedList(strays) + (strays.size() == 1 ? " as a link" : " as links");
  }
  return out;
}

void sayFit(const Statement& s, const Say& say, Fit fit) {
  if (!s.isArea()) {
    return;
  }
  const AreaFit found = fitOf(s);
  if (found.fit != fit) {
    return;
  }
  if (fit == Fit::Cut) {
    say(s.line, {cutName(s), areaAsRead(s, {})});
  } else {
    say(s.line, {areaAsRead(s, fit == Fit::Shifted ? found.strays : Words{})});
  }
}

// ---- outbound lines -----------------------------------------------------------

std::string zoneList(const std::vector<unsigned>& zones, std::optional<unsigned> mainZone) {
  std::string out = zones.size() == 1 ? "zone " : "zones ";
  for (std::size_t i = 0; i < zones.size(); ++i) {
    if (i > 0) {
      out += i + 1 == zones.size() ? " and " : ", ";
    }
    out += number(zones[i]);
    if (mainZone && zones[i] == *mainZone) {
      out += " (the main zone)";
    }
  }
  return out;
}

// A later Outbound line with a directory that Squish uses for its zone.
const OutboundReading* usedOutbound(const Statement& s, const RuleContext& ctx) {
  const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
  if (o == nullptr || o->main || !o->dir || o->takenBy != nullptr ||
      (o->zone >= 4096 && o->zone != 65535)) {
    return nullptr;
  }
  return o;
}

std::string hex3(unsigned zone) {
  char text[8];
  std::snprintf(text, sizeof text, "%03x", zone);
  return text;
}

// ---- addresses --------------------------------------------------------------------

struct DomainSeen {
  std::size_t line;
  std::string_view word;     // the address as written
  std::string_view address;  // without its "@domain"
};

// The first address written with "@domain": on an Address line, as an area's
// primary address (-p) or as a link.
std::optional<DomainSeen> firstDomain(const Reading& reading) {
  for (const Statement& s : reading.statements) {
    Words candidates;
    if (s.is("Address")) {
      candidates = wordsFrom(s, 1);
    } else if (s.isArea()) {
      const AreaReading area = readArea(s);
      candidates = area.links;
      for (const std::string_view flag : area.flags) {
        if (flag.size() > 2 && (flag[1] == 'p' || flag[1] == 'P')) {
          candidates.push_back(flag.substr(2));
        }
      }
    }
    for (const std::string_view word : candidates) {
      const AddressWord address = readAddress(word);
      if (address.link && address.at != npos) {
        return DomainSeen{s.line, word, word.substr(0, address.at)};
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> besideFile(const RuleContext& ctx, std::string_view name) {
  if (!ctx.options.beside) {
    return std::nullopt;
  }
  return ctx.options.beside(name, ctx.reading.port == Port::Dos);
}

// A Compress file that can be looked for beside the checked one: a plain name.
bool plainName(std::string_view name) {
  return name.find_first_of("/\\:") == npos;
}

bool hasStatement(const Reading& reading, std::string_view keyword) {
  return std::any_of(reading.statements.begin(), reading.statements.end(),
                     [keyword](const Statement& s) { return s.is(keyword); });
}

// Says so at the last line when the file has no `keyword` statement. An
// Include brings in statements this reading does not see: then nothing can
// be said to be missing.
void sayIfMissing(const RuleContext& ctx, const Say& say, std::string_view keyword) {
  if (!hasStatement(ctx.reading, keyword) && !hasStatement(ctx.reading, "Include")) {
    say(ctx.reading.lastLine(), {});
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

}  // namespace

const std::vector<Rule>& checkRules() {
  static const std::vector<Rule> rules = {
      {"line-too-long",
       Severity::Error,
       "line of {} bytes: Squish reads 4096 bytes at a time and takes the rest of the line as a "
       "statement of its own",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (!s.continued && !s.lastPiece) {
           say(s.line, {number(ctx.reading.lines[s.line - 1].readLength(ctx.reading.port))});
         }
       },
       nullptr,
       {Port::Dos, "Origin " + std::string(4089, 'x') + "\n",
        "1: line of 4096 bytes: Squish reads 4096 bytes at a time and takes the rest of the line "
        "as a statement of its own",
        "Origin " + std::string(4088, 'x') + "\r\n"}},

      {"nul-byte",
       Severity::Warning,
       "NUL byte: Squish reads the line only up to it, as {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.nul != npos) {
           say(s.line, {quoted(s.text.substr(0, s.nul))});
         }
       },
       nullptr,
       {Port::Dos, std::string("NetFile C:\\IN\0BOX\n", 18),
        "1: NUL byte: Squish reads the line only up to it, as \"NetFile C:\\IN\"",
        "NetFile C:\\IN\n"}},

      // A ";" inside a word, or anywhere in the Origin text, which Squish
      // takes whole from the line: the value itself is cut.
      {"semicolon-in-value",
       Severity::Warning,
       "\";\" starts a comment: Squish reads only {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.semicolon == npos) {
           return;
         }
         if (s.is("Origin") || (s.semicolon > 0 && !isSeparator(s.text[s.semicolon - 1]))) {
           say(s.line, {quoted(s.kept)});
         }
       },
       nullptr,
       {Port::Dos, "Origin Tolvane BBS; Lund\n",
        "1: \";\" starts a comment: Squish reads only \"Origin Tolvane BBS\"",
        "; the origin line\nNetFile C:\\IN ; inbound\n"}},

      // After a blank the ";" looks like a comment; it still cuts a value
      // that holds " ;".
      {"comment-after-value",
       Severity::Note,
       "Squish reads the rest of the line from \";\" on as a comment and keeps {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.semicolon != npos && !s.words.empty() && !s.is("Origin") &&
             isSeparator(s.text[s.semicolon - 1])) {
           say(s.line, {quoted(s.kept)});
         }
       },
       nullptr,
       {Port::Dos, "NetFile C:\\IN ; inbound\n",
        "1: Squish reads the rest of the line from \";\" on as a comment and keeps \"NetFile "
        "C:\\IN \"",
        "; a comment\n  ; an indented one\n"}},

      {"word-too-long",
       Severity::Error,
       "word of {} bytes overruns Squish's 64-byte word buffer and crashes it: {}...",
       [](const Statement& s, const RuleContext&, const Say& say) {
         for (const Word& w : s.words) {
           if (w.text.size() >= kWordBuffer) {
             say(s.line, {number(w.text.size()), quoted(w.text.substr(0, 24))});
             return;
           }
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\" + std::string(61, 'O') + "\n",
        "1: word of 64 bytes overruns Squish's 64-byte word buffer and crashes it: "
        "\"C:\\OOOOOOOOOOOOOOOOOOOOO\"...",
        "OutBound C:\\" + std::string(60, 'O') + "\nOrigin BBS ;" + std::string(70, 'x') + "\n"}},

      {"too-many-words",
       Severity::Error,
       "{} words overrun Squish's table of 128 words and crash it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.words.size() >= kWordTable) {
           say(s.line, {number(s.words.size())});
         }
       },
       nullptr,
       {Port::Dos, "Origin" + repeated(" w", 127) + "\n",
        "1: 128 words overrun Squish's table of 128 words and crash it",
        "Origin" + repeated(" w", 126) + "\n"}},

      {"crlf",
       Severity::Note,
       "lines end in CR LF, which DOS, OS/2 and Windows Squish read as line ends; the Unix port "
       "keeps the CR in each line: check with --unix, convert with sed -i 's/\\r$//' {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Dos) {
           return;
         }
         for (const Line& line : ctx.reading.lines) {
           if (line.crlf) {
             say(line.number, {shellWord(lastName(ctx.options.fileName))});
             return;
           }
         }
       },
       {Port::Dos, "BinkPoint\r\n",
        "1: lines end in CR LF, which DOS, OS/2 and Windows Squish read as line ends; the Unix "
        "port keeps the CR in each line: check with --unix, convert with sed -i 's/\\r$//' "
        "SQUISH.CFG",
        "BinkPoint\n"}},

      {"crlf-unix",
       Severity::Error,
       "line ends in CR LF: the Unix port keeps the CR in {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port == Port::Unix && s.lastPiece && ctx.reading.lines[s.line - 1].crlf &&
             s.kept.ends_with('\r')) {
           say(s.line, {quoted(s.words.back().text)});
         }
       },
       nullptr,
       {Port::Unix, "Compress compress.cfg\r\n",
        "1: line ends in CR LF: the Unix port keeps the CR in \"compress.cfg<CR>\"",
        "Compress compress.cfg ; archivers\r\nBinkPoint\n"}},

      {"mixed-line-ends",
       Severity::Warning,
       "this line ends in {}, line {} in {}: the Unix port misreads the lines that end in CR LF",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const Line* first = nullptr;
         for (const Line& line : ctx.reading.lines) {
           if (!line.lf) {
             continue;
           }
           if (first == nullptr) {
             first = &line;
           } else if (line.crlf != first->crlf) {
             auto end = [](const Line& l) { return std::string(l.crlf ? "CR LF" : "LF"); };
             say(line.number, {end(line), number(first->number), end(*first)});
             return;
           }
         }
       },
       {Port::Dos, "BinkPoint\r\nBinkPoint\n",
        "2: this line ends in LF, line 1 in CR LF: the Unix port misreads the lines that end in "
        "CR LF",
        "BinkPoint\r\nBinkPoint\r\nBinkPoint"}},

      {"unknown-keyword",
       Severity::Warning,
       "{} is no keyword Squish knows: it prints \"Invalid command in SQUISH.CFG\" and ignores "
       "the line",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (!s.words.empty() && !isSquishKeyword(s.word(0))) {
           say(s.line, {quoted(s.word(0))});
         }
       },
       nullptr,
       {Port::Dos, "Adress 2:201/329.0\n",
        "1: \"Adress\" is no keyword Squish knows: it prints \"Invalid command in SQUISH.CFG\" "
        "and ignores the line",
        "aDDRESS 2:201/329.0\noutbound C:\\OUT\n"}},

      {"missing-value",
       Severity::Warning,
       "{} without {}: Squish has nothing to read for it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         const bool alone = s.words.size() == 1;
         std::string_view what;
         if (s.is("Address") && alone) {
           what = "an address";
         } else if (s.is("NetFile") && netFileDirs(s).empty()) {
           what = "a directory";
         } else if (s.is("OutBound") && alone) {
           what = "a directory";
         } else if (s.is("Compress") && alone) {
           what = "a file name";
         } else {
           return;
         }
         say(s.line, {std::string(s.word(0)), std::string(what)});
       },
       nullptr,
       {Port::Dos, "NetFile NoArc\n",
        "1: NetFile without a directory: Squish has nothing to read for it",
        "NetFile NoArc C:\\NOARC\n"}},

      {"value-split",
       Severity::Warning,
       "the {} holds a blank, tab or backspace: Squish splits it into {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (s.is("NetFile") && netFileDirs(s).size() > 1) {
           say(s.line, {"directory", quotedList(netFileDirs(s))});
         } else if (s.is("Compress") && s.words.size() > 2) {
           say(s.line, {"file name", quotedList(wordsFrom(s, 1))});
         } else if (s.is("OutBound") && s.words.size() > 2) {
           const OutboundReading* o = ctx.reading.outboundOf(s);
           const bool zoneOnly = s.words.size() == 3 && allDigits(withoutCr(s.word(2)));
           if (o != nullptr && o->main && !zoneOnly) {
             say(s.line, {"directory", quotedList(wordsFrom(s, 1))});
           }
         }
       },
       nullptr,
       {Port::Dos, "NetFile C:\\MY\tIN\n",
        "1: the directory holds a blank, tab or backspace: Squish splits it into \"C:\\MY\" and "
        "\"IN\"",
        "NetFile NoArc C:\\IN\nCompress compress.cfg\nOutBound C:\\OUT\n"}},

      // Blanks around a single value leave the same word, so a written blank
      // and a blank for alignment look alike: a note.
      {"value-blank-edge",
       Severity::Note,
       "the {} begins or ends with a blank, tab or backspace: Squish reads {} without it",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (s.semicolon != npos || s.words.empty()) {
           return;
         }
         std::string_view what;
         if (s.is("NetFile") && netFileDirs(s).size() == 1) {
           what = "directory";
         } else if (s.is("Compress") && s.words.size() == 2) {
           what = "file name";
         } else if (const OutboundReading* o =
                        s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
                    o != nullptr &&
                    (o->main ? s.words.size() == 2
                             : s.words.size() == 3 && allDigits(withoutCr(s.word(2))))) {
           what = "directory";
         } else {
           return;
         }
         if (s.kept.substr(s.words[0].at) != joined(wordsFrom(s, 0))) {
           say(s.line,
               {std::string(what), quoted(s.word(s.is("OutBound") ? 1 : s.words.size() - 1))});
         }
       },
       nullptr,
       {Port::Dos, "NetFile NoArc C:\\NOARC \n",
        "1: the directory begins or ends with a blank, tab or backspace: Squish reads "
        "\"C:\\NOARC\" without it",
        "NetFile NoArc C:\\NOARC\nOutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\nCompress "
        "compress.cfg ; archivers\n"}},

      {"unix-empty-path",
       Severity::Warning,
       "the Unix port reads the path {} as empty",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (ctx.reading.port != Port::Unix) {
           return;
         }
         for (const std::string_view path : pathWords(s)) {
           if (emptyOnUnix(path)) {
             say(s.line, {quoted(path)});
           }
         }
       },
       nullptr,
       {Port::Unix, "NetFile C:\\\n", "1: the Unix port reads the path \"C:\\\" as empty",
        "NetFile C:\\IN\nOutBound \\OUT\n"}},

      // A domain holding a blank, tab or backspace leaves its rest as a word
      // of its own.
      {"address-extra-word",
       Severity::Warning,
       "Squish reads {} after the address as another address",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (!s.is("Address")) {
           return;
         }
         Words junk;
         for (const std::string_view w : wordsFrom(s, 2)) {
           if (!readAddress(withoutCr(w)).full) {
             junk.push_back(w);
           }
         }
         if (!junk.empty()) {
           say(s.line, {quotedList(junk)});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0@my net\n",
        "1: Squish reads \"net\" after the address as another address",
        "Address 2:201/329.0@fidonet 2:201/330.0\n"}},

      {"first-address-zone-0",
       Severity::Warning,
       "the first Address is in zone 0: Squish adds no zone extension to any outbound directory",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (&s == ctx.reading.firstAddress && ctx.reading.mainZone == 0u) {
           say(s.line, {});
         }
       },
       nullptr,
       {Port::Dos, "Address 0:201/329.0\nAddress 2:201/329.0\n",
        "1: the first Address is in zone 0: Squish adds no zone extension to any outbound "
        "directory",
        "Address 2:201/329.0\nAddress 0:201/329.0\n"}},

      {"domain-ignored",
       Severity::Note,
       "Squish ignores the \"@domain\" of addresses: it reads {} as {}",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         if (const std::optional<DomainSeen> seen = firstDomain(ctx.reading)) {
           say(seen->line, {quoted(seen->word), std::string(seen->address)});
         }
       },
       {Port::Dos, "Address 2:201/329.0@fidonet\n",
        "1: Squish ignores the \"@domain\" of addresses: it reads \"2:201/329.0@fidonet\" as "
        "2:201/329.0",
        "Address 2:201/329.0\nEchoArea A C:\\A -$ -p2:201/329.0\n"}},

      {"origin-leading-blanks",
       Severity::Note,
       "Squish drops the blanks at the start of the Origin text and reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.is("Origin") && s.words.size() > 1 &&
             s.words[1].at - s.words[0].text.size() - s.words[0].at > 1) {
           say(s.line, {quoted(s.kept.substr(s.words[1].at))});
         }
       },
       nullptr,
       {Port::Dos, "Origin   Lund BBS\n",
        "1: Squish drops the blanks at the start of the Origin text and reads \"Lund BBS\"",
        "Origin Lund\tBBS\nOrigin\tLund BBS\n"}},

      {"first-outbound-zone",
       Severity::Warning,
       "the first OutBound names the main outbound, which carries no zone: Squish ignores the "
       "zone {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         if (o != nullptr && o->main && s.words.size() == 3 && allDigits(withoutCr(s.word(2)))) {
           say(s.line, {quoted(s.word(2))});
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT 2\n",
        "1: the first OutBound names the main outbound, which carries no zone: Squish ignores "
        "the zone \"2\"",
        "OutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n"}},

      {"outbound-words",
       Severity::Warning,
       "Outbound takes a directory and a zone: Squish reads the directory {} and zone {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         if (o == nullptr || o->main || !o->dir ||
             (s.words.size() == 3 && allDigits(withoutCr(s.word(2))))) {
           return;
         }
         std::string zone = number(o->zone);
         if (s.words.size() == 2) {
           zone += " (there is none)";
         } else if (!allDigits(withoutCr(s.word(2)))) {
           zone += " (from " + quoted(s.word(2)) + ")";
         } else {
           zone += " (more words follow: " + quotedList(wordsFrom(s, 3)) + ")";
         }
         say(s.line, {quoted(*o->dir), zone});
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\FD\\my net 21\n",
        "2: Outbound takes a directory and a zone: Squish reads the directory \"C:\\FD\\my\" and "
        "zone 0 (from \"net\")",
        "OutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n"}},

      // Mail for the first Address's zone normally goes to the first OutBound.
      {"outbound-main-zone",
       Severity::Warning,
       "Outbound for zone {}, the main zone: Squish takes all of that zone's mail away from the "
       "first OutBound to {}, and moves the packet work directory to {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         if (o != nullptr && o->zone != 0 && ctx.reading.mainZone == o->zone) {
           say(s.line, {number(o->zone), quoted(*o->dir), quoted(std::string(*o->dir) + ".sq")});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nOutBound C:\\FD\\OUTBOUND\nOutbound C:\\FD\\fidonet 2\n",
        "3: Outbound for zone 2, the main zone: Squish takes all of that zone's mail away from "
        "the first OutBound to \"C:\\FD\\fidonet\", and moves the packet work directory to "
        "\"C:\\FD\\fidonet.sq\"",
        "Address 2:201/329.0\nOutBound C:\\FD\\OUTBOUND\nOutbound C:\\FD\\fsxnet 21\n"}},

      {"outbound-zone-0",
       Severity::Warning,
       "Outbound for zone 0 takes the mail of every zone without an Outbound line after it{}: "
       "Squish sends it to {}{}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         if (o == nullptr || o->zone != 0) {
           return;
         }
         std::vector<unsigned> caught;
         for (const unsigned zone : ctx.reading.addressZones) {
           if (ctx.reading.outboundFor(zone) == o) {
             caught.push_back(zone);
           }
         }
         const std::string dir(*o->dir);
         const bool main = ctx.reading.mainZone && std::find(caught.begin(), caught.end(),
                                                             *ctx.reading.mainZone) != caught.end();
         say(s.line,
             {caught.empty() ? "" : ", here " + zoneList(caught, ctx.reading.mainZone), quoted(dir),
              main ? ", and moves the packet work directory to " + quoted(dir + ".sq") : ""});
       },
       nullptr,
       {Port::Dos,
        "Address 2:201/329.0\nAddress 21:1/101.0\nOutBound C:\\OUT\nOutbound C:\\ALL 0\n"
        "Outbound C:\\FSX 21\n",
        "4: Outbound for zone 0 takes the mail of every zone without an Outbound line after it, "
        "here zone 2 (the main zone): Squish sends it to \"C:\\ALL\", and moves the packet work "
        "directory to \"C:\\ALL.sq\"",
        "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FSX 21\n"}},

      {"outbound-zone-unused",
       Severity::Warning,
       "Outbound for zone {}: Squish never uses an Outbound line for a zone from 4096 to 65534",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         if (o != nullptr && !o->main && o->zone >= 4096 && o->zone != 65535) {
           say(s.line, {number(o->zone)});
         }
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\BIG 4096\n",
        "2: Outbound for zone 4096: Squish never uses an Outbound line for a zone from 4096 to "
        "65534",
        "OutBound C:\\OUT\nOutbound C:\\A 4095\nOutbound C:\\B 65535\n"}},

      // For each zone Squish takes the last Outbound line whose zone is that
      // zone or 0.
      {"outbound-overridden",
       Severity::Warning,
       "Squish never uses this Outbound line: line {} takes {} after it",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = s.is("OutBound") ? ctx.reading.outboundOf(s) : nullptr;
         if (o == nullptr || o->takenBy == nullptr || o->takenBy->dir == o->dir) {
           return;
         }
         say(s.line, {number(o->takenBy->statement->line),
                      o->zone == 0 ? std::string("every zone") : "zone " + number(o->zone)});
       },
       nullptr,
       {Port::Dos, "OutBound C:\\OUT\nOutbound C:\\A 21\nOutbound C:\\B 21\n",
        "2: Squish never uses this Outbound line: line 3 takes zone 21 after it",
        "OutBound C:\\OUT\nOutbound C:\\A 21\nOutbound C:\\A 21\n"}},

      {"outbound-zone-extension",
       Severity::Note,
       "Squish keeps zone {} mail in {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         const OutboundReading* o = usedOutbound(s, ctx);
         const std::optional<unsigned> mainZone = ctx.reading.mainZone;
         if (o != nullptr && o->zone != 0 && mainZone && *mainZone != 0 && o->zone != *mainZone) {
           say(s.line, {number(o->zone), quoted(std::string(*o->dir) + "." + hex3(o->zone))});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FD\\fsxnet 21\n",
        "3: Squish keeps zone 21 mail in \"C:\\FD\\fsxnet.015\"",
        "Address 2:201/329.0\nOutBound C:\\OUT\nOutbound C:\\FD\\fidonet 2\n"}},

      // Squish takes the first word after the keyword as the tag and the
      // second as the path, whatever they hold.
      {"area-shifted",
       Severity::Error,
       "the tag or the path is empty or holds a blank, tab or backspace: Squish reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) { sayFit(s, say, Fit::Shifted); },
       nullptr,
       {Port::Dos, "EchoArea  C:\\MSG\\TEST -$ -p2:201/329.0\n",
        "1: the tag or the path is empty or holds a blank, tab or backspace: Squish reads tag "
        "\"C:\\MSG\\TEST\" and path \"-$\"",
        "EchoArea TEST -odd -$ -p2:201/329.0\nEchoArea TEST2 C:\\MSG\\TEST2 -$ 2:201/330 331 "
        ".7\n"}},

      {"area-cut",
       Severity::Error,
       "{} cuts the line before the path: Squish reads {}",
       [](const Statement& s, const RuleContext&, const Say& say) { sayFit(s, say, Fit::Cut); },
       nullptr,
       {Port::Dos, "EchoArea TA;G C:\\MSG\\TAG -$ -p2:201/329.0\n",
        "1: \";\" cuts the line before the path: Squish reads tag \"TA\" and no path",
        "EchoArea TAG C:\\MSG\\TAG;X -$ -p2:201/329.0\n"}},

      {"area-blank-edge",
       Severity::Warning,
       "the tag or the path begins or ends with a blank, tab or backspace: Squish reads {} "
       "without it",
       [](const Statement& s, const RuleContext&, const Say& say) {
         sayFit(s, say, Fit::BlankEdge);
       },
       nullptr,
       {Port::Dos, "EchoArea TAG  C:\\MSG\\TAG -$ -p2:201/329.0\n",
        "1: the tag or the path begins or ends with a blank, tab or backspace: Squish reads tag "
        "\"TAG\" and path \"C:\\MSG\\TAG\" without it",
        "EchoArea TAG\tC:\\MSG\\TAG -$ -p2:201/329.0\nEchoArea  TAG  C:\\MSG\\TAG2 -$\n"}},

      {"duplicate-tag",
       Severity::Error,
       "tag {} is already the area on line {}: Squish upper-cases tags and merges this line into "
       "that area",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::map<std::string, std::size_t> seen;
         for (const AreaReading& area : ctx.reading.areas) {
           if (!area.tag) {
             continue;
           }
           std::string key(*area.tag);
           std::transform(key.begin(), key.end(), key.begin(), asciiUpper);
           const auto [it, first] = seen.emplace(key, area.statement->line);
           if (!first) {
             say(area.statement->line, {quoted(*area.tag), number(it->second)});
           }
         }
       },
       {Port::Dos, "EchoArea TEST C:\\A -$\nEchoArea test C:\\B -$\n",
        "2: tag \"test\" is already the area on line 1: Squish upper-cases tags and merges this "
        "line into that area",
        "EchoArea TEST C:\\A\nEchoArea TEST2 C:\\B\n"}},

      // An unused AKA is written as 0:0/0.0.
      {"zone-0-primary",
       Severity::Warning,
       "{} is in zone 0: Squish makes it this area's primary address",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (!s.isArea()) {
           return;
         }
         for (const std::string_view flag : readArea(s).flags) {
           if (flag.size() > 2 && (flag[1] == 'p' || flag[1] == 'P') &&
               readAddress(withoutCr(flag.substr(2))).zone == 0u) {
             say(s.line, {quoted(flag)});
           }
         }
       },
       nullptr,
       {Port::Dos, "EchoArea TEST C:\\A -$ -p0:0/0.0@\n",
        "1: \"-p0:0/0.0@\" is in zone 0: Squish makes it this area's primary address",
        "EchoArea TEST C:\\A -$ -p2:0/0.0\n"}},

      {"area-before-address",
       Severity::Error,
       "area before any Address: Squish stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         const Reading& r = ctx.reading;
         if (!r.areas.empty() &&
             (r.firstAddress == nullptr || r.firstAddress > r.areas.front().statement)) {
           say(r.areas.front().statement->line, {});
         }
       },
       {Port::Dos, "EchoArea TEST C:\\A\nAddress 2:201/329.0\n",
        "1: area before any Address: Squish stops", "Address 2:201/329.0\nEchoArea TEST C:\\A\n"}},

      {"include-not-read",
       Severity::Note,
       "Squish also reads {}, which tolvane-check does not: what it holds is not checked, nor "
       "what may be missing",
       [](const Statement& s, const RuleContext&, const Say& say) {
         if (s.is("Include") && s.words.size() > 1) {
           say(s.line, {quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos, "Address 2:201/329.0\nInclude areas.cfg\n",
        "2: Squish also reads \"areas.cfg\", which tolvane-check does not: what it holds is not "
        "checked, nor what may be missing",
        "Address 2:201/329.0\n; Include areas.cfg\n"}},

      {"no-badarea",
       Severity::Error,
       "no BadArea: Squish stops",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "BadArea"); },
       {Port::Dos, "Address 2:201/329.0\nDupeArea DUPES C:\\D\n", "2: no BadArea: Squish stops",
        "Address 2:201/329.0\nInclude areas.cfg\n"}},

      {"no-dupearea",
       Severity::Warning,
       "no DupeArea: Squish drops duplicate messages without a trace",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "DupeArea"); },
       {Port::Dos, "Address 2:201/329.0\nBadArea BAD C:\\B\n",
        "2: no DupeArea: Squish drops duplicate messages without a trace",
        "DUPEAREA DUPES C:\\D\n"}},

      {"unlinked-echo-areas",
       Severity::Note,
       "{} without links: Squish tosses their mail but never sends it on; add each area's links "
       "by hand",
       nullptr,
       [](const RuleContext& ctx, const Say& say) {
         std::size_t count = 0;
         std::size_t first = 0;
         for (const AreaReading& area : ctx.reading.areas) {
           if (area.statement->is("EchoArea") && area.links.empty()) {
             first = count++ == 0 ? area.statement->line : first;
           }
         }
         if (count > 0) {
           say(first, {number(count) + (count == 1 ? " echo area" : " echo areas")});
         }
       },
       {Port::Dos, "EchoArea A C:\\A -$\nEchoArea B C:\\B -$ 2:201/330\nEchoArea C C:\\C -$\n",
        "1: 2 echo areas without links: Squish tosses their mail but never sends it on; add each "
        "area's links by hand",
        "EchoArea A C:\\A -$ 2:201/330\nNetArea N C:\\N\nBadArea B C:\\B\n"}},

      // Squish opens the Compress file from its current directory.
      {"compress-file-missing",
       Severity::Warning,
       "Squish opens {} from its current directory at start and stops when it is missing: there "
       "is none beside {}",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (s.is("Compress") && s.words.size() > 1 && plainName(s.word(1)) && ctx.options.beside &&
             !besideFile(ctx, s.word(1))) {
           say(s.line, {quoted(s.word(1)), ctx.options.fileName});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress archivers.cfg\n",
        "1: Squish opens \"archivers.cfg\" from its current directory at start and stops when it "
        "is missing: there is none beside SQUISH.CFG",
        "Compress COMPRESS.CFG\n",
        {{"compress.cfg", "Archiver ZIP\n"}}}},

      {"compress-without-archiver",
       Severity::Warning,
       "{} holds no Archiver: Squish stops at start",
       [](const Statement& s, const RuleContext& ctx, const Say& say) {
         if (!s.is("Compress") || s.words.size() < 2 || !plainName(s.word(1))) {
           return;
         }
         const std::optional<std::string> bytes = besideFile(ctx, s.word(1));
         if (!bytes) {
           return;
         }
         const Reading archivers = readSquishConfig(*bytes, ctx.reading.port);
         if (std::none_of(archivers.statements.begin(), archivers.statements.end(),
                          [](const Statement& a) { return a.is("Archiver"); })) {
           say(s.line, {quoted(s.word(1))});
         }
       },
       nullptr,
       {Port::Dos,
        "Compress empty.cfg\n",
        "1: \"empty.cfg\" holds no Archiver: Squish stops at start",
        "Compress compress.cfg\n",
        {{"compress.cfg", "Archiver ZIP\n"}, {"empty.cfg", "; no archivers yet\n"}}}},

      {"no-routing",
       Severity::Note,
       "no Routing statement: Squish stops packing mail without one",
       nullptr,
       [](const RuleContext& ctx, const Say& say) { sayIfMissing(ctx, say, "Routing"); },
       {Port::Dos, "Address 2:201/329.0\nBadArea B C:\\B\n",
        "2: no Routing statement: Squish stops packing mail without one", "Routing route.cfg\n"}},
  };
  return rules;
}

}  // namespace tolvane::check
