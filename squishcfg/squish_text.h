#pragma once

// How Squish 1.12 takes the text of its configuration files apart, for
// every program that reads them: tolvane-nodes reads a few facts of
// SQUISH.CFG, tolvane-check reads all of it.
//
//  - Squish reads a file a line at a time with fgets(line, 4096, f), which
//    gives at most 4095 bytes, the LF counted: the 4096th byte of a line
//    starts a statement of its own, and so on.
//  - DOS, OS/2 and Windows builds read their files as text: CR LF ends a
//    line like LF, and the first Ctrl-Z (0x1A) ends the file. The Unix port
//    reads bytes: the CR of CR LF stays at the end of the line, and 0x1A is
//    a byte like any other.
//  - A statement's text ends at a NUL byte, then at its first ";".
//  - What is left is split into words at space, tab, newline and backspace;
//    a run of them parts two words, so an empty field leaves no word.
//  - The first word is the keyword, matched without regard to the case of
//    the letters a to z.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvane::squishcfg {

// Which build of Squish reads the files.
enum class Port : std::uint8_t {
  Dos,   // DOS, OS/2 and Windows: text files, CR LF a line end, Ctrl-Z their end
  Unix,  // the Unix port: bytes, the CR of CR LF part of the line
};

inline constexpr std::size_t npos = std::string_view::npos;
// The most bytes one read of a line gives, its LF counted.
inline constexpr std::size_t kReadBytes = 4095;
inline constexpr std::size_t kWordBuffer = 64;  // a word of this many bytes overruns it
inline constexpr std::size_t kWordTable = 128;  // as do this many words on a line
inline constexpr char kCtrlZ = '\x1A';

// Where the port stops reading `bytes`: at the first Ctrl-Z on DOS, OS/2
// and Windows; at their end on the Unix port.
std::size_t textEnd(std::string_view bytes, Port port);
inline std::string_view textOf(std::string_view bytes, Port port) {
  return bytes.substr(0, textEnd(bytes, port));
}

struct Line {
  std::size_t number = 0;  // from 1
  std::string_view bytes;  // everything before the LF
  bool lf = false;
  bool crlf = false;  // ends in CR LF

  // The line as its writer meant it, without the CR of CR LF.
  std::string_view written() const { return crlf ? bytes.substr(0, bytes.size() - 1) : bytes; }
  // The bytes the port reads before the LF: DOS drops the CR of CR LF.
  std::string_view readBytes(Port port) const { return port == Port::Dos ? written() : bytes; }
};

// Each line of `bytes`, in order: each(const Line&).
template <typename Each>
void forEachLine(std::string_view bytes, Each&& each) {
  const char* at = bytes.data();
  const char* const end = at + bytes.size();
  Line line;
  while (at != end) {
    const void* const lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
    const char* const stop = lf == nullptr ? end : static_cast<const char*>(lf);
    ++line.number;
    line.bytes = {at, static_cast<std::size_t>(stop - at)};
    line.lf = lf != nullptr;
    line.crlf = line.lf && stop != at && stop[-1] == '\r';
    each(static_cast<const Line&>(line));
    at = line.lf ? stop + 1 : end;
  }
}

// One read of a line: a statement's text.
struct Read {
  std::string_view text;
  bool continued = false;  // a later read of its line
  bool last = true;        // the read that ends its line
};

// Whether Squish needs more than one read for `line`.
inline bool readsMoreThanOnce(const Line& line, Port port) {
  return line.readBytes(port).size() > (line.lf ? kReadBytes - 1 : kReadBytes);
}

// The reads Squish makes of `line`, in order: each(const Read&).
template <typename Each>
void forEachRead(const Line& line, Port port, Each&& each) {
  std::string_view text = line.readBytes(port);
  const std::size_t room = line.lf ? kReadBytes - 1 : kReadBytes;
  bool continued = false;
  while (text.size() > room) {
    each(Read{text.substr(0, kReadBytes), continued, false});
    text.remove_prefix(kReadBytes);
    continued = true;
  }
  each(Read{text, continued, true});
}

