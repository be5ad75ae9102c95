#include "conversion/arguments.h"

namespace tolvane {

std::optional<AddressMode> parseArguments(int argc, const char* const* argv) {
  if (argc < 2 || argv[1] == nullptr) {
    return std::nullopt;
  }
  const char* word = argv[1];
  if (word[0] != '-' && word[0] != '/') {
    return std::nullopt;
  }
  // Only the second character counts: -4d, -4 and /4x all mean four parts.
  switch (word[1]) {
    case '4':
      return AddressMode::FourD;
    case '5':
      return AddressMode::FiveD;
    default:
      return std::nullopt;
  }
}

}  // namespace tolvane
