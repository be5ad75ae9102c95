#pragma once

// How Squish 1.12's configuration reader takes SQUISH.CFG apart, with the
// files it includes and its routing file, and what it makes of the
// statements that matter to a converted system. tolvane-check looks at a
// configuration only through this reading.
//
//  - The file is read 4096 bytes at a time. A line of 4096 bytes or more
//    before its LF is cut there, and the rest is read as a statement of its
//    own (again 4096 bytes at most, the LF counted).
//  - DOS, OS/2 and Windows builds read the file as text: CR LF ends a line
//    like LF. The Unix port reads bytes, so the CR stays at the end of the
//    line's text.
//  - A statement's text ends at a NUL byte, then at its first ";".
//  - What is left is split into words at space, tab, newline and backspace;
//    a run of them parts two words, so an empty field leaves no word.
//  - The first word is the keyword, matched without regard to case.
//  - An area line is keyword, tag, path, then flags ("-...") and links.
//  - The first OutBound names the main outbound; every later one names a
//    directory and a zone (0 when none is given).
//  - An Include's file is read at that point, as if its lines stood there;
//    Include, Compress and Routing files are opened from Squish's current
//    directory, the checked file's folder.
//
// The reading keeps what the rules ask of the whole (addresses, areas,
// Outbound lines, includes, passwords) but no statement: the statements are
// read again, one at a time, for the rules that look at each, so that a
// large file costs little more than its bytes.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::check {

// Which build of Squish reads the file.
enum class Port {
  Dos,   // DOS, OS/2 and Windows: CR LF is a line end
  Unix,  // the Unix port: the CR of CR LF is part of the line
};

inline constexpr std::size_t kChunkBytes = 4096;
inline constexpr std::size_t kWordBuffer = 64;
inline constexpr std::size_t kWordTable = 128;
inline constexpr std::size_t npos = std::string_view::npos;

// The keywords Squish knows, spelt as its documentation does.
std::span<const std::string_view> squishKeywords();
bool isSquishKeyword(std::string_view word);

bool isSeparator(char c);
char asciiUpper(char c);  // a to z as A to Z, every other byte as it is
bool sameLetters(std::string_view a, std::string_view b);  // ASCII letters folded
std::string upperCased(std::string_view text);             // as Squish keeps tags
bool allDigits(std::string_view text);
std::vector<std::string_view> splitWords(std::string_view text);

// Where a finding stands: a file of the reading (0 the checked one) and a
// line of it, from 1.
struct At {
  std::size_t file = 0;
  std::size_t line = 1;
};

struct Line {
  std::size_t number;      // from 1
  std::string_view bytes;  // everything before the LF
  bool lf = false;
  bool crlf = false;  // ends in CR LF

  // The line as its writer meant it, without the CR of CR LF.
  std::string_view written() const { return crlf ? bytes.substr(0, bytes.size() - 1) : bytes; }
  // How many bytes the port reads before the LF.
  std::size_t readLength(Port port) const;
};

struct Word {
  std::string_view text;
  std::size_t at;  // offset in the statement's text
};

// One statement as Squish reads it: a line, or a piece of a line of 4096
// bytes or more.
struct Statement {
  std::size_t file = 0;  // the file of the reading it stands in
  std::size_t line = 0;
  std::size_t order = 0;         // its place among all statements Squish reads, from 0
  std::size_t lineLength = 0;    // the bytes the port reads of its line before the LF
  bool continued = false;        // a later piece of its line
  bool lastPiece = true;         // the piece that ends its line
  std::string_view text;         // the piece as the port reads it
  std::string_view written;      // the same, without the CR of CR LF
  std::size_t nul = npos;        // the first NUL in text
  std::size_t semicolon = npos;  // the first ";" before any NUL
  std::string_view kept;         // text up to the NUL and the ";"
  std::vector<Word> words;       // kept, split into words

  At at() const { return {file, line}; }
  std::string_view word(std::size_t i) const { return i < words.size() ? words[i].text : ""; }
  bool is(std::string_view keyword) const;
  bool isArea() const;
  // The password of a Password line, which no finding shows.
  std::optional<std::string_view> password() const;
};

// `piece`, a part of the statement's text, as a finding may show it: a
// password in it reads "(password)".
std::string shown(const Statement& statement, std::string_view piece);

// Each line of `bytes`, in order.
void forEachLine(std::string_view bytes, const std::function<void(const Line&)>& each);
// The statements Squish reads from one file's bytes.
std::vector<Statement> statementsOf(std::string_view bytes, Port port);

// An address word, "zone:net/node.point@domain", as far as the checks need
// it.
struct AddressWord {
  std::optional<unsigned> zone;  // the number before ":", when there is one
  bool full = false;             // zone, net and node all given
  bool link = false;             // a link as area lines list them: 2:201/330, 330, .7
  std::size_t at = npos;         // where "@domain" begins
};
AddressWord readAddress(std::string_view word);

