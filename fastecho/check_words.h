#pragma once

#include <string>

#include "fastecho/load_progress.h"

namespace tolvane {

// What the failed numbered check of `line` means for this file, in words a
// sysop can act on: what is missing, short or too large for the 64 KiB
// blocks of the DOS memory model.
std::string checkWords(int line, const Revision5File& file, const LoadProgress& progress);

}  // namespace tolvane
