// tolvane-check: reads a Squish configuration (FILE, or SQUISH.CFG in the
// current directory) the way Squish 1.12 reads it, and reports what makes
// Squish crash, stop or set mail aside, what it reads differently from what
// a line says, and what the sysop should know.

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cmd/tolvane-check/check_run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  using namespace tolvane::check_program;
  tolvane::platform::setUpProcess();
  try {
    return runCheck(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory running out on a file of nothing but findings, say: a message
    // that takes no memory, and a status, not an abort.
    std::fputs("tolvane-check: out of memory\n", stderr);
    return 2;
  } catch (const std::exception& e) {
    // Whatever else the library throws: a message and a status.
    write(stderr, std::string(kName) + ": " + e.what() + "\n");
    return 2;
  }
}
