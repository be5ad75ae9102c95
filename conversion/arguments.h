#pragma once

#include <optional>

#include "squish/address_mode.h"

namespace tolvane {

// Reads argument 1 of the command line: "-4..." or "/4..." selects FourD,
// "-5..." or "/5..." leaves FiveD. Anything else, a missing argument
// included, is not accepted and gives nothing.
std::optional<AddressMode> parseArguments(int argc, const char* const* argv);

}  // namespace tolvane
