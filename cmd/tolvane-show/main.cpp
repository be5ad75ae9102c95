// tolvane-show: shows FASTECHO.CFG (the file named, or the one in the
// directory named by FE) in the description language that mkimage reads.

#include <cstdlib>

#include "cmd/tolvane-show/show_run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvane::platform::setUpProcess();
  return tolvane::runShow(argc, argv, std::getenv("FE"));
}
