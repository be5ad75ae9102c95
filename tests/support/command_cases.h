#pragma once

// The companions' command lines as rows: the words after argument 0 and
// what the built program gives for them, run through one runner.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "program_run.h"
#include "rows.h"

namespace support {

struct CommandCase : Row {
  std::vector<std::string> args;  // the words after argument 0
  std::string out;
  std::string err;
  int status;
  bool outStartsOnly = false;  // out is only the start of standard output
  // FE for the run when not as the invocation has it; unsetFe runs without.
  std::optional<std::string> fe = std::nullopt;
  bool unsetFe = false;
};

// Runs `invocation` (program, argument 0, folder and FE as the caller set
// them up) with the case's words, and compares both streams and the status.
inline void expectCommandLine(const CommandCase& c, Invocation invocation) {
  invocation.argv.resize(1);
  invocation.argv.insert(invocation.argv.end(), c.args.begin(), c.args.end());
  if (c.fe) {
    invocation.fe = c.fe;
  }
  if (c.unsetFe) {
    invocation.fe.reset();
  }
  const Outcome outcome = runTolvane(invocation);
  EXPECT_EQ(c.outStartsOnly ? outcome.out.substr(0, c.out.size()) : outcome.out, c.out);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
}

}  // namespace support
