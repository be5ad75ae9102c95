#include "squish/output_file.h"

#include <string>

#include "base/stop.h"
#include "platform/platform.h"

namespace tolvane {
namespace {

constexpr std::string_view kOutputName = "SQUISH.CFG";

}  // namespace

void writeSquishFile(platform::FileText& text, std::string_view argv0, PathBuffer& pathBuffer) {
  pathBuffer.assign(kOutputName);
  if (!platform::replaceFile(pathBuffer.c_str(), text)) {
    std::string message(argv0);
    message += ": Cannot write to ";
    message += kOutputName;
    message += ", exiting.\n";
    throw Stop::openFailure(std::move(message));
  }
}

}  // namespace tolvane
