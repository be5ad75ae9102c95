// tolvane-nodes: writes ROUTE.CFG and NODES.CFG from FastEcho's node records
// (FASTECHO.CFG, the file named or the one in the directory named by FE) and
// has SQUISH.CFG include NODES.CFG.

#include <cstdlib>

#include "cmd/tolvane-nodes/run.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  tolvane::platform::setUpProcess();
  return tolvane::runNodes(argc, argv, std::getenv("FE"));
}
