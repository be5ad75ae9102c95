#pragma once

// tolvane-check's run, called by its entry: reads the command line, the file
// and the files beside it, writes the report and gives the exit status.

#include <cstdio>
#include <string_view>

namespace tolvane::check_program {

inline constexpr std::string_view kName = "tolvane-check";

inline void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// 0 nothing but notes, 1 warnings or errors, 2 a file that cannot be read or
// a wrong command line.
int runCheck(int argc, char** argv);

}  // namespace tolvane::check_program
