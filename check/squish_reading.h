#pragma once

// How Squish 1.12's configuration reader takes SQUISH.CFG apart, and what it
// makes of the statements that matter to a converted system. tolvane-check
// looks at a file only through this reading.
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

#include <cstddef>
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
bool allDigits(std::string_view text);
std::vector<std::string_view> splitWords(std::string_view text);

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
  std::size_t line = 0;
  bool continued = false;        // a later piece of its line
  bool lastPiece = true;         // the piece that ends its line
  std::string_view text;         // the piece as the port reads it
  std::string_view written;      // the same, without the CR of CR LF
  std::size_t nul = npos;        // the first NUL in text
  std::size_t semicolon = npos;  // the first ";" before any NUL
  std::string_view kept;         // text up to the NUL and the ";"
  std::vector<Word> words;       // kept, split into words

  std::string_view word(std::size_t i) const { return i < words.size() ? words[i].text : ""; }
  bool is(std::string_view keyword) const;
  bool isArea() const;
};

// An address word, "zone:net/node.point@domain", as far as the checks need
// it.
struct AddressWord {
  std::optional<unsigned> zone;  // the number before ":", when there is one
  bool full = false;             // zone, net and node all given
  bool link = false;             // a link as area lines list them: 2:201/330, 330, .7
  std::size_t at = npos;         // where "@domain" begins
};
AddressWord readAddress(std::string_view word);

// A word without the CR that the Unix port keeps on a line's last word.
std::string_view withoutCr(std::string_view word);

// A link on an area line: an address in full or in the short forms that
// follow the one before it (330, .7). The Unix port's CR on the last word
// does not make it another word.
bool isLink(std::string_view word);

// The words joined by one blank each.
std::string joined(const std::vector<std::string_view>& words);

// An area flag "-p<address>" (either case of the p): the address, the
// area's primary one.
std::optional<std::string_view> primaryAddress(std::string_view flag);

// Squish takes a later Outbound line for mail of its zone unless the zone
// is from 4096 to 65534.
bool zoneTakesOutbound(unsigned zone);

// A zone as Squish's number reading takes it: an optional sign and the
// leading digits, 0 when there are none, kept to 16 bits.
unsigned zoneNumber(std::string_view word);

struct AreaReading {
  const Statement* statement = nullptr;
  std::optional<std::string_view> tag;
  std::optional<std::string_view> path;
  std::vector<std::string_view> flags;  // the words after the path that start with "-"
  std::vector<std::string_view> links;  // the other words after the path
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
  std::vector<std::string_view> strays;  // words after the path that Squish takes as links
};

// tolvane's own area lines are told by their end, " -f -p<address>" or
// " -$ -p<address>": their tag and path are what stands between the keyword
// and that end. Any other area line must look like one as Squish reads it.
AreaFit fitOf(const Statement& statement);

struct OutboundReading {
  const Statement* statement = nullptr;
  bool main = false;                    // the first OutBound
  std::optional<std::string_view> dir;  // the first word after the keyword
  unsigned zone = 0;                    // later lines: the zone they take
  // Later lines: the line Squish uses instead of this one for its zone (for
  // zone 0, for every zone), or none when this one is used.
  const OutboundReading* takenBy = nullptr;
};

struct Reading {
  Port port = Port::Dos;
  std::vector<Line> lines;
  std::vector<Statement> statements;

  const Statement* firstAddress = nullptr;
  std::optional<unsigned> mainZone;    // the first Address's zone
  std::vector<unsigned> addressZones;  // the Address lines' zones, each once, in order
  std::vector<AreaReading> areas;
  std::vector<OutboundReading> outbounds;
  // Indexes into outbounds: the last later line of each zone, and of zone 0.
  std::map<unsigned, std::size_t> lastOutbound;
  std::optional<std::size_t> lastZeroOutbound;

  // The last line of the file, where what is missing from it is reported.
  std::size_t lastLine() const { return lines.empty() ? 1 : lines.back().number; }
  // The later Outbound line Squish uses for mail of `zone`, if any.
  const OutboundReading* outboundFor(unsigned zone) const;
  // What Squish makes of `statement` when it is an OutBound line.
  const OutboundReading* outboundOf(const Statement& statement) const;
};

Reading readSquishConfig(std::string_view bytes, Port port);

}  // namespace tolvane::check
