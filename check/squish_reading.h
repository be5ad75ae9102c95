#pragma once

// What tolvane-check reads of a Squish 1.12 configuration: SQUISH.CFG with
// the files it includes and its routing file, taken apart as Squish takes
// them (squishcfg/: the 4095-byte reads, the Ctrl-Z of DOS text, the NUL
// and ";" cuts, the words, the keywords, the includes read in place), and
// what it makes of the statements that matter to a converted system.
//
//  - An area line is keyword, tag, path, then flags ("-...") and links.
//  - The first OutBound names the main outbound; every later one names a
//    directory and a zone (0 when none is given).
//  - Include, Compress and Routing files are opened from Squish's current
//    directory, the checked file's folder.
//
// The reading keeps what the rules ask of the whole (addresses, areas,
// Outbound lines, includes, passwords) but no statement: the statements are
// read again, one at a time, for the rules that look at each, so that a
// large file costs little more than its bytes.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "squishcfg/configuration.h"
#include "squishcfg/files.h"
#include "squishcfg/squish_text.h"

namespace tolvane::check {

using squishcfg::asciiUpper;
using squishcfg::Entry;
using squishcfg::FileLookup;
using squishcfg::FoundFile;
using squishcfg::isSeparator;
using squishcfg::kMostBytesInAll;
using squishcfg::kMostFileBytes;
using squishcfg::kMostFiles;
using squishcfg::kReadBytes;
using squishcfg::kWordBuffer;
using squishcfg::kWordTable;
using squishcfg::MemoryFiles;
using squishcfg::NameParts;
using squishcfg::namePartsOf;
using squishcfg::npos;
using squishcfg::Port;
using squishcfg::sameLetters;
using squishcfg::upperCased;

// Where a finding stands: a file of the reading (0 the checked one) and a
// line of it, from 1.
using At = squishcfg::Position;
using IncludeReading = squishcfg::Include;

// Whether `word` is a keyword the port's Squish knows (Feature32: OS/2 and
// the Unix port only, so not Port::Dos).
bool isSquishKeyword(std::string_view word, Port port = Port::Dos);
bool allDigits(std::string_view text);
std::vector<std::string_view> splitWords(std::string_view text);

struct Word {
  std::string_view text;
  std::size_t at;  // offset in the statement's text
};

// One statement as Squish reads it: a line, or a read of a line of 4095
// bytes or more.
struct Statement {
  std::size_t file = 0;  // the file of the reading it stands in
  std::size_t line = 0;
  std::size_t order = 0;         // its place among all statements Squish reads, from 0
  std::size_t lineLength = 0;    // the bytes the port reads of its line before the LF
  bool continued = false;        // a later read of its line
  bool lastPiece = true;         // the read that ends its line
  std::string_view text;         // the read as the port gives it
  std::string_view written;      // the same, without the CR of CR LF
  std::size_t nul = npos;        // the first NUL in text
  std::size_t semicolon = npos;  // the first ";" before any NUL
  std::string_view kept;         // text up to the NUL and the ";"
  std::vector<Word> words;       // kept, split into words

  At at() const { return {file, line}; }
  std::string_view word(std::size_t i) const { return i < words.size() ? words[i].text : ""; }
  bool is(std::string_view keyword) const;
  bool isArea() const;
  // Whether its first word is a keyword some build of Squish knows (the CR
  // of CR LF aside): what a finding may quote of a statement that is none
  // is at most the first 20 bytes of that word.
  bool known() const;
  // The password of a Password line, which no finding shows.
  std::optional<std::string_view> password() const;
};

// NetFile's directories: its words but the keyword and the NoArc flag.
std::vector<std::string_view> netFileDirs(const Statement& statement);

// `piece`, a part of the statement's text, as a finding may show it: a
// password in it reads "(password)".
std::string shown(const Statement& statement, std::string_view piece);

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
using squishcfg::zoneTakesOutbound;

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

  // A later line whose zone's mail Squish may send to a later line (no
  // zone from 4096 to 65534).
  bool takesZone() const { return !main && zoneTakesOutbound(static_cast<std::uint16_t>(zone)); }
  // Whether Squish sends mail to this line's directory: the first OutBound,
  // or a later line for such a zone that no line after it takes over.
  bool used() const { return main || (takenBy == nullptr && takesZone()); }
};

// One file of the reading: the checked file, an included one, the routing
// file or a Compress file.
struct SourceFile {
  std::string name;
  std::string_view bytes;  // the whole file
  std::string_view text;   // what the port reads of it: on DOS, up to its first Ctrl-Z
  bool routing = false;
  bool compress = false;
  bool binary = false;  // a NUL in its first 4096 bytes: no rule reads it
  // Words, but no line that begins with what Squish reads in such a file
  // (a keyword, a verb of the routing file, a word of an Archiver block):
  // no other rule reads it either.
  bool foreign = false;
  std::size_t lines = 0;  // that the port reads
  // Its line ends: the first line in CR LF and how many, the first that
  // ends in LF alone, the first whose end differs from the first line's.
  std::size_t firstCrlf = 0, crlfLines = 0, firstLf = 0, firstMixed = 0;
  // Lines whose last word the Unix port reads with the CR of CR LF.
  std::size_t firstCrKept = 0, crKeptLines = 0;
  // Lines with a path that holds a drive letter or a backslash.
  std::size_t firstDosPath = 0, dosPathLines = 0;
  std::string dosPath;  // the first such path
  // On DOS, a Ctrl-Z before something it keeps Squish from reading: its
  // line, whether the rest of that line holds something, and the lines of
  // the file after it.
  std::size_t ctrlZLine = 0;
  bool ctrlZRestOfLine = false;
  std::size_t linesInAll = 0;
};

