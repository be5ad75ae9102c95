#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/path_buffer.h"
#include "fastecho/config_image.h"
#include "fastecho/source.h"

namespace tolvane {

// The name the input is opened by: the value of FE (used unchanged,
// "(null)" when it is not set) and "/FASTECHO.CFG".
std::string inputName(const char* fe);

// Opens that name for reading, building it in `pathBuffer`; a name that
// cannot be opened, or that does not fit the buffer, ends the run with the
// open-failure Stop that names it.
std::unique_ptr<FileSource> openInput(std::string_view argv0, const char* fe,
                                      PathBuffer& pathBuffer);

// Loads a revision-5 FASTECHO.CFG from `in` into `image` under the
// numbered checks 50 to 70; a failed check throws its Stop, with what was
// read by then held in image.revision5File. What the conversion cannot
// write is its own to refuse, afterwards.
void loadImage(Source& in, ConfigImage& image);

// tolvane's loading: opens the input named by FE and loads it.
void loadConfiguration(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                       ConfigImage& image);

}  // namespace tolvane
