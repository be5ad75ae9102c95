#pragma once

#include <string_view>

#include "base/path_buffer.h"
#include "fastecho/config_image.h"
#include "squish/address_mode.h"
#include "squish/address_text.h"
#include "squish/ordering.h"

namespace tolvane {

// Everything one run holds from loading to writing.
struct RunState {
  PathBuffer pathBuffer;
  ConfigImage image;
  AreaList alist;
  AddressText addrText;
};

// The run sequence: loading from the directory `fe`, ordering, writing
// SQUISH.CFG. A failure anywhere ends it with a Stop.
void runStages(RunState& state, AddressMode mode, std::string_view argv0, const char* fe);

// The program: the argument, the run and what becomes of it, returned as the
// exit status after the bytes have been written to the standard streams. A
// failed assertion ends the process from here.
int runProgram(int argc, const char* const* argv, const char* fe);

}  // namespace tolvane
