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

// How a converter loads its input: opens the FASTECHO.CFG that FE names,
// building its name in the path buffer, and reads it into the image; every
// failure ends the run with a Stop.
using Loader = void (*)(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                        ConfigImage& image);

// tolvane's loader: revision 5 under the numbered checks.
void loadRevision5Input(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                        ConfigImage& image);
// tolvane6's loader: revision 6.
void loadRevision6Input(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                        ConfigImage& image);

// The run sequence: loading, the refusals, ordering, writing SQUISH.CFG. A
// failure anywhere ends it with a Stop.
void runStages(RunState& state, Loader load, AddressMode mode, std::string_view argv0,
               const char* fe);

// The program: the argument, the run and what becomes of it, returned as the
// exit status after the bytes have been written to the standard streams. A
// failed assertion ends the process from here.
int runProgram(int argc, const char* const* argv, const char* fe, Loader load);

}  // namespace tolvane
