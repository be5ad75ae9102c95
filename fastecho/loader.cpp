#include "fastecho/loader.h"

#include <string>

#include "base/stop.h"
#include "fastecho/load_progress.h"
#include "fastecho/revision5.h"

namespace tolvane {

std::string inputName(const char* fe) {
  std::string name = fe != nullptr ? fe : "(null)";
  name += "/FASTECHO.CFG";
  return name;
}

std::unique_ptr<FileSource> openInput(std::string_view argv0, const char* fe,
                                      PathBuffer& pathBuffer) {
  const std::string name = inputName(fe);
  // A name too long for the buffer is never shortened and opened: it fails
  // like a name that cannot be opened, and the message shows all of it.
  auto in = std::make_unique<FileSource>(pathBuffer.assign(name) ? pathBuffer.c_str() : nullptr);
  if (!in->isOpen()) {
    std::string message(argv0);
    message += ": Cannot open ";
    message += name;
    message += ", exiting.\nCorrect your FE environment variable setting.\n";
    throw Stop::openFailure(std::move(message));
  }
  return in;
}

void loadImage(Source& in, ConfigImage& image) {
  image.revision5File = std::make_unique<Revision5File>();
  loadRevision5(in, *image.revision5File);
  LoadProgress progress;
  progress.bytesRead = in.position();
  modelRevision5(image, progress);
}

void loadConfiguration(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                       ConfigImage& image) {
  const std::unique_ptr<FileSource> in = openInput(argv0, fe, pathBuffer);
  loadImage(*in, image);
  in->close();
}

}  // namespace tolvane