// A node's address in numbers.
struct Node {
  unsigned zone = 0, net = 0, node = 0, point = 0;
  friend bool operator==(const Node&, const Node&) = default;
  friend auto operator<=>(const Node&, const Node&) = default;
};
std::string nodeText(const Node& node);  // zone:net/node.point
// An address word read in full, or in a short form after `before` as a
// link is (330 the node 330 of before's net, .7 a point of before's node).
std::optional<Node> readNode(std::string_view word, const Node& before);

// A word without the CR that the Unix port keeps on a line's last word.
std::string_view withoutCr(std::string_view word);

// The words joined by one blank each.
std::string joined(const std::vector<std::string_view>& words);

// An area flag "-p<address>" (either case of the p): the address, the
// area's primary one.
std::optional<std::string_view> primaryAddress(std::string_view flag);

// Squish takes a later Outbound line for mail of its zone unless the zone
// is from 4096 to 65534.
bool zoneTakesOutbound(unsigned zone);

// A word after an area's path that Squish takes as a link: one that begins
// with a digit or ".". Other words that are no flags it ignores.
bool isLinkWord(std::string_view word);

struct AreaReading {
  At at;
  std::size_t order = 0;
  std::string_view keyword;
  std::optional<std::string_view> tag;
  std::optional<std::string_view> path;
  std::vector<std::string_view> flags;    // the words after the path that start with "-"
  std::vector<std::string_view> links;    // the words after the path that Squish takes as links
  std::vector<std::string_view> ignored;  // and the other words after the path

  bool is(std::string_view kind) const;
  // The tag as Squish keeps it, upper-cased: the same area for every
  // declaration.
  std::string tagKey() const { return upperCased(tag.value_or("")); }
};
AreaReading readArea(const Statement& statement);

// The path as Squish stores it for an area: without one trailing backslash,
// unless the path is a drive's root.
std::string_view storedPath(std::string_view path);

// Whether Squish reads the tag and path of an area line as written.
enum class Fit {
  AsWritten,
  Shifted,    // the tag and path Squish takes are not the ones written
  Cut,        // the ";" or a NUL leaves no path
  BlankEdge,  // the right words, but without a blank at the edge of one
};

struct AreaFit {
  Fit fit = Fit::AsWritten;
  std::vector<std::string_view> strays;  // written as the tag or path, read as words after it
};

// tolvane's own area lines are told by " -f -p<address>" or " -$ -p<address>"
// after the path: their tag and path are what stands between the keyword
// and that. Any other area line must look like one as Squish reads it.
AreaFit fitOf(const Statement& statement);

struct OutboundReading {
  At at;
  std::size_t order = 0;
  bool main = false;                    // the first OutBound
  std::optional<std::string_view> dir;  // the first word after the keyword
  unsigned zone = 0;                    // later lines: the zone they take
  // Later lines: the line Squish uses instead of this one for its zone (for
  // zone 0, for every zone), or none when this one is used.
  const OutboundReading* takenBy = nullptr;
};

// The files Squish opens by name from its current directory, found by the
// program beside the checked file, or in memory by the tests.
struct FoundFile {
  enum class Kind { Found, Missing, Unreadable, TooLarge };
  Kind kind = Kind::Missing;
  std::string name;   // as the findings name it
  std::string key;    // the same for one file however it was named
  std::string bytes;  // Found: the whole file
  std::string why;    // Unreadable: the reason
};

class FileLookup {
 public:
  virtual ~FileLookup() = default;
  // The file at `parts` (folder parts, then its name) below the checked
  // file's folder, each part matched in any case when `anyCase` (DOS), else
  // exactly. A file of more than `mostBytes` is TooLarge.
  virtual FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                         std::size_t mostBytes) const = 0;
};

// How a name Squish opens is looked up: by its parts, or not at all when it
// names a drive or starts at the root.
struct NameParts {
  bool lookedUp = false;
  std::vector<std::string_view> parts;
};
NameParts namePartsOf(std::string_view name);

// One file of the reading: the checked file, an included one or the
// routing file.
struct SourceFile {
  std::string name;
  std::string key;
  std::string bytes;
  bool routing = false;
  bool binary = false;  // a NUL in its first 4096 bytes: no rule reads it
  std::size_t lines = 0;
  // Its line ends: the first line in CR LF and how many, the first that
  // ends in LF alone, the first whose end differs from the first line's.
  std::size_t firstCrlf = 0, crlfLines = 0, firstLf = 0, firstMixed = 0;
  // Lines whose last word the Unix port reads with the CR of CR LF.
  std::size_t firstCrKept = 0, crKeptLines = 0;
  // Lines with a path that holds a drive letter or a backslash.
  std::size_t firstDosPath = 0, dosPathLines = 0;
  std::string dosPath;  // the first such path
};

