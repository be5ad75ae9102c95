#pragma once

namespace tolvane {

// tolvane-nodes: the command line, the run and its statuses (0 written, 1
// not convertible, 2 wrong command line or input that cannot be opened, 3
// an output that cannot be written, or no memory left to write it), in the
// current directory.
int runNodes(int argc, const char* const* argv, const char* fe);

}  // namespace tolvane
