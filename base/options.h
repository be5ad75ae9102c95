#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// How a companion reads its command line, word by word. Every companion takes
// --help and --version; `flags` are the options of its own (tolvane-check's
// --unix), and `valued` those that take the next word as their value
// (tolvane-nodes' --unix FROM=TO), each as often as it is given. "--" ends
// the options, and what follows it is a file whatever it looks like; a lone
// "-" is a file too. A file past `mostFiles` ends the reading there, so a
// program that takes one file at a time refuses the second before it sees
// what follows.
struct OptionRules {
  std::span<const std::string_view> flags;
  std::size_t mostFiles = std::numeric_limits<std::size_t>::max();
  std::span<const std::string_view> valued = {};
};

// --help, --version and files: the options as tolvane-show takes them.
inline constexpr OptionRules kShowOptions{};

// What the reading came to. It ends at the first word that decides the run:
// a --help or --version asked for, an unknown option, a file too many.
struct CommandLine {
  enum class Outcome { Run, Help, Version, UnknownOption, ExtraFile, MissingValue };

  Outcome outcome = Outcome::Run;
  std::string_view word;                // the word that ended the reading early
  std::vector<std::string_view> files;  // in the order given
  std::vector<std::string_view> flags;  // the program's own options given
  struct Valued {
    std::string_view option;
    std::string_view value;
  };
  std::vector<Valued> values;  // the valued options given, in order

  bool given(std::string_view flag) const;
};

// Reads argv[1] to argv[argc - 1] under `rules`; a missing word reads as an
// empty one.
CommandLine readCommandLine(int argc, const char* const* argv, const OptionRules& rules);

// "tolvane-show (tolvane) 1.0.0": the line --version prints for `program`.
std::string versionLine(std::string_view program);

}  // namespace tolvane