// What became of an Include.
struct IncludeReading {
  enum class Kind { Read, NotLookedUp, Missing, Unreadable, Loop, TooMuch };
  At at;
  std::size_t order = 0;
  Kind kind = Kind::Read;
  std::string_view name;
  std::size_t file = 0;  // Read, Loop: the file
  std::string why;       // Unreadable: the reason; TooMuch: the limit
};

struct PasswordReading {
  At at;
  std::size_t order = 0;
  std::string_view address;
  std::optional<Node> node;           // the address, when it is one in full
  std::optional<std::size_t> length;  // the password's, when there is one
};

// A file named by a Compress statement, and the archivers it defines.
struct CompressReading {
  std::size_t order = 0;
  std::string_view name;
  bool found = false;
  std::vector<std::string> archivers;  // upper-cased
};

struct DomainSeen {
  At at;
  std::string_view word;     // the address as written
  std::string_view address;  // without its "@domain"
};

inline constexpr std::size_t kMostFileBytes = 2u << 20;
inline constexpr std::size_t kMostFiles = 64;
inline constexpr std::size_t kMostBytesInAll = 8u << 20;

struct Reading {
  Port port = Port::Dos;
  std::deque<SourceFile> files;  // the checked one first, each file read once
  std::size_t statements = 0;

  std::optional<At> firstAddress;
  std::size_t firstAddressOrder = 0;
  std::optional<unsigned> mainZone;    // the first Address's zone
  std::optional<Node> mainNode;        // the first Address in numbers
  std::vector<unsigned> addressZones;  // the Address lines' zones, each once, in order
  std::vector<Node> ownNodes;          // every Address line's addresses
  std::vector<AreaReading> areas;
  std::vector<OutboundReading> outbounds;
  // Indexes into outbounds: the last later line of each zone, and of zone 0.
  std::map<unsigned, std::size_t> lastOutbound;
  std::optional<std::size_t> lastZeroOutbound;
  std::vector<IncludeReading> includes;
  std::vector<PasswordReading> passwords;
  std::vector<CompressReading> compresses;
  std::vector<At> secures;
  std::optional<DomainSeen> firstDomain;
  std::map<std::string, std::size_t> keywords;  // upper-cased: how many statements of each
  std::optional<std::size_t> routingFile;       // the file the last Routing names, when read
  std::optional<At> routingAt;
  bool limitsReached = false;

  // The last line of the checked file, where what is missing is reported.
  std::size_t lastLine() const { return files.empty() || files[0].lines == 0 ? 1 : files[0].lines; }
  std::size_t count(std::string_view keyword) const;
  // Whether every Include was followed, so that what is missing is missing.
  bool wholeRead() const;
  // The later Outbound line Squish uses for mail of `zone`, if any.
  const OutboundReading* outboundFor(unsigned zone) const;
  // What Squish makes of `statement` when it is an OutBound line.
  const OutboundReading* outboundOf(const Statement& statement) const;
  const IncludeReading* includeOf(const Statement& statement) const;
};

// The routing file as Squish's routing reader takes it: lines read 255
// bytes at a time (a longer line is read in pieces, the rest as lines of
// their own), CR and LF stripped, each Define's token replaced in the lines
// after it, cut at ";" and "%", split at blanks and tabs.
inline constexpr std::size_t kRouteLineBytes = 255;
inline constexpr std::size_t kRouteWordBuffer = 64;
inline constexpr std::size_t kRouteWords = 64;

struct RouteLine {
  std::size_t file = 0;
  std::size_t line = 0;
  std::size_t length = 0;  // the bytes of the whole line before its LF
  bool continued = false;  // a later piece of its line
  std::string text;        // as read, the tokens replaced and the cut made
  std::vector<std::string_view> words;

  At at() const { return {file, line}; }
  bool is(std::string_view verb) const;
};
void forEachRouteLine(std::string_view bytes, std::size_t file,
                      const std::function<void(const RouteLine&)>& each);
// The verbs of the routing file, spelt as Squish's documentation does.
std::span<const std::string_view> routeVerbs();

// Reads the checked file and every file it includes, as Squish does, and
// the routing file it names. `files` finds the others (none: only the
// checked file is read).
// `key` tells the checked file apart from the files it includes.
Reading readConfiguration(std::string bytes, std::string name, std::string key, Port port,
                          const FileLookup* files);
// One file alone.
Reading readSquishConfig(std::string_view bytes, Port port);

// Every statement Squish reads, in its order, the included files' in place
// of their Include.
void forEachStatement(const Reading& reading, const std::function<void(const Statement&)>& each);

}  // namespace tolvane::check
