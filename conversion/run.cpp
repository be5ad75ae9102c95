#include "conversion/run.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include "base/stop.h"
#include "conversion/arguments.h"
#include "fastecho/loader.h"
#include "fastecho/revision6.h"
#include "platform/platform.h"
#include "squish/refusals.h"
#include "squish/writer.h"

namespace tolvane {
namespace {

// The status of a failed numbered check, a layout stop and a refusal: the
// configuration was not converted.
constexpr int kOutOfMemoryStatus = 3;

void writeError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void loadRevision5Input(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                        ConfigImage& image) {
  loadConfiguration(argv0, fe, pathBuffer, image);
}

void loadRevision6Input(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                        ConfigImage& image) {
  const std::unique_ptr<FileSource> in = openInput(argv0, fe, pathBuffer);
  const std::string name = inputName(fe);
  readRevision6(*in, {argv0, name}, image);
  in->close();
}

void runStages(RunState& state, Loader load, AddressMode mode, std::string_view argv0,
               const char* fe) {
  load(argv0, fe, state.pathBuffer, state.image);
  refuseUnconvertible(state.image, argv0);
  state.alist = orderAreas(state.image);
  writeSquishConfig(state.image, state.alist, state.addrText, mode, argv0, state.pathBuffer);
}

int runProgram(int argc, const char* const* argv, const char* fe, Loader load) {
  const std::string_view argv0 = invocationName(argc > 0 ? argv[0] : nullptr);
  const std::optional<AddressMode> mode = parseArguments(argc, argv);
  if (!mode) {
    std::string usage = "Usage: ";
    usage += argv0;
    usage += " -[4|5]d\n";
    std::fwrite(usage.data(), 1, usage.size(), stdout);
    return statusFromCount(static_cast<unsigned long>(argc < 0 ? 0 : argc));
  }

  try {
    const auto state = std::make_unique<RunState>();
    runStages(*state, load, *mode, argv0, fe);
  } catch (const Stop& stop) {
    writeError(stop.errorText());
    if (stop.kind() == Stop::Kind::Assertion) {
      // A failed assertion ends the process at once, with nothing else flushed.
      platform::exitAtOnce(stop.status());
    }
    return stop.status();
  } catch (const std::bad_alloc&) {
    // The host itself found no memory, beyond what the DOS memory model's
    // checks account for: the conversion cannot go on, as when one of those
    // checks fails, and with the same status. The message is put together
    // without taking more memory, and every output file is as it was.
    std::fwrite(argv0.data(), 1, argv0.size(), stderr);
    std::fputs(": Out of memory, exiting.\n", stderr);
    return kOutOfMemoryStatus;
  }
  return 0;
}

}  // namespace tolvane
