/*
 * Joins two steps: squishText builds the whole configuration in memory, and only then does
 * writeOutputFile get it, together with argv0 and pathBuffer.
 */
#include "squish/writer.h"

#include "squish/config_text.h"
#include "squish/output_file.h"
#include "squish/text_pieces.h"

namespace tolvane {

void writeSquishConfig(const ConfigImage& image, const AreaList& alist, AddressText& addrText,
                       AddressMode mode, std::string_view argv0, PathBuffer& pathBuffer) {
  TextFile text(squishText(image, alist, addrText, mode));
  writeOutputFile("SQUISH.CFG", text, argv0, pathBuffer);
}

}  // namespace tolvane
