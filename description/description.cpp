/*
 * Turns an Image into description text and such text back into an Image. Printing goes through
 * Printer, which appends one statement a line and escapes free text; values that reading would
 * derive by itself are mostly left out. Reading goes line by line through Reader, which splits
 * each line into words, dispatches on the first one and fills a single Image. The Reader also
 * remembers which piece the last statement opened, because bytes lines carry no target of their
 * own, so the order of statements matters. Both directions share one escape, and a statement that
 * cannot be read ends the whole read with a DescriptionError that names its line.
 */
#include "description/description.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "fastecho/address.h"

namespace tolvane::description {
namespace {

// ---- the escape, both ways --------------------------------------------------

constexpr char kEscape = '%';

// A space counts as plain here; whether it may stand as it is depends on its place, which
// escaped() decides. The parameter is unsigned so that bytes from 0x80 up compare as 128 to 255
// and fail the upper bound.
bool plainByte(unsigned char c) {
  return c != kEscape && c >= 0x20 && c < 0x7F;
}

// Gives -1 for anything that is not a hexadecimal digit, so callers must test for a negative
// result before they calculate with it.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Never returns, and the parsers rely on that: the code behind a failed check uses the checked
// positions and values without testing them again.
[[noreturn]] void fail(int line, const std::string& what) {
  throw DescriptionError("line " + std::to_string(line) + ": " + what);
}

// Undoes escaped(). Decoded bytes are not looked at again, so "%2520" gives the text "%20" and not
// a space. An escape cut short by the end of the text, such as "a%2", fails like one with wrong
// digits.
std::string unescaped(std::string_view text, int line) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      fail(line, "\"%\" must be followed by two hexadecimal digits");
    }
    out += static_cast<char>(high * 16 + low);
    // Skips the two digits; the loop's own step passes the percent sign.
    i += 2;
  }
  return out;
}

// ---- printing -----------------------------------------------------------------

std::string hex(std::uint32_t value, int digits) {
  char text[16];
  // The digits argument is a minimum width filled with zeros: 0x40 prints as 0x0040 with 4 and as
  // 0x40 with 0. The longest result, 0x and eight digits, fits the buffer.
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string address(std::uint16_t zone, std::uint16_t net, std::uint16_t node,
                    std::uint16_t point) {
  return addressText({zone, net, node, point});
}

// "0-3,7": runs of consecutive numbers as ranges.
std::string numberList(const std::vector<std::uint16_t>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    // The sum is done in int, so 65535 + 1 does not wrap to 0 and join a following 0 to the run.
    // For 0, 1, 2, 3, 7 the first pass stops with j at 3 and writes "0-3", and the next one starts
    // at the 7.
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) {
      ++j;
    }
    if (!out.empty()) {
      out += ',';
    }
    out += std::to_string(numbers[i]);
    if (j > i) {
      out += '-' + std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return out;
}

// Appends to a string it does not own, which must outlive it. Text handed to line() must hold no
// newline, since the reader would take what follows as a new statement; escaping the free texts
// first ensures that.
class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void line(std::string_view text) {
    out_ += text;
    out_ += '\n';
  }
  void blank() { out_ += '\n'; }
  // A comment stays on its line: a control byte in it is escaped.
  void notes(const std::vector<std::string>& lines) {
    for (const std::string& text : lines) {
      out_ += "# ";
      for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
          // Only bytes below 0x20 are replaced, so a newline becomes %0A while a percent sign or a
          // byte from 0x7F up passes unchanged. Nothing is lost by that, because the reader skips
          // comment lines without decoding them.
          out_ += escaped(std::string_view(&c, 1), Spaces::AtEnds);
        } else {
          out_ += c;
        }
      }
      out_ += '\n';
    }
  }
  void text(std::string_view keyword, std::string_view value) {
    std::string statement(keyword);
    // An empty value leaves the bare keyword, which reads back as an empty text.
    if (!value.empty()) {
      statement += ' ';
      statement += escaped(value, Spaces::AtEnds);
    }
    line(statement);
  }

  // A bytes line of at most 16 items; runs of four or more as "5a*20".
  void bytes(const Bytes& content) {
    std::string statement;
    std::size_t items = 0;
    for (std::size_t i = 0; i < content.size();) {
      // Measures the run of equal bytes from i on. The bytes 01 02 and twenty times 5a come out as
      // "bytes 01 02 5a*20": three items for 22 bytes. Empty content never enters the loop and
      // prints no line at all.
      std::size_t run = 1;
      while (i + run < content.size() && content[i + run] == content[i]) {
        ++run;
      }
      char item[32];
      if (run >= 4) {
        std::snprintf(item, sizeof item, " %02x*%zu", content[i], run);
      } else {
        // A run of two or three is written byte by byte: only one byte is consumed here, and the
        // next pass measures what is left.
        run = 1;
        std::snprintf(item, sizeof item, " %02x", content[i]);
      }
      statement += item;
      i += run;
      // The limit counts items, not bytes, so a long run takes one place of the 16. Further lines
      // are no problem for reading, as consecutive bytes lines append to the same piece.
      if (++items == 16 || i == content.size()) {
        line("bytes" + statement);
        statement.clear();
        items = 0;
      }
    }
  }

 private:
  std::string& out_;
};

