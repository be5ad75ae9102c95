/*
 * Sorts the words of a command line in one left-to-right pass into flags, valued options and
 * files, until a word settles the outcome. The result holds views of the words in argv, not
 * copies, so argv must outlive it. What was gathered before an early end stays in the result.
 */
#include "base/options.h"

#include <algorithm>

#include "base/version.h"

namespace tolvane {

bool CommandLine::given(std::string_view flag) const {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

CommandLine readCommandLine(int argc, const char* const* argv, const OptionRules& rules) {
  CommandLine line;
  const auto ended = [&line](CommandLine::Outcome outcome, std::string_view word) {
    line.outcome = outcome;
    line.word = word;
    return line;
  };
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i] != nullptr ? argv[i] : "";
    if (options && word == "--") {
      options = false;
    } else if (options && word == "--help") {
      return ended(CommandLine::Outcome::Help, word);
    } else if (options && word == "--version") {
      return ended(CommandLine::Outcome::Version, word);
    } else if (options &&
               std::find(rules.flags.begin(), rules.flags.end(), word) != rules.flags.end()) {
      line.flags.push_back(word);
    } else if (options &&
               std::find(rules.valued.begin(), rules.valued.end(), word) != rules.valued.end()) {
      // The next word is taken as the value whatever it looks like, so even "--" or "--help" is
      // consumed here and loses its own meaning.
      if (i + 1 >= argc) {
        return ended(CommandLine::Outcome::MissingValue, word);
      }
      ++i;
      line.values.push_back({word, argv[i] != nullptr ? argv[i] : ""});
    } else if (options && word.size() > 1 && word[0] == '-') {
      // The length test lets a lone "-" and an empty word fall through to the files.
      return ended(CommandLine::Outcome::UnknownOption, word);
    } else if (line.files.size() == rules.mostFiles) {
      return ended(CommandLine::Outcome::ExtraFile, word);
    } else {
      line.files.push_back(word);
    }
  }
  return line;
}

std::string versionLine(std::string_view program) {
  return std::string(program) + " (tolvane) " + std::string(kVersion) + "\n";
}

}  // namespace tolvane