struct PasswordReading {
  At at;
  std::size_t order = 0;
  std::string_view address;
  std::optional<Node> node;           // the address, when it is one in full
  std::optional<std::size_t> length;  // the password's, when there is one
};

// A program that an Archiver block's Add or Extract line runs, as the Unix
// port reads the block: it passes over the lines that begin with DOS, OS2 or
// NT, and reads a line that begins with UNIX without that word.
struct ArchiverProgram {
  At at;
  std::string_view archiver;  // the block's name as written
  std::string_view verb;      // "Add" or "Extract"
  std::string_view program;   // the first word after the verb
};

// A file named by a Compress statement, and the archivers it defines.
struct CompressReading {
  std::size_t order = 0;
  std::string_view name;
  bool found = false;                     // read, and a text that Squish reads archivers from
  std::size_t file = 0;                   // found: the file of the reading
  std::vector<std::string> archivers;     // upper-cased
  std::vector<ArchiverProgram> programs;  // found, on the Unix port
};

// A path that a statement names, where it stands.
struct PathSeen {
  At at;
  std::size_t order = 0;
  std::string_view path;
};

// What became of a file that a Compress or Routing statement names.
struct OpenedReading {
  std::size_t order = 0;
  squishcfg::Opened opened;
};

struct DomainSeen {
  At at;
  std::string_view word;     // the address as written
  std::string_view address;  // without its "@domain"
};

struct Reading {
  Reading(Port port, const FileLookup* lookup) : port(port), config(port, lookup) {}

  Port port = Port::Dos;
  squishcfg::Configuration config;  // the files read and the includes, with their bytes
  std::deque<SourceFile> files;     // the checked one first, each file read once
  std::size_t statements = 0;

  std::optional<At> firstAddress;
  std::size_t firstAddressOrder = 0;
  std::optional<unsigned> mainZone;    // the first Address's zone
  std::optional<Node> mainNode;        // the first Address in numbers
  std::vector<unsigned> addressZones;  // the Address lines' zones, each once, in order
  std::vector<Node> ownNodes;          // every Address line's addresses
  std::vector<AreaReading> areas;
  std::vector<OutboundReading> outbounds;
  std::vector<PathSeen> inbounds;  // the directories of the NetFile lines
  // Indexes into outbounds: the last later line of each zone, and of zone 0.
  std::map<unsigned, std::size_t> lastOutbound;
  std::optional<std::size_t> lastZeroOutbound;
  std::vector<PasswordReading> passwords;
  std::vector<CompressReading> compresses;
  std::vector<OpenedReading> opened;  // of each Compress and Routing statement, in order
  std::optional<DomainSeen> firstDomain;
  std::map<std::string, std::size_t> keywords;  // upper-cased: how many statements of each
  std::optional<std::size_t> routingFile;       // the file the last Routing names, when read

  const std::vector<IncludeReading>& includes() const { return config.includes(); }
  const std::vector<At>& secures() const { return config.secures(); }
  // The last line of the checked file, where what is missing is reported.
  std::size_t lastLine() const { return files.empty() || files[0].lines == 0 ? 1 : files[0].lines; }
  std::size_t count(std::string_view keyword) const;
  // Whether every Include was followed, so that what is missing is missing.
  bool wholeRead() const { return config.wholeRead(); }
  // The later Outbound line Squish uses for mail of `zone`, if any.
  const OutboundReading* outboundFor(unsigned zone) const;
  // What Squish makes of `statement` when it is an OutBound line.
  const OutboundReading* outboundOf(const Statement& statement) const;
  const IncludeReading* includeOf(const Statement& statement) const {
    return config.includeAt(statement.order);
  }
  // What became of the file a Compress or Routing statement names.
  const squishcfg::Opened* openedOf(const Statement& statement) const;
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
  // Whether it begins with a verb of the routing file.
  bool hasVerb() const;
};
void forEachRouteLine(std::string_view bytes, std::size_t file,
                      const std::function<void(const RouteLine&)>& each);
// The verbs of the routing file, spelt as Squish's documentation does.
std::span<const std::string_view> routeVerbs();

// Reads the checked file and every file it includes, as Squish does, and
// the Compress files and routing file it names. `files` finds the others
// (none: only the checked file is read).
// `key` tells the checked file apart from the files it includes.
Reading readConfiguration(std::string bytes, std::string name, std::string key, Port port,
                          const FileLookup* files);
// One file alone.
Reading readSquishConfig(std::string_view bytes, Port port);

// Every statement Squish reads, in its order, the included files' in place
// of their Include.
void forEachStatement(const Reading& reading, const std::function<void(const Statement&)>& each);

}  // namespace tolvane::check