// Dropping the zeros loses nothing for a block, whose stated length brings them back: 01 02 00 00
// prints as "01 02" under a length of 4, and finish() fills the body up to 4 again.
Bytes withoutTrailingZeros(Bytes bytes) {
  while (!bytes.empty() && bytes.back() == 0) {
    bytes.pop_back();
  }
  return bytes;
}

// An explicit length wins over the size of the body. Without one the body must hold at most 65535
// bytes, since the result has 16 bits.
std::uint16_t headLength(const ExtensionBlock& block) {
  return block.length.value_or(static_cast<std::uint16_t>(block.body.size()));
}

// The extension data as the blocks lay it out, before junkSize.
std::uint64_t blocksSize(const Image& image) {
  std::uint64_t size = 0;
  for (const auto* blocks : {&image.blocksBefore, &image.blocksAfter}) {
    for (const ExtensionBlock& block : *blocks) {
      // Each block counts 6 bytes besides its body. The default image with only its AKA table
      // gives 6 + 11 * 42 = 468. The sum has 64 bits because the number of blocks has no bound
      // here.
      size += 6 + std::uint64_t{headLength(block)};
    }
  }
  return size + (image.akaBlock ? 6 + std::uint64_t{image.akaLength} : 0);
}

void printBlock(Printer& out, const ExtensionBlock& block) {
  out.line("block " + std::to_string(block.type) + " " + std::to_string(headLength(block)));
  Bytes body = block.body;
  // Bytes beyond the stated length are left out, as parseBytes() refuses more than that length.
  // Taking the minimum means that this only ever shortens the body.
  body.resize(std::min<std::size_t>(body.size(), headLength(block)));
  out.bytes(withoutTrailingZeros(std::move(body)));
}

void printAka(Printer& out, std::size_t i, const Aka& aka) {
  std::string statement =
      "aka " + std::to_string(i) + " " + address(aka.zone, aka.net, aka.node, aka.point);
  if (!aka.domain.empty()) {
    // The domain is a single word of the statement, so its inner spaces are escaped too; otherwise
    // the reader would count a fifth word and refuse the line.
    statement += " " + escaped(aka.domain, Spaces::InWord);
  }
  out.line(statement);
}

void printNode(Printer& out, const Node& node) {
  std::string statement = "node " + address(node.zone, node.net, node.node, node.point);
  if (node.flags != 0) {
    statement += " flags=" + hex(node.flags, 4);
  }
  // A packet password is never printed: only that one is set.
  if (!node.password.empty()) {
    // The bare word reads back as kHiddenPassword, so a printed and reread node still has a
    // password, though not the same text.
    statement += " password";
  }
  if (!node.areas.empty()) {
    statement += " areas=" + numberList(node.areas);
  }
  out.line(statement);
}

