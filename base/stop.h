#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace tolvane {

// One assertion of the DOS program: the line and expression text that its
// runtime prints when the assertion fails.
struct Assertion {
  int line;
  std::string_view expression;
};

// The one way a stage ends the run. Stages throw it where the failure is
// found; only the entry turns it into bytes on the error stream and an exit
// status, so every stage also runs in-process (tests, fuzzer).
class Stop : public std::exception {
 public:
  enum class Kind {
    Assertion,    // a DOS assertion failed: status 3, nothing else flushed
    OpenFailure,  // a file could not be opened or written: status = length of the message
    Refusal,      // the configuration holds what cannot be converted: status 3
    Layout,       // the file cannot be laid out as its revision says: status 3
  };

  static Stop assertion(const Assertion& assertion);
  static Stop openFailure(std::string message);
  static Stop refusal(std::string_view argv0, std::string_view what);
  // "<argument 0>: <what>, exiting.", `reason` being what is wrong with the
  // file in words that other programs quote.
  static Stop layout(std::string_view argv0, std::string_view what, std::string reason);

  Kind kind() const { return kind_; }
  // The line of a failed assertion, 0 for the other kinds.
  int assertionLine() const { return line_; }
  // Everything the stop writes to the error stream, byte for byte.
  const std::string& errorText() const { return text_; }
  // A layout stop's reason, empty for the other kinds.
  const std::string& reason() const { return reason_; }
  int status() const;

  const char* what() const noexcept override { return text_.c_str(); }

 private:
  Stop(Kind kind, int line, std::string text);

  Kind kind_;
  int line_;
  std::string text_;
  std::string reason_;
};

// Fails the assertion unless `holds`.
inline void require(bool holds, const Assertion& assertion) {
  if (!holds) {
    throw Stop::assertion(assertion);
  }
}

// An exit status taken from a count (usage: the number of words; open
// failure: the characters of the message). The host keeps the low 8 bits; a
// count whose low 8 bits are 0 would read as success, so it becomes 255.
int statusFromCount(unsigned long count);

// The name to print for argument 0, which the host may leave out.
std::string_view invocationName(const char* argv0);

}  // namespace tolvane
