#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "fastecho/config_image.h"
#include "fastecho/source.h"

namespace tolvane {

// FASTECHO.CFG revision 6 (FastEcho 1.42 to 1.46) as its reader holds it:
// the whole file, as read.
struct Revision6File {
  std::unique_ptr<std::uint8_t[]> data;
  std::size_t size = 0;

  std::span<const std::uint8_t> bytes() const { return {data.get(), size}; }
};

// Who reads the file, for the words of a stop: the program and the name of
// the input as it prints it.
struct InputNames {
  std::string_view program;
  std::string_view input;
};

// Reads a revision-6 FASTECHO.CFG from `in` into `image`. A file of another
// revision, or one that cannot be laid out (shorter than its header, an
// offset or a table past the end, a broken extension chain, no AKA table,
// record sizes too small for their fields, a conference past MaxAreas),
// throws a layout Stop that names what is wrong with its byte offset or
// record number; what could be read by then is in `image` (the header's
// fields at least, once the header is whole).
void readRevision6(Source& in, const InputNames& names, ConfigImage& image);

}  // namespace tolvane
