// tolvane: converts the FastEcho 1.41 configuration FASTECHO.CFG (revision
// 5, in the directory named by FE) into the Squish configuration SQUISH.CFG
// (in the current directory).

#include <cstdlib>

#include "conversion/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvane::platform::setUpProcess();
  return tolvane::runProgram(argc, argv, std::getenv("FE"), tolvane::loadRevision5Input);
}
