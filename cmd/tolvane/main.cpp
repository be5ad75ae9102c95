// tolvane: converts the FastEcho configuration FASTECHO.CFG (in the directory
// named by FE) into the Squish configuration SQUISH.CFG (in the current
// directory).

#include <cstdlib>

#include "cmd/tolvane/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvane::platform::setUpProcess();
  return tolvane::runProgram(argc, argv, std::getenv("FE"));
}