// The fields up to text= are printed even when empty or zero; "tag=" reads back as an empty text.
// The later ones appear only when they are not 0, which is what the reader assumes for a missing
// field.
void printArea(Printer& out, const Area& area) {
  std::string statement =
      "area type=" + std::to_string(area.type) + " storage=" + std::to_string(area.storage) +
      " aka=" + std::to_string(area.akaIndex) + " key=" + std::to_string(area.orderKey) +
      " tag=" + escaped(area.tag, Spaces::InWord) + " path=" + escaped(area.path, Spaces::InWord) +
      " text=" + escaped(area.orderText, Spaces::InWord);
  if (area.origin != 0) {
    statement += " origin=" + std::to_string(area.origin);
  }
  if (area.board != 0) {
    // Both forms are read back alike, because number() takes decimal and 0x values: board 200
    // prints as 200 and board 201 as 0x00C9.
    statement += " board=" + (area.board <= 200 ? std::to_string(area.board) : hex(area.board, 4));
  }
  if (area.conference != 0) {
    statement += " conference=" + std::to_string(area.conference);
  }
  out.line(statement);
}

void printTail(Printer& out, const Image& image) {
  const std::size_t size = image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size()));
  if (size == 0) {
    return;
  }
  out.line("tail " + std::to_string(size));
  // What the filler gives on its own is left to it.
  Bytes content = image.tail;
  content.resize(std::min(content.size(), size));
  // Compares each last byte with the filler for its own index and stops at the first that differs.
  // A tail of 01 08 0F prints only "tail 3", while 01 08 00 needs all three bytes spelt out, since
  // the filler at index 2 is 0F.
  while (!content.empty() && content.back() == tailFiller(content.size() - 1)) {
    content.pop_back();
  }
  out.bytes(content);
}

// ---- reading ----------------------------------------------------------------------

// The most bytes a description may spell out (block bodies, the AKA table,
// the tail), so that no text makes mkimage run out of memory.
constexpr std::uint64_t kMostBytes = 1u << 24;

// The words are views into the line, not copies, so they are valid only as long as its text is. A
// line of nothing but blanks gives no words.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) {
      return words;
    }
    const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
    words.push_back(line.substr(i, end - i));
    i = end;
  }
}

// The line after its first `count` words and the blanks behind them.
std::string_view restAfter(std::string_view line, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count; ++n) {
    i = line.find_first_not_of(" \t", i);
    i = std::min(line.find_first_of(" \t", i), line.size());
  }
  // Blanks before the rest are skipped but those at its end stay part of the text. With a count of
  // 2, "originline 1 Other BBS" leaves "Other BBS". A line with no more than the counted words
  // gives an empty view.
  i = line.find_first_not_of(" \t", i);
  return i == std::string_view::npos ? std::string_view{} : line.substr(i);
}

// Accepts a word only if all of it is a number within the limit, so casts to a type that holds the
// limit lose nothing. Signs, trailing characters, an empty word and values too large for 64 bits
// all fail.
std::uint64_t number(std::string_view word, std::uint64_t limit, int line) {
  int base = 10;
  std::string_view digits = word;
  // from_chars() does not take the 0x prefix itself, so it is removed first. A bare "0x" is too
  // short to count as prefixed; it is read as decimal, stops at the x and fails.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value > limit) {
    std::string message(1, '\'');
    message += word;
    message += "' is not a number from 0 to ";
    message += std::to_string(limit);
    fail(line, message);
  }
  return value;
}

std::uint16_t u16(std::string_view word, int line) {
  return static_cast<std::uint16_t>(number(word, 0xFFFF, line));
}

