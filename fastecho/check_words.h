#pragma once

#include <string>

#include "fastecho/config_image.h"
#include "fastecho/load_progress.h"

namespace tolvane {

// What the failed numbered check of `line` means for this file, in words a
// sysop can act on: what is missing, short or too large for the 64 KiB
// blocks of the DOS memory model.
std::string checkWords(int line, const ConfigImage& image, const LoadProgress& progress);

}  // namespace tolvane
