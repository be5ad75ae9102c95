#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/memory16.h"
#include "fastecho/config_image.h"
#include "fastecho/layout5.h"
#include "fastecho/records5.h"
#include "fastecho/source.h"

namespace tolvane {

struct LoadProgress;

// FASTECHO.CFG revision 5 (FastEcho 1.41) as its loader holds it: each piece
// in one block of the DOS memory model, as the numbered checks require.
struct Revision5File {
  std::array<std::uint8_t, layout5::header::kSize> config{};
  Block<std::uint8_t> junk;
  // The AKA table: where the body of the winning type-7 block starts in
  // junk, the body length its head gives, and how many of those bytes lie
  // inside junk (fewer only in a cut file). No copy is made.
  bool hasAkas = false;
  std::size_t akas = 0;
  std::size_t akasLength = 0;
  std::size_t akasBytes = 0;
  Block<std::uint8_t> nodes;
  Block<std::uint8_t> areas;
  std::uint32_t left = 0;
  // The bytes after the area table as the host counts them, in 64 bits;
  // left is that count as the DOS program holds it, at most 0xFFFFFFFF.
  std::uint64_t trailingBytes = 0;
  Block<std::uint8_t> tail;

  records5::Header header() const { return records5::Header(config); }
  std::size_t areaCount() const { return areas.size() / layout5::area::kSize; }
  std::size_t nodeCount() const { return nodes.size() / layout5::node::kSize; }
  records5::Area area(std::size_t i) const {
    return records5::Area(
        areas.span().subspan(i * layout5::area::kSize).first<layout5::area::kSize>());
  }
  records5::Node node(std::size_t i) const {
    return records5::Node(
        nodes.span().subspan(i * layout5::node::kSize).first<layout5::node::kSize>());
  }
  // How many entries the AKA table holds: its whole records inside junk, at
  // most 16.
  std::size_t akaCount() const {
    return std::min(akasBytes / layout5::aka::kSize, layout5::aka::kMaxCount);
  }
  records5::Aka aka(std::size_t i) const {
    return records5::Aka(
        junk.span().subspan(akas + i * layout5::aka::kSize).first<layout5::aka::kSize>());
  }
};

// Loads FASTECHO.CFG revision 5 from `in` into `file` under the numbered
// checks 50 to 70, in their order: a failed check throws its Stop, with
// what was read by then left in `file`.
void loadRevision5(Source& in, Revision5File& file);

// Fills `image` from its revision5File as far as loading came: the header,
// the AKA table once the extension data was read, the node and area records
// read whole.
void modelRevision5(ConfigImage& image, const LoadProgress& progress);

}  // namespace tolvane
