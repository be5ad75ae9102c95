#pragma once

// Lays out FASTECHO.CFG images for tests, the example (mkimage), the fuzzer
// and the bench, from an image as described (description/description.h), in
// revision 5 (FastEcho 1.41) or revision 6 (FastEcho 1.42 to 1.46). This is
// the one place outside the program that knows the byte layout, written down
// here on its own so that a layout mistake in the program shows up as a
// difference instead of being repeated.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "description/description.h"

namespace fixture {

using Bytes = tolvane::description::Bytes;
using tolvane::description::Aka;
using tolvane::description::Area;
using tolvane::description::ExtensionBlock;
using tolvane::description::Node;

// The described image, and what only tests need: the extension data given
// whole, and header bytes written over everything else.
struct Image : tolvane::description::Image {
  Image() = default;
  explicit Image(tolvane::description::Image described)
      : tolvane::description::Image(std::move(described)) {}

  std::optional<Bytes> rawJunk;
  std::vector<std::pair<std::size_t, std::uint8_t>> headerPatches;

  Bytes junk() const;
  Bytes bytes() const;
};

// Piece sizes of the layout, for tests that cut images at boundaries.
inline constexpr std::size_t kHeaderSize = 4644;
inline constexpr std::size_t kBlockHeadSize = 6;  // an extension block's head
inline constexpr std::size_t kNodeSize = 306;
inline constexpr std::size_t kAreaSize = 164;
inline constexpr std::size_t kAkaSize = 42;
inline constexpr std::size_t kAkaTableSize = 11 * kAkaSize;  // the usual eleven records

// The first `records` entries of `akas` as an AKA table.
Bytes akaTable(const std::array<Aka, 16>& akas, std::size_t records = 11);

// One extension block as it lies in the extension data: its head, with the
// length the block gives, and its body.
Bytes blockBytes(const ExtensionBlock& block);

// Ends the laid-out `out` as either revision does: `tail`, then the filler
// up to `tailSize` when that is set, and the whole cut after `cut` bytes.
void appendTail(Bytes& out, const Bytes& tail, std::optional<std::uint32_t> tailSize,
                std::optional<std::uint32_t> cut);

// A revision-6 image as described; bytes() lays it out, with the values left
// unset as tolvane::description::headerOf gives them.
struct Image6 : tolvane::description::Image6 {
  Image6() = default;
  explicit Image6(tolvane::description::Image6 described)
      : tolvane::description::Image6(std::move(described)) {}

  // The extension area.
  Bytes junk() const;
  Bytes bytes() const;
};

// The bytes of a description read in either form (readAnyDescription).
Bytes layOut(std::variant<tolvane::description::Image, tolvane::description::Image6> described);

// The same system as FastEcho 1.46 lays it out once it has upgraded a 1.41
// FASTECHO.CFG: for whole-system images (no raw junk, no cut, no count
// overrides); see twin.cpp for what does not carry over.
Image6 twinOf(const tolvane::description::Image& revision5);

}  // namespace fixture
