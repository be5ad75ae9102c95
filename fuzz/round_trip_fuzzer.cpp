// round_trip_fuzzer: the round trip of tolvane-show, in-process, on any
// bytes. Taken as FASTECHO.CFG, the bytes are shown; the description must
// read back, and the image laid out from it must convert (or stop, or be
// refused) exactly like the bytes in both address modes, and show the same
// (support::roundTripDifference). Taken as a description, the bytes must
// read or be refused with a DescriptionError, in either form; what reads
// must print a text that reads back and prints the same. Taken as revision
// 6, the bytes' description laid out again must describe the same, and
// print a text that reads back and prints the same. Anything else, and
// anything the sanitizers see, ends the process.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cmd/tolvane-show/round_trip.h"
#include "description/describe6.h"
#include "description/description.h"
#include "description/image_builder.h"

namespace {

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "round_trip_fuzzer: %s\n", what.c_str());
  __builtin_trap();
}

std::string printedForm(
    const std::variant<tolvane::description::Image, tolvane::description::Image6>& image) {
  return std::visit([](const auto& read) { return tolvane::description::printDescription(read); },
                    image);
}

void checkDescription(std::string_view text) {
  using namespace tolvane::description;
  std::string printed;
  try {
    printed = printedForm(readAnyDescription(text));
  } catch (const DescriptionError&) {
    return;
  }
  try {
    if (printedForm(readAnyDescription(printed)) != printed) {
      broken("a printed description prints differently once read back:\n" + printed);
    }
  } catch (const DescriptionError& error) {
    broken(std::string("a printed description does not read back: ") + error.what() + "\n" +
           printed);
  }
}

void checkRevision6(std::span<const std::uint8_t> bytes) {
  using namespace tolvane::description;
  const Image6 described = tolvane::describeRevision6(bytes);
  if (tolvane::describeRevision6(fixture::Image6(described).bytes()) != described) {
    broken("the revision-6 description laid out again describes differently:\n" +
           printDescription(described));
  }
  const std::string text = printDescription(described);
  try {
    if (printDescription(readDescription6(text)) != text) {
      broken("a revision-6 description prints differently once read back:\n" + text);
    }
  } catch (const DescriptionError& error) {
    broken(std::string("a revision-6 description does not read back: ") + error.what() + "\n" +
           text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string difference = support::roundTripDifference(std::span(data, size));
  if (!difference.empty()) {
    broken(difference);
  }
  checkRevision6(std::span(data, size));
  checkDescription(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
