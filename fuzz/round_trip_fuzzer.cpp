// round_trip_fuzzer: the round trip of tolvane-show, in-process, on any
// bytes. Taken as FASTECHO.CFG, the bytes are shown; the description must
// read back, and the image laid out from it must convert (or stop, or be
// refused) exactly like the bytes in both address modes, and show the same
// (support::roundTripDifference). Taken as a description, the bytes must
// read or be refused with a DescriptionError; what reads must print a text
// that reads back and prints the same. Anything else, and anything the
// sanitizers see, ends the process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "cmd/tolvane-show/round_trip.h"
#include "description/description.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "round_trip_fuzzer: %s\n", what.c_str());
  __builtin_trap();
}

void checkDescription(std::string_view text) {
  using namespace tolvane::description;
  std::string printed;
  try {
    printed = printDescription(readDescription(text));
  } catch (const DescriptionError&) {
    return;
  }
  try {
    if (printDescription(readDescription(printed)) != printed) {
      broken("a printed description prints differently once read back:\n" + printed);
    }
  } catch (const DescriptionError& error) {
    broken(std::string("a printed description does not read back: ") + error.what() + "\n" +
           printed);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = support::roundTripDifference(std::span(data, size));
  if (!difference.empty()) {
    broken(difference);
  }
  checkDescription(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
