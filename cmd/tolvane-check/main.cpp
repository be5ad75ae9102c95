// tolvane-check: reads a Squish configuration (FILE, or SQUISH.CFG in the
// current directory) the way Squish 1.12 reads it, and reports what makes
// Squish crash or stop, what it reads differently from what a line says, and
// what the sysop should know.

#include <exception>
#include <string>

#include "cmd/tolvane-check/check_run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  using namespace tolvane::check_program;
  tolvane::platform::setUpProcess();
  try {
    return runCheck(argc, argv);
  } catch (const std::exception& e) {
    // Memory running out on a file of nothing but findings, say: a message
    // and a status, not an abort.
    write(stderr, std::string(kName) + ": " + e.what() + "\n");
    return 2;
  }
}
