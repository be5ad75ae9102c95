/*
 * Formats the values and lines that the printers of both revisions share. Free functions turn a
 * value into part of a statement, mostly with a leading space so that callers can simply append
 * them, or into nothing when the value is empty or zero. The Printer methods append finished lines
 * to a string, and the longer forms go through line(), which adds the newline.
 */
#include "description/printing.h"

#include <algorithm>
#include <cstdio>

#include "description/escapes.h"
#include "fastecho/address.h"

namespace tolvane::description {

// `digits` is the least number of digits after 0x, and 0 means no padding: 10 with 4 digits gives
// 0x000A. Sixteen digits, the prefix and the NUL fit the buffer.
std::string hex(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string numberList(const std::vector<std::uint16_t>& numbers) {
  std::string out;
  for (std::size_t i = 0; i < numbers.size();) {
    std::size_t j = i;
    // Finds the end j of a run of consecutive numbers starting at i; 1, 2, 3, 7 becomes "1-3,7".
    // The order is kept as given, without sorting. The sum is an int, so 65535 followed by 0 is
    // not a run.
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

Bytes withoutTrailingZeros(Bytes bytes) {
  while (!bytes.empty() && bytes.back() == 0) {
    bytes.pop_back();
  }
  return bytes;
}

std::string passwordField(std::string_view word, std::string_view password) {
  const std::string_view standIn = passwordStandIn(password);
  if (standIn.empty()) {
    return "";
  }
  std::string field = " ";
  field += word;
  if (standIn != kHiddenPassword) {
    field += '=';
    field += escaped(standIn, Spaces::InWord);
  }
  return field;
}

std::string boardNumber(std::uint16_t board) {
  // 200 prints as "200" and 201 as "0x00C9".
  return board <= 200 ? std::to_string(board) : hex(board, 4);
}

std::string akaStatement(std::size_t i, const Aka& aka) {
  std::string statement = "aka " + std::to_string(i) + " " +
                          tolvane::addressText({aka.zone, aka.net, aka.node, aka.point});
  if (!aka.domain.empty()) {
    statement += ' ';
    statement += escaped(aka.domain, Spaces::InWord);
  }
  return statement;
}

std::string areaChoices(unsigned origin, std::uint16_t board, std::uint16_t conference) {
  std::string fields;
  if (origin != 0) {
    fields += " origin=" + std::to_string(origin);
  }
  if (board != 0) {
    fields += " board=" + boardNumber(board);
  }
  if (conference != 0) {
    fields += " conference=" + std::to_string(conference);
  }
  return fields;
}

void Printer::line(std::string_view text) {
  out_ += text;
  out_ += '\n';
}

void Printer::section() {
  if (!out_.empty() && !out_.ends_with("\n\n")) {
    out_ += '\n';
  }
}

void Printer::notes(const std::vector<std::string>& lines) {
  for (const std::string& text : lines) {
    out_ += "# ";
    for (const char c : text) {
      // Control characters, a newline among them, go through escaped(), so that a note stays on
      // its one comment line.
      if (static_cast<unsigned char>(c) < 0x20) {
        out_ += escaped(std::string_view(&c, 1), Spaces::AtEnds);
      } else {
        out_ += c;
      }
    }
    out_ += '\n';
  }
}

void Printer::text(std::string_view keyword, std::string_view value) {
  std::string statement(keyword);
  if (!value.empty()) {
    statement += ' ';
    statement += escaped(value, Spaces::AtEnds);
  }
  line(statement);
}

void Printer::tail(const Bytes& tail, std::size_t size) {
  line("tail " + std::to_string(size));
  Bytes content = tail;
  content.resize(std::min(content.size(), size));
  // The statement gives the full size, while the bytes that beforeFiller attributes to the filler
  // are left out.
  content.resize(beforeFiller(content));
  bytes(content);
}

void Printer::bytes(const Bytes& content) {
  std::string statement;
  std::size_t items = 0;
  for (std::size_t i = 0; i < content.size();) {
    std::size_t run = 1;
    while (i + run < content.size() && content[i + run] == content[i]) {
      ++run;
    }
    char item[32];
    // Runs of four or more become one item; shorter ones are written byte by byte. So 41 and five
    // zeros give "41 00*5", but three zeros give "00 00 00".
    if (run >= 4) {
      std::snprintf(item, sizeof item, " %02x*%zu", content[i], run);
    } else {
      run = 1;
      std::snprintf(item, sizeof item, " %02x", content[i]);
    }
    statement += item;
    i += run;
    // A line holds up to 16 items, a run counting as one. Empty content never enters the loop and
    // prints no line.
    if (++items == 16 || i == content.size()) {
      line("bytes" + statement);
      statement.clear();
      items = 0;
    }
  }
}

}  // namespace tolvane::description
