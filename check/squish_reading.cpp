/*
 * Turns a configuration and the files it brings in into a Reading that the rules can question.
 * readConfiguration runs the first walk, in which FirstWalk measures each file and collect()
 * stores what each statement adds; only then are the outbound zones resolved and the Compress and
 * Routing files opened, since both depend on statements that may come last. forEachStatement later
 * walks the same configuration again and builds each Statement afresh, and its order number leads
 * back to the records of the first walk. Most words are kept as views, so the text they point into
 * must outlive them. Routing files have a reader of their own, forEachRouteLine, which cuts long
 * lines and applies Define.
 */
#include "check/squish_reading.h"

#include <algorithm>
#include <array>

#include "base/decimal.h"

namespace tolvane::check {
namespace {

// A plain comparison accepts any char value. std::isdigit would be undefined for a negative one,
// such as a byte above 127 where char is signed.
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::vector<Word> wordsOf(std::string_view kept) {
  std::vector<Word> words;
  squishcfg::Words cursor(kept);
  for (std::string_view w = cursor.next(); !w.empty(); w = cursor.next()) {
    // The word is a view into kept, so its offset is a pointer difference. In "Origin   Lund" the
    // words stand at 0 and 9.
    words.push_back({w, static_cast<std::size_t>(w.data() - kept.data())});
  }
  return words;
}

// One read of a line as a statement of the checked file's reading.
Statement statementOf(const squishcfg::Line& line, const squishcfg::Read& read, Port port) {
  Statement s;
  s.line = line.number;
  // This is the length of the whole line, even when the read is only one piece of it.
  s.lineLength = line.readBytes(port).size();
  s.continued = read.continued;
  s.lastPiece = read.last;
  s.text = read.text;
  s.written = read.text;
  // Only the last piece reaches the line end, so a CR at the end of an earlier piece is content
  // and stays. text keeps the CR in any case, and collect() compares the two lengths to find lines
  // where it stayed.
  if (read.last && line.crlf && s.text.ends_with('\r')) {
    s.written.remove_suffix(1);
  }
  const squishcfg::Cut cut = squishcfg::cutOf(s.text);
  s.nul = cut.nul;
  s.semicolon = cut.semicolon;
  s.kept = cut.kept;
  // Words come from the kept part alone, so nothing behind the cut of a semicolon or a NUL is
  // taken as a value.
  s.words = wordsOf(s.kept);
  return s;
}

// Only this overload fills in file and order. Statements made by statementsOf go through the other
// one and cannot be looked up in a Reading.
Statement statementOf(const squishcfg::Statement& read, Port port) {
  Statement s = statementOf(read.line, read.read, port);
  s.file = read.file;
  s.order = read.order;
  return s;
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
  std::size_t at;
  std::size_t end;
};

bool fullAddressAt(std::string_view w, std::size_t i) {
  // The three separators must come in this order, each after at least one digit. "2:201/329.0"
  // passes them at 1, 5 and 9 and ends in the point; "2:201/329" fails because no dot follows 329.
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

// Works on the written line, not the kept part, so that fitOf can tell when a semicolon cut the
// line inside the tag or path. The statement must have at least one word.
std::optional<Middle> writtenMiddle(const Statement& s) {
  const std::string_view w = s.written;
  const std::size_t keywordEnd = s.words[0].text.size();
  if (s.words[0].at != 0 || keywordEnd >= w.size() || w[keywordEnd] != ' ') {
    return std::nullopt;
  }
  // The last " -f -p" or " -$ -p" that an address in full follows.
  for (std::size_t k = w.size(); k > keywordEnd + 1;) {
    const std::size_t f = w.rfind(" -f -p", k - 1);
    const std::size_t d = w.rfind(" -$ -p", k - 1);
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
  // The last index must be known for each zone before any line can be judged, hence two passes.
  // With lines for zone 2 and then zone 0, the second takes over the first.
  for (std::size_t i = 0; i < reading.outbounds.size(); ++i) {
    const OutboundReading& o = reading.outbounds[i];
    if (o.takesZone() && o.zone == 0) {
      reading.lastZeroOutbound = i;
    } else if (o.takesZone()) {
      reading.lastOutbound[o.zone] = i;
    }
  }
  for (OutboundReading& o : reading.outbounds) {
    if (!o.takesZone()) {
      continue;
    }
    // The value exists here: o itself has zone 0, so the first pass has set it.
    const OutboundReading* used =
        o.zone == 0 ? &reading.outbounds[*reading.lastZeroOutbound] : reading.outboundFor(o.zone);
    if (used != &o) {
      // This points into reading.outbounds, so nothing may be added to that vector after this
      // step.
      o.takenBy = used;
    }
  }
}

// The words of a statement that Squish takes as paths.
std::vector<std::string_view> pathsOf(const Statement& s) {
  std::vector<std::string_view> out;
  if (s.is("NetFile")) {
    out = netFileDirs(s);
  } else if ((s.is("OutBound") || s.is("LogFile")) && s.words.size() > 1) {
    out.push_back(s.word(1));
  } else if (s.isArea() && s.words.size() > 2) {
    out.push_back(s.word(2));
  }
  return out;
}

// What the whole reading keeps of one statement.
void collect(Reading& reading, const Statement& s) {
  // Statements without words are counted too, but they add no keyword.
  ++reading.statements;
  if (s.words.empty()) {
    return;
  }
  ++reading.keywords[upperCased(s.word(0))];
  SourceFile& file = reading.files[s.file];
  // Counts the CR LF lines whose CR the Unix port leaves in the kept text. A comment cuts the CR
  // off, so "NetFile /in ; x" is not counted. The increment stands last in the condition, so it
  // runs only for lines that pass the other tests.
  if (reading.port == Port::Unix && s.lastPiece && s.written.size() < s.text.size() &&
      s.kept.ends_with('\r') && file.crKeptLines++ == 0) {
    file.firstCrKept = s.line;
  }
  if (file.firstDosPath != s.line) {
    for (const std::string_view path : pathsOf(s)) {
      if (squishcfg::hasDrive(path) || path.find('\\') != npos) {
        if (file.dosPathLines++ == 0) {
          file.firstDosPath = s.line;
          // Only the first path is stored, without its CR, as it is later quoted in the finding.
          // The break below makes a statement with several such paths count once.
          file.dosPath = withoutCr(path);
        }
        break;
      }
    }
  }
  auto domainIn = [&](std::string_view word) {
    const AddressWord address = readAddress(word);
    // The first domain in reading order wins, and only on a word whose numbers form an address.
    // For "2:201/329.0@fidonet" the last field is "2:201/329.0".
    if (!reading.firstDomain && address.link && address.at != npos) {
      reading.firstDomain = DomainSeen{s.at(), word, word.substr(0, address.at)};
    }
  };
  if (s.is("Address") && s.words.size() > 1) {
    const std::optional<unsigned> zone = readAddress(s.word(1)).zone;
    // Only the first Address statement sets the main address; later ones still add their zones and
    // nodes below.
    if (!reading.firstAddress) {
      reading.firstAddress = s.at();
      reading.firstAddressOrder = s.order;
      reading.mainZone = zone;
      reading.mainNode = readNode(withoutCr(s.word(1)), Node{});
    }
    // Each zone is listed once, in the order of its first appearance.
    if (zone && std::find(reading.addressZones.begin(), reading.addressZones.end(), *zone) ==
                    reading.addressZones.end()) {
      reading.addressZones.push_back(*zone);
    }
    for (std::size_t i = 1; i < s.words.size(); ++i) {
      domainIn(s.word(i));
      // A full address always passes readNode, so the result can be dereferenced. Shorter forms
      // are left out, because their other parts would come from an empty Node.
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
    // The first OutBound is the main one, so this must be asked before the push below. A number
    // after its directory is not read as a zone.
    o.main = reading.outbounds.empty();
    if (s.words.size() > 1) {
      o.dir = s.word(1);
    }
    if (!o.main && s.words.size() > 2) {
      o.zone = squishcfg::outboundZone(s.word(2));
    }
    reading.outbounds.push_back(o);
  } else if (s.is("Password")) {
    PasswordReading p;
    p.at = s.at();
    p.order = s.order;
    p.address = s.word(1);
    // full already demands plain digits before the "@", so the search for "*" matters only for the
    // domain part. Without a full address, node stays unset.
    if (readAddress(withoutCr(p.address)).full && p.address.find('*') == npos) {
      p.node = readNode(withoutCr(p.address), Node{});
    }
    if (const std::optional<std::string_view> password = s.password()) {
      // The record takes only the length of the password, not its text.
      p.length = password->size();
    }
    reading.passwords.push_back(p);
  } else if (s.is("NetFile")) {
    for (const std::string_view dir : netFileDirs(s)) {
      reading.inbounds.push_back({s.at(), s.order, dir});
    }
  }
}

// The words that begin the lines of a compress.cfg: those of its Archiver
// blocks.
constexpr std::string_view kArchiverWords[] = {"Archiver", "Extension", "Ident", "Add",
                                               "Extract",  "View",      "End"};

bool isArchiverWord(std::string_view word) {
  return std::any_of(std::begin(kArchiverWords), std::end(kArchiverWords),
                     [word](std::string_view w) { return sameLetters(w, word); });
}

// The Add and Extract programs of a Compress file's Archiver blocks, as the
// Unix port reads them.
std::vector<ArchiverProgram> programsOf(const std::vector<Statement>& statements,
                                        std::size_t file) {
  std::vector<ArchiverProgram> out;
  // Set from an Archiver line to the next End, so an Add or Extract outside a block is ignored.
  std::optional<std::string_view> archiver;
  for (const Statement& s : statements) {
    std::size_t first = 0;
    const std::string_view os = withoutCr(s.word(0));
    // Lines for other systems are skipped, and a UNIX prefix moves the verb one word on: in "UNIX
    // Add zip -g" the verb is word 1 and the program word 2. Only the first word of the command is
    // kept.
    if (sameLetters(os, "DOS") || sameLetters(os, "OS2") || sameLetters(os, "NT")) {
      continue;
    }
    if (sameLetters(os, "UNIX")) {
      first = 1;
    }
    const std::string_view verb = withoutCr(s.word(first));
    if (sameLetters(verb, "Archiver")) {
      archiver = withoutCr(s.word(first + 1));
    } else if (sameLetters(verb, "End")) {
      archiver.reset();
    } else if (archiver && s.words.size() > first + 1 &&
               (sameLetters(verb, "Add") || sameLetters(verb, "Extract"))) {
      out.push_back({{file, s.line},
                     *archiver,
                     sameLetters(verb, "Add") ? "Add" : "Extract",
                     withoutCr(s.word(first + 1))});
    }
  }
  return out;
}

// Whether `text` holds words, and none of its statements begins with one
// that `known` takes.
template <typename Known>
bool foreignText(std::string_view text, Port port, Known&& known) {
  bool words = false;
  bool found = false;
  squishcfg::forEachLine(text, [&](const squishcfg::Line& line) {
    squishcfg::forEachRead(line, port, [&](const squishcfg::Read& read) {
      if (found) {
        return;
      }
      const std::string_view first = squishcfg::Words(read.text).next();
      words = words || !first.empty();
      found = !first.empty() && known(withoutCr(first));
    });
  });
  return words && !found;
}

// Uses the same reader as the routing rules, so comments and Define count as they do there. The
// file number 0 is only a filler, since the callback does not look at it.
bool foreignRouting(std::string_view text) {
  bool words = false;
  bool found = false;
  forEachRouteLine(text, 0, [&](const RouteLine& r) {
    words = words || !r.words.empty();
    found = found || r.hasVerb();
  });
  return words && !found;
}

// Does the bytes after a Ctrl-Z hold something Squish would have read?
bool holdsSomething(std::string_view bytes) {
  // The length 6 takes in the NUL that ends the literal, so a tail of only blanks, line ends,
  // Ctrl-Z and NUL bytes counts as nothing.
  return bytes.find_first_not_of(std::string_view("\r\n \t\x1A", 6)) != npos;
}

// Lines of one file: counts, line ends and what a Ctrl-Z hides.
void measure(SourceFile& file) {
  std::size_t firstEnds = 0;  // 1 LF, 2 CR LF
  squishcfg::forEachLine(file.text, [&](const squishcfg::Line& line) {
    file.lines = line.number;
    // A last line without a line feed counts as a line but has no line end to compare.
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
      // Each ending is compared with that of the first ended line. For LF, LF, CR LF the result is
      // firstLf 1, firstCrlf 3 and firstMixed 3.
      firstEnds = ends;
    } else if (ends != firstEnds && file.firstMixed == 0) {
      file.firstMixed = line.number;
    }
  });
  // Searches the raw bytes, so a NUL behind a Ctrl-Z also makes the file binary.
  file.binary = file.bytes.substr(0, 4096).find('\0') != npos;
  if (file.text.size() < file.bytes.size() && holdsSomething(file.bytes.substr(file.text.size()))) {
    const std::string_view after = file.bytes.substr(file.text.size() + 1);
    const std::size_t lf = after.find('\n');
    file.ctrlZLine =
        static_cast<std::size_t>(std::count(file.text.begin(), file.text.end(), '\n')) + 1;
    file.ctrlZRestOfLine = holdsSomething(after.substr(0, lf));
    file.linesInAll = file.ctrlZLine;
    squishcfg::forEachLine(lf == npos ? std::string_view() : after.substr(lf + 1),
                           [&](const squishcfg::Line&) { ++file.linesInAll; });
  }
}

// A file that a Compress or Routing statement names.
struct NamedFile {
  std::size_t order;
  std::string_view name;
};

// The files the statements name, in Squish's order, to be opened once the
// configuration is read.
struct NamedFiles {
  std::vector<NamedFile> compresses;
  std::vector<NamedFile> routings;
};

// The first walk: each file as it is read in, each statement as it comes.
class FirstWalk {
 public:
  explicit FirstWalk(Reading& reading) : reading_(reading) {}

  // The binary test comes first, so foreign is never worked out for such a file. False is returned
  // for both kinds, whose rules state that no other rule looks at the file.
  bool loaded(std::size_t file) {
    SourceFile& added = add(reading_, file);
    added.foreign = !added.binary && foreignText(added.text, reading_.port, [](std::string_view w) {
      return squishcfg::anyBuildKnows(w);
    });
    return !added.binary && !added.foreign;
  }
  bool leaves(std::string_view) const { return false; }
  bool looksAt(char) const { return true; }
  void statement(const squishcfg::Statement& read) {
    // This Statement lives only for the call, so what collect() and noteNamedFile() keep must be
    // views of the configuration's text and not of the Statement.
    const Statement s = statementOf(read, reading_.port);
    collect(reading_, s);
    noteNamedFile(s);
  }

  const NamedFiles& named() const { return named_; }

  // The file of the configuration at `file` as a file of the reading.
  static SourceFile& add(Reading& reading, std::size_t file) {
    const squishcfg::File& from = reading.config.files()[file];
    // Indexes into reading.files and into the configuration's files are used interchangeably, so
    // files must be added here in the same order as there. The reference holds only until the next
    // file is added.
    SourceFile& added = reading.files.emplace_back();
    added.name = from.name;
    added.bytes = from.bytes;
    added.text = from.text();
    measure(added);
    return added;
  }

 private:
  void noteNamedFile(const Statement& s) {
    if (s.words.size() > 1 && s.is("Compress")) {
      named_.compresses.push_back({s.order, s.word(1)});
    } else if (s.words.size() > 1 && s.is("Routing")) {
      named_.routings.push_back({s.order, s.word(1)});
    }
  }

  Reading& reading_;
  NamedFiles named_;
};

// The Compress files, each read once, with their archivers; then the
// routing files, of which Squish takes the last Routing statement's.
void openNamedFiles(Reading& reading, const NamedFiles& named) {
  auto open = [&reading](std::size_t order, std::string_view name, bool routing) {
    squishcfg::Opened opened = reading.config.open(name);
    // A file that was already brought in, for instance by an Include, is not added again and keeps
    // the flags it had.
    if (opened.added) {
      SourceFile& file = FirstWalk::add(reading, opened.file);
      (routing ? file.routing : file.compress) = true;
      file.foreign =
          !file.binary && (routing ? foreignRouting(file.text)
                                   : foreignText(file.text, reading.port, isArchiverWord));
    }
    reading.opened.push_back({order, std::move(opened)});
    // The pointer is into a growing vector, so each caller must be done with it before the next
    // open().
    return &reading.opened.back().opened;
  };
  for (const auto& [order, name] : named.compresses) {
    CompressReading c;
    c.order = order;
    c.name = name;
    const squishcfg::Opened* opened = open(order, name, false);
    if (opened->kind == IncludeReading::Kind::Read) {
      const SourceFile& file = reading.files[opened->file];
      // A binary or foreign file counts as not found, so no archivers are read from it and
      // compress-without-archiver stays quiet.
      c.found = !file.binary && !file.foreign;
      c.file = opened->file;
      if (c.found) {
        const std::vector<Statement> statements = statementsOf(file.text, reading.port);
        for (const Statement& a : statements) {
          if (a.is("Archiver") && a.words.size() > 1) {
            c.archivers.push_back(upperCased(withoutCr(a.word(1))));
          }
        }
        if (reading.port == Port::Unix) {
          // Statements of a separate text carry no file index, so it is passed along for the
          // places of the programs.
          c.programs = programsOf(statements, opened->file);
        }
      }
    }
    reading.compresses.push_back(std::move(c));
  }
  const std::vector<NamedFile>& routings = named.routings;
  for (std::size_t i = 0; i < routings.size(); ++i) {
    const squishcfg::Opened* opened = open(routings[i].order, routings[i].name, true);
    // All named files are opened, but only the last Routing statement can set routingFile. A file
    // first read as an Include or a Compress file lacks the routing flag and is not taken.
    if (i + 1 == routings.size() && opened->kind == IncludeReading::Kind::Read &&
        reading.files[opened->file].routing) {
      reading.routingFile = opened->file;
    }
  }
  // openedOf searches by halves and needs this order. The Compress files were all added before the
  // routing files, so a Routing at 3 would otherwise stand behind a Compress at 7.
  std::sort(reading.opened.begin(), reading.opened.end(),
            [](const OpenedReading& a, const OpenedReading& b) { return a.order < b.order; });
}

}  // namespace

bool isSquishKeyword(std::string_view word, Port port) {
  return squishcfg::isKeyword(word, port);
}

// Empty text gives false, so an absent number is not taken for one.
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

// False for a statement without words, so rules can ask this before they check the size.
bool Statement::is(std::string_view keyword) const {
  return !words.empty() && sameLetters(words[0].text, keyword);
}

bool Statement::isArea() const {
  return !words.empty() && squishcfg::declaresArea(words[0].text);
}

bool Statement::known() const {
  // The CR is removed here but not in is(), since the Unix port can leave one on a keyword that
  // stands alone on its line.
  return !words.empty() && squishcfg::anyBuildKnows(withoutCr(words[0].text));
}

std::vector<std::string_view> netFileDirs(const Statement& s) {
  std::vector<std::string_view> dirs;
  for (std::size_t i = 1; i < s.words.size(); ++i) {
    // NoArc is dropped wherever it stands, not only right after the keyword.
    if (!sameLetters(s.words[i].text, "NoArc")) {
      dirs.push_back(s.words[i].text);
    }
  }
  return dirs;
}

std::optional<std::string_view> Statement::password() const {
  if (is("Password") && words.size() > 2) {
    return words[2].text;
  }
  return std::nullopt;
}

// Replaces the password wherever the piece shows part of it. The overlap is found by address, so
// the piece must be a view into the statement's own text; a copied string is returned as it is.
std::string shown(const Statement& s, std::string_view piece) {
  const std::optional<std::string_view> password = s.password();
  if (!password || piece.data() < s.text.data() ||
      piece.data() + piece.size() > s.text.data() + s.text.size()) {
    return std::string(piece);
  }
  // This wraps round when the password starts before the piece, so the next test looks at the
  // pointers themselves before from is relied on.
  const std::size_t from = static_cast<std::size_t>(password->data() - piece.data());
  const std::size_t to = from + password->size();
  if (password->data() < piece.data() || from >= piece.size()) {
    // A piece that starts inside the password is replaced whole, including any text behind it. One
    // that starts after the password is shown unchanged.
    return password->data() < piece.data() && password->data() + password->size() > piece.data()
               ? "(password)"
               : std::string(piece);
  }
  return std::string(piece.substr(0, from)) + "(password)" +
         (to < piece.size() ? std::string(piece.substr(to)) : std::string());
}

std::vector<Statement> statementsOf(std::string_view bytes, Port port) {
  std::vector<Statement> out;
  squishcfg::forEachLine(squishcfg::textOf(bytes, port), [&](const squishcfg::Line& line) {
    squishcfg::forEachRead(line, port, [&](const squishcfg::Read& read) {
      out.push_back(statementOf(line, read, port));
    });
  });
  return out;
}

// The numbers end at the "@", or at the end of the word without one. "2:201/329.0" is full,
// "201/330" and ".5" are links but not full, and "2:201/" is neither because its node is absent.
// zone may be set even when the word proves to be no link.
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
    // first always holds the digits not yet assigned. A separator after them makes them zone or
    // net, and whatever remains at the end is the node.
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
  // Anything left over spoils the address. Without a node, only a point alone is accepted, so
  // "2:.5" is refused.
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

// Parts the word leaves out come from before. After 2:201/329.0, "330" gives 2:201/330.0, "202/1"
// gives 2:202/1.0 and ".5" gives 2:201/329.5. The readAddress test ensures that the pieces cut
// below are plain digits.
std::optional<Node> readNode(std::string_view word, const Node& before) {
  const std::string_view numbers = word.substr(0, word.find('@'));
  if (!readAddress(numbers).link) {
    return std::nullopt;
  }
  auto number = [](std::string_view text) {
    unsigned value = 0;
    for (const char c : text) {
      // Cut to 16 bits after each digit, so 65537 becomes 1 and a long run of digits cannot
      // overflow.
      value = (value * 10 + static_cast<unsigned>(c - '0')) & 0xFFFFu;
    }
    return value;
  };
  Node n = before;
  std::string_view rest = numbers;
  const std::size_t colon = rest.find(':');
  const std::size_t slash = rest.find('/');
  if (colon != npos) {
    n.zone = number(rest.substr(0, colon));
    rest.remove_prefix(colon + 1);
  }
  if (slash != npos) {
    // The slash is looked up again because removing the zone has moved it; the earlier position
    // serves only to show that there is one.
    const std::size_t s = rest.find('/');
    n.net = number(rest.substr(0, s));
    rest.remove_prefix(s + 1);
  }
  const std::size_t dot = rest.find('.');
  // A dot in front means that only the point is given, so the node stays. Naming a node sets the
  // point back to 0 unless one follows.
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
  // "-p2:201/329.0" gives "2:201/329.0". A bare "-p" is too short and gives nothing.
  if (flag.size() > 2 && flag[0] == '-' && (flag[1] == 'p' || flag[1] == 'P')) {
    return flag.substr(2);
  }
  return std::nullopt;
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
  // Tag and path go by position alone, even if they look like flags; fitOf checks for that. From
  // the fourth word on, a leading "-" makes a flag, a digit or dot a link, and anything else is
  // ignored.
  for (std::size_t i = 3; i < statement.words.size(); ++i) {
    const std::string_view w = statement.words[i].text;
    (w.starts_with('-') ? area.flags : isLinkWord(w) ? area.links : area.ignored).push_back(w);
  }
  return area;
}

AreaFit fitOf(const Statement& s) {
  using Words = std::vector<std::string_view>;
  AreaFit result;
  const AreaReading area = readArea(s);
  if (const std::optional<Middle> middle = writtenMiddle(s)) {
    // tolvane's own line: its tag and path are the written middle, exactly
    // two words parted by one space.
    const std::size_t cut = s.kept.size();
    // Offsets in written and kept both count from the start of text, so they can be compared. If
    // the cut lies before the middle, the test below gives an empty piece instead of a negative
    // length.
    const std::size_t end = std::min(cut, middle->end);
    const std::string_view kept =
        s.text.substr(middle->at, end > middle->at ? end - middle->at : 0);
    const Words words = splitWords(kept);
    const bool cutInside = cut < middle->end;
    if (cutInside && words.size() < 2) {
      result.fit = Fit::Cut;
    } else if (words.size() < 2 ||
               std::any_of(words.begin() + 2, words.end(),
                           [](std::string_view w) { return !w.starts_with('-'); })) {
      // More flags before the end, as in a passthrough area's "-0 -$ -p...",
      // are what Squish reads them as.
      result.fit = Fit::Shifted;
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
  // A path implies a tag, so both can be dereferenced. A flag in either place shows that a word
  // before it is absent.
  if (area.tag->starts_with('-') || area.path->starts_with('-')) {
    result.fit = Fit::Shifted;
  }
  return result;
}

std::size_t Reading::count(std::string_view keyword) const {
  const auto it = keywords.find(upperCased(keyword));
  return it == keywords.end() ? 0 : it->second;
}

const OutboundReading* Reading::outboundFor(unsigned zone) const {
  if (!zoneTakesOutbound(static_cast<std::uint16_t>(zone))) {
    return nullptr;
  }
  const auto own = lastOutbound.find(zone);
  std::optional<std::size_t> used = lastZeroOutbound;
  // The indexes follow the reading order, so the greater one is the later line: a zone 0 line
  // after the zone's own line takes over, and one before it does not.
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
  return it != outbounds.end() && it->order == statement.order ? &*it : nullptr;
}

const squishcfg::Opened* Reading::openedOf(const Statement& statement) const {
  const auto it =
      std::lower_bound(opened.begin(), opened.end(), statement.order,
                       [](const OpenedReading& o, std::size_t order) { return o.order < order; });
  return it != opened.end() && it->order == statement.order ? &it->opened : nullptr;
}

Reading readConfiguration(std::string bytes, std::string name, std::string key, Port port,
                          const FileLookup* files) {
  Reading reading(port, files);
  reading.config.holdFirst(std::move(name), std::move(key), std::move(bytes));
  FirstWalk first(reading);
  reading.config.read(first);
  // Must wait for the whole walk, since a last OutBound line can change the answer for earlier
  // ones.
  resolveOutbounds(reading);
  openNamedFiles(reading, first.named());
  return reading;
}

bool RouteLine::is(std::string_view verb) const {
  return !words.empty() && sameLetters(words[0], verb);
}

bool RouteLine::hasVerb() const {
  const auto verbs = routeVerbs();
  return !words.empty() && std::any_of(verbs.begin(), verbs.end(), [this](std::string_view v) {
    return sameLetters(v, words[0]);
  });
}

std::span<const std::string_view> routeVerbs() {
  // Static, so the returned span stays valid after the call.
  static constexpr std::string_view verbs[] = {"Send",   "Route",  "HostRoute", "Leave", "Unleave",
                                               "Change", "Poll",   "Attach",    "Get",   "Update",
                                               "Dos",    "Define", "Sched"};
  return verbs;
}

void forEachRouteLine(std::string_view bytes, std::size_t file,
                      const std::function<void(const RouteLine&)>& each) {
  // Defines hold from the piece after their own to the end of the file, and start empty for each
  // file.
  std::vector<std::pair<std::string, std::string>> defines;
  squishcfg::forEachLine(bytes, [&](const squishcfg::Line& line) {
    std::string_view rest = line.bytes;
    bool continued = false;
    // Runs at least once, so an empty line still reaches the callback, with no words. A line of
    // 256 bytes gives a piece of 255 and one of 1, the second marked as continued.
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
      for (const auto& [token, replacement] : defines) {
        // Replaces the token anywhere, even inside a word, and is strict about letter case. The
        // search goes on behind the replacement, so one that holds its own token does not loop
        // forever.
        for (std::size_t at = text.find(token); at != npos && !token.empty();
             at = text.find(token, at + replacement.size())) {
          text.replace(at, token.size(), replacement);
        }
      }
      text = text.substr(0, text.find_first_of(";%"));
      r.text = std::move(text);
      std::size_t i = 0;
      // The words are views into r.text, so the text must be in its final place before it is
      // split. They hold only during the callback; a copied RouteLine would still point at this
      // one.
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
        // The value is all that follows the token, inner blanks included, not just the next word.
        // Without a value the token is replaced by nothing.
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
  // With no lookup, no file beside the text is found, and rules such as file-missing that depend
  // on one stay quiet.
  return readConfiguration(std::string(bytes), "SQUISH.CFG", "SQUISH.CFG", port, nullptr);
}

void forEachStatement(const Reading& reading, const std::function<void(const Statement&)>& each) {
  reading.config.walkAgain(
      [&](const squishcfg::Statement& read) { each(statementOf(read, reading.port)); });
}

}  // namespace tolvane::check