// zone:net/node.point
std::array<std::uint16_t, 4> parseAddress(std::string_view text, int line) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  const std::size_t dot = text.find('.');
  // All three separators must be there in this order, so the point cannot be left out even when it
  // is 0. In "2:240/1.0" they lie at 1, 5 and 7, which gives 2, 240, 1 and 0. A repeated separator
  // ends up inside one of the parts and fails there as a number.
  if (colon == std::string_view::npos || slash == std::string_view::npos ||
      dot == std::string_view::npos || !(colon < slash && slash < dot)) {
    fail(line, "an address is zone:net/node.point");
  }
  return {u16(text.substr(0, colon), line), u16(text.substr(colon + 1, slash - colon - 1), line),
          u16(text.substr(slash + 1, dot - slash - 1), line), u16(text.substr(dot + 1), line)};
}

std::vector<std::uint16_t> parseNumberList(std::string_view text, int line) {
  // Marking the numbers in a set makes the result ascending and free of duplicates whatever the
  // text's order: "7,0-3,2" gives 0, 1, 2, 3, 7. An empty text gives an empty list.
  std::vector<bool> set(kConferences, false);
  while (!text.empty()) {
    const std::size_t comma = std::min(text.find(','), text.size());
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::uint64_t first = number(item.substr(0, dash), kConferences - 1, line);
    const std::uint64_t last = dash == std::string_view::npos
                                   ? first
                                   : number(item.substr(dash + 1), kConferences - 1, line);
    if (last < first) {
      fail(line, "the range " + std::string(item) + " runs backwards");
    }
    for (std::uint64_t c = first; c <= last; ++c) {
      set[c] = true;
    }
    // For the last item comma equals the text's size, and removing one more than that would be
    // undefined, hence the minimum.
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  std::vector<std::uint16_t> numbers;
  for (std::uint16_t c = 0; c < kConferences; ++c) {
    if (set[c]) {
      numbers.push_back(c);
    }
  }
  return numbers;
}

// "name=value" words after the first `skip` words of a statement.
template <typename Field>
void eachField(const std::vector<std::string_view>& words, std::size_t skip, int line,
               Field field) {
  for (std::size_t i = skip; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    const std::string_view name = words[i].substr(0, equals);
    // Splits at the first equals sign only, so a value may contain others. A word without one
    // yields no value, which is different from an empty value: parseNode() depends on this to tell
    // "password" from "password=".
    const std::optional<std::string_view> value = equals == std::string_view::npos
                                                      ? std::nullopt
                                                      : std::optional(words[i].substr(equals + 1));
    if (!field(name, value)) {
      fail(line, "unknown field '" + std::string(words[i]) + "'");
    }
  }
}

std::string_view needValue(std::optional<std::string_view> value, std::string_view name, int line) {
  if (!value) {
    fail(line, std::string(name) + " needs a value: " + std::string(name) + "=...");
  }
  return *value;
}

// Fields may come in any order, a repeated one replaces the earlier value, and one left out keeps
// the default from Area, such as storage 2. The limits are those of the bit widths noted there: 3
// bits for storage and origin, 4 for aka, 5 for key.
Area parseArea(const std::vector<std::string_view>& words, int line) {
  Area area;
  eachField(words, 1, line, [&](std::string_view name, std::optional<std::string_view> value) {
    const auto small = [&](std::uint64_t limit) {
      return static_cast<std::uint8_t>(number(needValue(value, name, line), limit, line));
    };
    const auto text = [&] { return unescaped(needValue(value, name, line), line); };
    if (name == "type") {
      area.type = small(255);
    } else if (name == "storage") {
      area.storage = small(7);
    } else if (name == "aka") {
      area.akaIndex = small(15);
    } else if (name == "key") {
      area.orderKey = small(31);
    } else if (name == "origin") {
      area.origin = small(7);
    } else if (name == "board") {
      area.board = u16(needValue(value, name, line), line);
    } else if (name == "conference") {
      area.conference = u16(needValue(value, name, line), line);
    } else if (name == "tag") {
      area.tag = text();
    } else if (name == "path") {
      area.path = text();
    } else if (name == "text") {
      area.orderText = text();
    } else {
      return false;
    }
    return true;
  });
  return area;
}

Node parseNode(const std::vector<std::string_view>& words, int line) {
  if (words.size() < 2) {
    fail(line, "node needs an address: node zone:net/node.point");
  }
  Node node;
  const auto where = parseAddress(words[1], line);
  node.zone = where[0];
  node.net = where[1];
  node.node = where[2];
  node.point = where[3];
  eachField(words, 2, line, [&](std::string_view name, std::optional<std::string_view> value) {
    if (name == "flags") {
      node.flags = u16(needValue(value, name, line), line);
    } else if (name == "password") {
      node.password = value ? unescaped(*value, line) : std::string(kHiddenPassword);
    } else if (name == "areas") {
      node.areas = parseNumberList(needValue(value, name, line), line);
    } else {
      return false;
    }
    return true;
  });
  return node;
}

// Reads "5a" and "5a*20" items into `into`, at most up to `room` bytes.
void parseBytes(const std::vector<std::string_view>& words, Bytes& into, std::uint64_t room,
                std::uint64_t& spent, int line) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view item = words[i];
    const std::size_t star = item.find('*');
    const std::string_view value = item.substr(0, star);
    // One digit is accepted as well as two, so "5" is the byte 05.
    if (value.empty() || value.size() > 2 || hexDigit(value[0]) < 0 ||
        (value.size() == 2 && hexDigit(value[1]) < 0)) {
      fail(line, "'" + std::string(item) + "' is not a byte: two hexadecimal digits");
    }
    const std::uint64_t count =
        star == std::string_view::npos ? 1 : number(item.substr(star + 1), kMostBytes, line);
    // Both limits are checked before the insertion, so a huge repeat count fails without
    // allocating anything. With room for 24 bytes, "01 02 5a*20" fits with 22, and a following
    // "5a*3" would make 25 and fails.
    if (into.size() + count > room) {
      fail(line, "more bytes than the piece holds (" + std::to_string(room) + ")");
    }
    spent += count;
    if (spent > kMostBytes) {
      fail(line, "more than " + std::to_string(kMostBytes) + " bytes spelt out");
    }
    const int byte =
        value.size() == 1 ? hexDigit(value[0]) : hexDigit(value[0]) * 16 + hexDigit(value[1]);
    into.insert(into.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(byte));
  }
}

