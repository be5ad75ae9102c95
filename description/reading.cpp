/*
 * Turns the words of one description line into numbers, addresses, lists and bytes. The words are
 * views into the caller's text, so that text must outlive them. Numeric pieces are read through
 * number, which adds a limit and the line's error to what numberIn finds. The code after each
 * failAtLine call relies on that call not returning.
 */
#include "description/reading.h"

#include <charconv>

#include "description/escapes.h"

namespace tolvane::description {

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (true) {
    i = line.find_first_not_of(" \t", i);
    if (i == std::string_view::npos) {
      return words;
    }
    // The last word has no blank after it; capping at the line's size makes the next search find
    // nothing and end the loop.
    const std::size_t end = std::min(line.find_first_of(" \t", i), line.size());
    words.push_back(line.substr(i, end - i));
    i = end;
  }
}

std::string_view restAfter(std::string_view line, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < count; ++n) {
    i = line.find_first_not_of(" \t", i);
    // With fewer than count words, i settles at the line's size and the result is empty.
    i = std::min(line.find_first_of(" \t", i), line.size());
  }
  i = line.find_first_not_of(" \t", i);
  return i == std::string_view::npos ? std::string_view{} : line.substr(i);
}

std::optional<std::uint64_t> numberIn(std::string_view word) {
  int base = 10;
  std::string_view digits = word;
  // A bare "0x" stays decimal and is refused, since the x is left over.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    digits.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars stops at the first character that is no digit, so "12a" is caught only by the end
  // check. A value past 64 bits sets error.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

std::uint64_t number(std::string_view word, std::uint64_t limit, int line) {
  const std::optional<std::uint64_t> value = numberIn(word);
  if (!value || *value > limit) {
    std::string message(1, '\'');
    message += word;
    message += "' is not a number from 0 to ";
    message += std::to_string(limit);
    failAtLine(line, message);
  }
  return *value;
}

std::uint16_t u16(std::string_view word, int line) {
  return static_cast<std::uint16_t>(number(word, 0xFFFF, line));
}

tolvane::Address parseAddress(std::string_view text, int line) {
  const std::size_t colon = text.find(':');
  const std::size_t slash = text.find('/');
  const std::size_t dot = text.find('.');
  // The order colon, slash, dot keeps the lengths below from wrapping: 2:240/1.0 has them at 1, 5
  // and 7, giving 2, 240, 1 and 0. An empty part passes here but fails in u16.
  if (colon == std::string_view::npos || slash == std::string_view::npos ||
      dot == std::string_view::npos || !(colon < slash && slash < dot)) {
    failAtLine(line, "an address is zone:net/node.point");
  }
  return {u16(text.substr(0, colon), line), u16(text.substr(colon + 1, slash - colon - 1), line),
          u16(text.substr(slash + 1, dot - slash - 1), line), u16(text.substr(dot + 1), line)};
}

std::vector<std::uint16_t> parseNumberList(std::string_view text, std::uint32_t count, int line) {
  // One flag per number drops duplicates and sorts the result: "7,0-3,2" with a count of 8 gives
  // 0, 1, 2, 3, 7.
  std::vector<bool> set(count, false);
  while (!text.empty()) {
    const std::size_t comma = std::min(text.find(','), text.size());
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const std::uint64_t first = number(item.substr(0, dash), count - 1, line);
    const std::uint64_t last =
        dash == std::string_view::npos ? first : number(item.substr(dash + 1), count - 1, line);
    if (last < first) {
      failAtLine(line, "the range " + std::string(item) + " runs backwards");
    }
    for (std::uint64_t c = first; c <= last; ++c) {
      set[c] = true;
    }
    // A comma at the very end is accepted, as nothing is left to read; an empty item before a
    // comma fails in number.
    text.remove_prefix(std::min(comma + 1, text.size()));
  }
  std::vector<std::uint16_t> numbers;
  for (std::uint32_t c = 0; c < count; ++c) {
    if (set[c]) {
      numbers.push_back(static_cast<std::uint16_t>(c));
    }
  }
  return numbers;
}

std::string_view needValue(std::optional<std::string_view> value, std::string_view name, int line) {
  // Only a missing "=" fails here; "name=" passes with an empty value.
  if (!value) {
    failAtLine(line, std::string(name) + " needs a value: " + std::string(name) + "=...");
  }
  return *value;
}

std::uint8_t smallValue(std::optional<std::string_view> value, std::string_view name,
                        std::uint64_t limit, int line) {
  return static_cast<std::uint8_t>(number(needValue(value, name, line), limit, line));
}

std::string_view oneValue(const std::vector<std::string_view>& words, int line) {
  if (words.size() != 2) {
    failAtLine(line, std::string(words[0]) + " takes one value");
  }
  return words[1];
}

void needAkaWords(const std::vector<std::string_view>& words, int line) {
  if (words.size() < 3 || words.size() > 4) {
    failAtLine(line, "aka takes its entry, address and domain: aka 1 2:240/1.0 fidonet");
  }
}

// Call needAkaWords first, as words[2] is read unchecked. The entry in words[1] is left to the
// caller.
Aka akaOf(const std::vector<std::string_view>& words, int line) {
  const tolvane::Address where = parseAddress(words[2], line);
  return Aka{where.zone, where.net, where.node, where.point,
             words.size() == 4 ? unescaped(words[3], line) : std::string()};
}

void parseBytes(const std::vector<std::string_view>& words, Bytes& into, std::uint64_t room,
                std::uint64_t& spent, int line) {
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string_view item = words[i];
    const std::size_t star = item.find('*');
    const std::string_view value = item.substr(0, star);
    if (value.empty() || value.size() > 2 || hexDigit(value[0]) < 0 ||
        (value.size() == 2 && hexDigit(value[1]) < 0)) {
      failAtLine(line, std::string("'").append(item) + "' is not a byte: two hexadecimal digits");
    }
    // The count is decimal unless it starts with 0x: "5a*20" adds twenty bytes, "5a*0x20"
    // thirty-two.
    const std::uint64_t count =
        star == std::string_view::npos ? 1 : number(item.substr(star + 1), kMostBytes, line);
    if (into.size() + count > room) {
      failAtLine(line, "more bytes than the piece holds (" + std::to_string(room) + ")");
    }
    // The total runs on across calls, and both limits are tested before the insert, so a large
    // count is refused before memory is taken.
    spent += count;
    if (spent > kMostBytes) {
      failAtLine(line, "more than " + std::to_string(kMostBytes) + " bytes spelt out");
    }
    // A single digit is the low half: "a" is 10, while "5a" is 5 * 16 + 10 = 90.
    const int byte =
        value.size() == 1 ? hexDigit(value[0]) : hexDigit(value[0]) * 16 + hexDigit(value[1]);
    into.insert(into.end(), static_cast<std::size_t>(count), static_cast<std::uint8_t>(byte));
  }
}

}  // namespace tolvane::description
