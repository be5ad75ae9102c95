/*
 * Copies the name into the caller's path buffer, has the platform replace that file from `text`,
 * and turns a false result into a thrown Stop naming program and file.
 */
#include "squish/output_file.h"

#include <string>

#include "base/stop.h"
#include "platform/platform.h"

namespace tolvane {

void writeOutputFile(const char* name, platform::FileText& text, std::string_view argv0,
                     PathBuffer& pathBuffer, std::uint32_t newFileMode) {
  pathBuffer.assign(name);
  if (!platform::replaceFile(pathBuffer.c_str(), text, newFileMode)) {
    std::string message(argv0);
    message += ": Cannot write to ";
    message += name;
    message += ", exiting.\n";
    throw Stop::openFailure(std::move(message));
  }
}

}  // namespace tolvane
