#pragma once

// What both forms of the description language read with: the words of a
// line, numbers, addresses, lists of conference numbers, "name=value"
// fields and bytes lines. Each throws the DescriptionError of its line.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description/description.h"

namespace tolvane::description {

// The most bytes a description may spell out (block bodies, the AKA table,
// the tail), so that no text makes mkimage run out of memory.
inline constexpr std::uint64_t kMostBytes = 1u << 24;

std::vector<std::string_view> wordsOf(std::string_view line);

// The line after its first `count` words and the blanks behind them.
std::string_view restAfter(std::string_view line, std::size_t count);

// A decimal or 0x hexadecimal number, or nothing when `word` is not one.
std::optional<std::uint64_t> numberIn(std::string_view word);
std::uint64_t number(std::string_view word, std::uint64_t limit, int line);
std::uint16_t u16(std::string_view word, int line);

// zone:net/node.point
tolvane::Address parseAddress(std::string_view text, int line);

// "0-3,7": numbers below `count`, ascending.
std::vector<std::uint16_t> parseNumberList(std::string_view text, std::uint32_t count, int line);

// "name=value" words after the first `skip` words of a statement; `field`
// returns false for a name it does not know.
template <typename Field>
void eachField(const std::vector<std::string_view>& words, std::size_t skip, int line,
               Field field) {
  for (std::size_t i = skip; i < words.size(); ++i) {
    const std::size_t equals = words[i].find('=');
    const std::string_view name = words[i].substr(0, equals);
    const std::optional<std::string_view> value = equals == std::string_view::npos
                                                      ? std::nullopt
                                                      : std::optional(words[i].substr(equals + 1));
    if (!field(name, value)) {
      failAtLine(line, "unknown field '" + std::string(words[i]) + "'");
    }
  }
}

std::string_view needValue(std::optional<std::string_view> value, std::string_view name, int line);

// The value of a "name=value" field as a number from 0 to `limit`, at most
// 255.
std::uint8_t smallValue(std::optional<std::string_view> value, std::string_view name,
                        std::uint64_t limit, int line);

// The one value of a statement such as "offset 468".
std::string_view oneValue(const std::vector<std::string_view>& words, int line);

// "aka 1 2:240/1.0 fidonet": needAkaWords throws unless the statement has
// its entry, an address and at most a domain; akaOf reads the address and
// the domain of one that has.
void needAkaWords(const std::vector<std::string_view>& words, int line);
Aka akaOf(const std::vector<std::string_view>& words, int line);

// Reads "5a" and "5a*20" items into `into`, at most up to `room` bytes;
// `spent` counts the bytes of the whole description.
void parseBytes(const std::vector<std::string_view>& words, Bytes& into, std::uint64_t room,
                std::uint64_t& spent, int line);

// Each line of `text` that holds a statement, in turn: its words, the line
// and its number. CR LF ends a line as LF does; blank lines and comments are
// passed over.
template <typename Statement>
void eachStatement(std::string_view text, Statement statement) {
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words[0][0] == '#') {
      continue;
    }
    if (!statement(words, line, lineNumber)) {
      return;
    }
  }
}

}  // namespace tolvane::description
