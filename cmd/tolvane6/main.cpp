// tolvane6: converts the FastEcho 1.42 to 1.46 configuration FASTECHO.CFG
// (revision 6, in the directory named by FE) into the Squish configuration
// SQUISH.CFG (in the current directory), as tolvane does for revision 5.

#include <cstdlib>

#include "conversion/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvane::platform::setUpProcess();
  return tolvane::runProgram(argc, argv, std::getenv("FE"), tolvane::loadRevision6Input);
}
