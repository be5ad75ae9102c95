#pragma once

// The round trip of tolvane-show, in-process: the description it prints of
// an image, laid out again by the fixture builder, must convert to the same
// SQUISH.CFG (or stop or refuse the same way) in both address modes, and
// must show the same again. Shared by the tests and the fuzzer.

#include <cstdint>
#include <span>
#include <string>

namespace support {

// What breaks the round trip of `bytes` taken as FASTECHO.CFG, in words;
// empty when it holds.
std::string roundTripDifference(std::span<const std::uint8_t> bytes);

}  // namespace support