// The reader's state across lines: where block statements go and which
// piece a bytes line fills.
class Reader {
 public:
  // Serves one description per Reader: the image is moved out at the end and the state is not
  // reset. Comments and blank lines are skipped but still counted, so the line numbers in errors
  // match the text.
  Image read(std::string_view text) {
    int lineNumber = 0;
    while (!text.empty()) {
      const std::size_t end = std::min(text.find('\n'), text.size());
      std::string_view line = text.substr(0, end);
      // The last line may lack its newline; the minimum then removes just what is there and ends
      // the loop.
      text.remove_prefix(std::min(end + 1, text.size()));
      ++lineNumber;
      if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
      }
      const std::vector<std::string_view> words = wordsOf(line);
      // The "#" must begin the first word. Later in a line it is ordinary text, so "origin A # B"
      // keeps it.
      if (words.empty() || words[0][0] == '#') {
        continue;
      }
      statement(words, line, lineNumber);
    }
    finish();
    return std::move(image_);
  }

 private:
  enum class Piece { None, Block, Akas, Tail };

  void statement(const std::vector<std::string_view>& words, std::string_view line, int n) {
    const std::string_view keyword = words[0];
    const auto one = [&]() -> std::string_view {
      if (words.size() != 2) {
        fail(n, std::string(keyword) + " takes one value");
      }
      return words[1];
    };
    const auto rest = [&] { return unescaped(restAfter(line, 1), n); };
    // Any other statement closes the open piece. The aka statement is exempt because
    // printDescription() writes the entries between the akas line and the table's bytes lines;
    // closing the piece there would make its own output unreadable.
    if (keyword != "bytes" && keyword != "aka") {
      piece_ = Piece::None;
    }
    if (keyword == "revision") {
      image_.revision = u16(one(), n);
    } else if (keyword == "flags") {
      image_.flags = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else if (keyword == "netmail") {
      image_.netmailPath = rest();
    } else if (keyword == "netfile") {
      image_.netFilePath = rest();
    } else if (keyword == "outbound") {
      image_.outboundPath = rest();
    } else if (keyword == "origin") {
      image_.originText = rest();
    } else if (keyword == "noarc") {
      image_.noArcPath = rest();
    } else if (keyword == "originline") {
      if (words.size() < 2) {
        fail(n, "originline needs its number, 1 to 7");
      }
      const std::uint64_t k = number(words[1], kOriginLines - 1, n);
      if (k == 0) {
        fail(n, "origin line 0 is the beginning of the origin statement");
      }
      image_.originLines[k] = unescaped(restAfter(line, 2), n);
    } else if (keyword == "akacount") {
      image_.akaCount = u16(one(), n);
    } else if (keyword == "offset") {
      image_.offset = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else if (keyword == "nodecount") {
      image_.nodeCnt = u16(one(), n);
    } else if (keyword == "areacount") {
      image_.areaCnt = u16(one(), n);
    } else if (keyword == "block") {
      if (words.size() != 3) {
        fail(n, "block takes its type and length: block 3 24");
      }
      ExtensionBlock block{u16(words[1], n), {}, u16(words[2], n)};
      // Charged before the reserve, so that a long list of large blocks fails at the limit rather
      // than on memory.
      spend(*block.length, n);
      block.body.reserve(*block.length);
      (seenAkas_ ? image_.blocksAfter : image_.blocksBefore).push_back(std::move(block));
      piece_ = Piece::Block;
    } else if (keyword == "akas") {
      akas(words, n);
    } else if (keyword == "aka") {
      aka(words, n);
    } else if (keyword == "junk") {
      // Held to kMostBytes because the extension data may be filled up with zeros to this size.
      image_.junkSize = static_cast<std::uint32_t>(number(one(), kMostBytes, n));
    } else if (keyword == "bytes") {
      bytes(words, n);
    } else if (keyword == "nodes") {
      image_.nodes = static_cast<std::size_t>(number(one(), 0xFFFF, n));
      seenNodes_ = true;
    } else if (keyword == "node") {
      image_.nodeRecords.push_back(parseNode(words, n));
    } else if (keyword == "area") {
      image_.areas.push_back(parseArea(words, n));
    } else if (keyword == "tail") {
      // The bytes already read belong to the first tail and its size, so a second statement cannot
      // start over and is refused.
      if (image_.tailSize) {
        fail(n, "a second tail statement");
      }
      image_.tailSize = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
      piece_ = Piece::Tail;
    } else if (keyword == "cut") {
      image_.cut = static_cast<std::uint32_t>(number(one(), 0xFFFFFFFF, n));
    } else {
      fail(n, "unknown statement '" + std::string(keyword) + "'");
    }
  }

  void akas(const std::vector<std::string_view>& words, int n) {
    if (seenAkas_) {
      fail(n, "a second akas statement: the image has one AKA table");
    }
    // Set for "akas none" as well, since from here on blocks go to blocksAfter. Without any akas
    // statement they all stay in blocksBefore and the default table follows them.
    seenAkas_ = true;
    if (words.size() > 2) {
      fail(n, "akas takes the table's records, length=bytes, or none");
    }
    const std::string_view size = words.size() == 2 ? words[1] : "";
    if (size == "none") {
      // Returns with no piece open, so a bytes line right after "akas none" fails.
      image_.akaBlock = false;
      return;
    }
    if (size.starts_with("length=")) {
      image_.akaLength = u16(size.substr(7), n);
    } else if (!size.empty()) {
      image_.akaLength =
          static_cast<std::uint16_t>(number(size, 0xFFFF / kAkaRecordSize, n) * kAkaRecordSize);
    } else {
      image_.akaLength = kAkaTableLength;
    }
    spend(image_.akaLength, n);
    piece_ = Piece::Akas;
  }

  // Does not need an akas statement before it, and a second statement for the same entry replaces
  // the first.
  void aka(const std::vector<std::string_view>& words, int n) {
    if (words.size() < 3 || words.size() > 4) {
      fail(n, "aka takes its entry, address and domain: aka 1 2:240/1.0 fidonet");
    }
    const std::uint64_t i = number(words[1], kAkaEntries - 1, n);
    const auto where = parseAddress(words[2], n);
    image_.akas[i] = Aka{where[0], where[1], where[2], where[3],
                         words.size() == 4 ? unescaped(words[3], n) : std::string()};
  }

  void bytes(const std::vector<std::string_view>& words, int n) {
    switch (piece_) {
      case Piece::Block: {
        // An open Block piece means that the last block pushed is the one meant: the akas
        // statement, which switches the list, closes the piece first. The block's length stays set
        // until finish(), so it can be read here.
        ExtensionBlock& block = seenAkas_ ? image_.blocksAfter.back() : image_.blocksBefore.back();
        parseBytes(words, block.body, *block.length, spent_, n);
        break;
      }
      case Piece::Akas:
        parseBytes(words, image_.akaBytes, image_.akaLength, spent_, n);
        break;
      case Piece::Tail:
        parseBytes(words, image_.tail, *image_.tailSize, spent_, n);
        break;
      case Piece::None:
        fail(n, "bytes belong right after a block, akas or tail statement");
    }
  }

  void spend(std::uint64_t count, int n) {
    spent_ += count;
    if (spent_ > kMostBytes) {
      fail(n, "more than " + std::to_string(kMostBytes) + " bytes of extension data");
    }
  }

  // Block bodies are zero behind the bytes given; without node records or a
  // nodes statement the image has one filler node.
  void finish() {
    for (auto* blocks : {&image_.blocksBefore, &image_.blocksAfter}) {
      for (ExtensionBlock& block : *blocks) {
        // parseBytes() kept the body within its length, so this only adds zeros. Length and body
        // then agree, and the length is unset to mark that.
        block.body.resize(*block.length, 0);
        block.length.reset();
      }
    }
    if (!seenNodes_) {
      // Overrides the default of 1 when there are node records. The printer mirrors this: it
      // leaves "nodes 0" out only when records follow.
      image_.nodes = image_.nodeRecords.empty() ? 1 : 0;
    }
  }

  Image image_;
  Piece piece_ = Piece::None;
  bool seenAkas_ = false;
  bool seenNodes_ = false;
  // Counts towards kMostBytes over the whole description: block and table lengths when they are
  // stated, and also each byte spelt out in a bytes line. A tail's size is not charged, only its
  // spelt bytes.
  std::uint64_t spent_ = 0;
};

}  // namespace