// Where a statement's text is cut: at its first NUL, then at its first ";".
struct Cut {
  std::size_t nul = npos;
  std::size_t semicolon = npos;  // before any NUL
  std::string_view kept;         // the text before both
};
Cut cutOf(std::string_view text);

// Space, tab, newline and backspace.
inline bool isSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\b';
}

// The words of a statement's text, one after the other, up to its first
// NUL or ";". Long words are passed over sixteen bytes at a time.
class Words {
 public:
  explicit Words(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}
  // The next word; empty when there is none.
  std::string_view next();

 private:
  const char* at_;
  const char* end_;
};

// a to z as A to Z, every other byte as it is.
inline char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Whether two words are the same with the letters a to z folded.
inline bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) {
      return false;
    }
  }
  return true;
}
std::string upperCased(std::string_view text);  // as Squish keeps tags

// The keywords DOS and Windows Squish know, spelt as Squish's documentation
// does.
std::span<const std::string_view> keywords();
// Whether `word` is a keyword of the port's builds: Feature32 only OS/2
// Squish and the Unix port know, and of these Port::Dos stands for the
// builds that do not.
bool isKeyword(std::string_view word, Port port);
// Whether `keyword` declares an area: EchoArea, NetArea, BadArea, DupeArea
// or LocalArea, whose second word is the area's path.
inline bool declaresArea(std::string_view keyword) {
  // Told apart by their first letter, then compared whole.
  switch (keyword.empty() ? '\0' : asciiUpper(keyword[0])) {
    case 'E':
      return sameLetters(keyword, "EchoArea");
    case 'N':
      return sameLetters(keyword, "NetArea");
    case 'B':
      return sameLetters(keyword, "BadArea");
    case 'D':
      return sameLetters(keyword, "DupeArea");
    case 'L':
      return sameLetters(keyword, "LocalArea");
    default:
      return false;
  }
}

// Whether some build of Squish knows `word` as a keyword.
bool anyBuildKnows(std::string_view word);

// Whether `path` begins with a drive: a letter and ":".
bool hasDrive(std::string_view path);

// The path Squish holds for an area after reading its line. DOS, OS/2 and
// Windows drop one trailing backslash, unless the path is a drive's root
// such as D:\ (so "\" is held as an empty path); the Unix port drops a
// trailing backslash and then a trailing slash, drive or not.
std::string_view heldPath(std::string_view path, Port port = Port::Dos);

// The folder that `path` names, without the separators at its end ("/",
// and for DOS "\" too); none for an empty path, a root ("/", "\", "C:\")
// or ".", which are there already.
std::optional<std::string_view> namedFolder(std::string_view path, Port port);

// The folder that holds `path`, as namedFolder gives it; none for a name in
// the folder Squish runs in.
std::optional<std::string_view> folderAbove(std::string_view path, Port port);

// Whether mail of `zone` may go to a later OutBound line: zones from 4096
// to 65534 always keep to the main outbound.
inline bool zoneTakesOutbound(std::uint16_t zone) {
  return zone < 4096 || zone == 65535;
}
// The zone a later OutBound line takes, from its third word (none: 0, for
// every zone).
std::uint16_t outboundZone(std::string_view word);
// Whether a later OutBound line for `lineZone` takes the mail of `zone`;
// of those that do, Squish uses the last.
inline bool outboundTakes(std::uint16_t lineZone, std::uint16_t zone) {
  return zoneTakesOutbound(zone) && zoneTakesOutbound(lineZone) &&
         (lineZone == zone || lineZone == 0);
}

// Secure switches secure mode each time Squish reads it: an odd count
// leaves it on.
inline bool secureModeOn(std::size_t secureStatements) {
  return secureStatements % 2 == 1;
}

}  // namespace tolvane::squishcfg
