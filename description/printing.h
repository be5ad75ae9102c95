#pragma once

// What both forms of the description language print with: numbers, lists
// of conference numbers, bytes lines, comments and the stand-ins of
// passwords.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "description/description.h"

namespace tolvane::description {

// "0x" and the hexadecimal digits of `value`, at least `digits` of them.
std::string hex(std::uint64_t value, int digits);

// "0-3,7": runs of consecutive numbers as ranges.
std::string numberList(const std::vector<std::uint16_t>& numbers);

Bytes withoutTrailingZeros(Bytes bytes);

// " word" for a password that Squish can take, " word=STAND-IN" for one that
// it cannot, nothing for none (passwordStandIn).
std::string passwordField(std::string_view word, std::string_view password);

// A board number: small ones as Hudson boards are numbered, the others in
// hexadecimal, where their bits show.
std::string boardNumber(std::uint16_t board);

// "aka i zone:net/node.point domain", the domain left out when empty.
std::string akaStatement(std::size_t i, const Aka& aka);

// The fields of an area statement that both forms leave out at 0:
// " origin=N board=N conference=N", each only when set.
std::string areaChoices(unsigned origin, std::uint16_t board, std::uint16_t conference);

class Printer {
 public:
  explicit Printer(std::string& out) : out_(out) {}

  void line(std::string_view text);
  void blank() { out_ += '\n'; }
  // A blank line, unless one ends the text already.
  void section();
  // A comment stays on its line: a control byte in it is escaped.
  void notes(const std::vector<std::string>& lines);
  void text(std::string_view keyword, std::string_view value);
  // Bytes lines of at most 16 items; runs of four or more as "5a*20".
  void bytes(const Bytes& content);
  // "tail N" and the bytes of `tail` within N that the filler does not
  // give on its own.
  void tail(const Bytes& tail, std::size_t size);

 private:
  std::string& out_;
};

}  // namespace tolvane::description