std::string escaped(std::string_view text, Spaces spaces) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t last = text.find_last_not_of(' ');
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // In a text of spaces only, first is npos and every space counts as an end. For " a b " this
    // gives "%20a b%20" at the ends only and "%20a%20b%20" in a word.
    const bool endSpace = c == ' ' && (first == std::string_view::npos || i < first || i > last);
    if (plainByte(c) && !(c == ' ' && (spaces == Spaces::InWord || endSpace))) {
      out += text[i];
    } else {
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

std::uint8_t tailFiller(std::size_t i) {
  return static_cast<std::uint8_t>(i * 7 + 1);
}

// The order of the pieces is part of the meaning: blocks printed before the akas line are read
// into blocksBefore, those after it into blocksAfter, and bytes lines belong to the piece just
// opened.
std::string printDescription(const Image& image, const Notes& notes) {
  std::string text;
  Printer out(text);

  out.line("revision " + std::to_string(image.revision));
  out.line("flags " + hex(image.flags, 0));
  out.text("netmail", image.netmailPath);
  out.text("netfile", image.netFilePath);
  out.text("outbound", image.outboundPath);
  out.text("origin", image.originText);
  for (std::size_t k = 1; k < kOriginLines; ++k) {
    if (!image.originLines[k].empty()) {
      out.text("originline " + std::to_string(k), image.originLines[k]);
    }
  }
  out.text("noarc", image.noArcPath);
  if (image.akaCount) {
    out.line("akacount " + std::to_string(*image.akaCount));
  }
  const std::uint64_t junkSize = image.junkSize.value_or(blocksSize(image));
  // Compared with the size after junk is applied. With the default table alone an offset of 468 is
  // not printed and 461 is. The counts below follow the same rule: only a value that contradicts
  // the pieces is shown.
  if (image.offset && *image.offset != junkSize) {
    out.line("offset " + std::to_string(*image.offset));
  }
  if (image.nodeCnt && *image.nodeCnt != image.nodes + image.nodeRecords.size()) {
    out.line("nodecount " + std::to_string(*image.nodeCnt));
  }
  if (image.areaCnt && *image.areaCnt != image.areas.size()) {
    out.line("areacount " + std::to_string(*image.areaCnt));
  }
  out.notes(notes.header);

  out.blank();
  for (const ExtensionBlock& block : image.blocksBefore) {
    printBlock(out, block);
  }
  // 462 bytes print as "akas 11", while 461 is no multiple of 42 and prints as "akas length=461".
  if (image.akaBlock && image.akaLength % kAkaRecordSize == 0) {
    out.line("akas " + std::to_string(image.akaLength / kAkaRecordSize));
  } else if (image.akaBlock) {
    out.line("akas length=" + std::to_string(image.akaLength));
  } else {
    out.line("akas none");
  }
  for (std::size_t i = 0; i < kAkaEntries; ++i) {
    // Entries equal to an empty Aka are left out, since that is what the reader starts from.
    if (image.akas[i] != Aka{}) {
      printAka(out, i, image.akas[i]);
    }
  }
  if (image.akaBlock) {
    Bytes under = image.akaBytes;
    under.resize(std::min<std::size_t>(under.size(), image.akaLength));
    out.bytes(withoutTrailingZeros(std::move(under)));
  }
  for (const ExtensionBlock& block : image.blocksAfter) {
    printBlock(out, block);
  }
  if (junkSize != blocksSize(image)) {
    out.line("junk " + std::to_string(junkSize));
  }
  out.notes(notes.junk);

  out.blank();
  if (image.nodes != 0 || image.nodeRecords.empty()) {
    out.line("nodes " + std::to_string(image.nodes));
  }
  for (const Node& node : image.nodeRecords) {
    printNode(out, node);
  }

  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    if (i == 0) {
      out.blank();
    }
    printArea(out, image.areas[i]);
    // The notes may cover fewer areas than the image has.
    if (i < notes.areas.size()) {
      out.notes(notes.areas[i]);
    }
  }

  if (image.tailSize.value_or(static_cast<std::uint32_t>(image.tail.size())) != 0 || image.cut ||
      !notes.closing.empty()) {
    out.blank();
  }
  printTail(out, image);
  if (image.cut) {
    out.line("cut " + std::to_string(*image.cut));
  }
  out.notes(notes.closing);
  return text;
}

// Uses a fresh Reader for each call. The views into the text live only during the read, and the
// Image holds its own copies of the texts, so the caller may release the input afterwards.
Image readDescription(std::string_view text) {
  return Reader().read(text);
}

}  // namespace tolvane::description
