#pragma once

namespace tolvane {

// tolvane-show [FILE]: shows FILE, or $FE/FASTECHO.CFG, on standard output
// (fe is the value of FE, or null). Returns the exit status: 0 shown, 1
// loading stops at a numbered check (what was read is shown first), 2 wrong
// usage or a file that cannot be opened or an output that cannot be written.
int runShow(int argc, const char* const* argv, const char* fe);

}  // namespace tolvane
