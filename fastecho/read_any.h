#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fastecho/config_image.h"
#include "fastecho/load_progress.h"
#include "fastecho/source.h"

namespace tolvane {

// How far reading a FASTECHO.CFG of either revision came.
struct ReadOutcome {
  // Revision 5 (and any revision but 6): the numbered check that stopped
  // loading, and how far it came.
  std::optional<int> check;
  LoadProgress progress;
  // Revision 6: why the file cannot be laid out.
  std::optional<std::string> layoutStop;

  bool stopped() const { return check.has_value() || layoutStop.has_value(); }
};

// Reads `in` into `image` with the reader its revision word chooses: 6 the
// revision-6 reader, any other the revision-5 loader (which stops at check
// 51 on a revision it does not read). A stop is caught and told in the
// outcome; `image` then holds what was read by then. `program` and `name`
// give a layout stop's words.
ReadOutcome readAnyRevision(Source& in, std::string_view program, std::string_view name,
                            ConfigImage& image);

}  // namespace tolvane
