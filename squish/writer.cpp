/*
 * Wraps image, area order, addresses and mode in a SquishText and hands it to writeOutputFile,
 * whose Stop passes through uncaught.
 */
#include "squish/writer.h"

#include "squish/config_text.h"
#include "squish/output_file.h"

namespace tolvane {

void writeSquishConfig(ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode, std::string_view argv0, PathBuffer& pathBuffer) {
  SquishText text(image, alist, addrText, mode);
  writeOutputFile("SQUISH.CFG", text, argv0, pathBuffer);
}

}  // namespace tolvane
