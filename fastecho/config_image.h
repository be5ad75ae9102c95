#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "base/memory16.h"
#include "fastecho/layout.h"
#include "fastecho/records.h"

namespace tolvane {

// Everything the loader reads from FASTECHO.CFG, held for the whole run.
struct ConfigImage {
  std::array<std::uint8_t, layout::header::kSize> config{};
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
  Block<std::uint8_t> tail;

  Header header() { return Header(config); }
  ConstHeader header() const { return ConstHeader(config); }

  std::size_t areaCount() const { return areas.size() / layout::area::kSize; }
  std::size_t nodeCount() const { return nodes.size() / layout::node::kSize; }

  AreaRecord area(std::size_t i) const {
    return AreaRecord(areas.span().subspan(i * layout::area::kSize).first<layout::area::kSize>());
  }

  NodeRecord node(std::size_t i) const {
    return NodeRecord(nodes.span().subspan(i * layout::node::kSize).first<layout::node::kSize>());
  }

  // How many entries the AKA table holds: its whole records inside junk, at
  // most 16.
  std::size_t akaCount() const {
    return std::min(akasBytes / layout::aka::kSize, layout::aka::kMaxCount);
  }

  // Entry i (0 to 15) of the AKA table. An entry the table does not hold
  // reads as empty: all numbers 0 and no domain.
  AkaRecord aka(std::size_t i) {
    if (i >= akaCount()) {
      return AkaRecord(std::span<std::uint8_t, layout::aka::kSize>(emptyAka));
    }
    return AkaRecord(
        junk.span().subspan(akas + i * layout::aka::kSize).first<layout::aka::kSize>());
  }

  ConstAkaRecord aka(std::size_t i) const {
    if (i >= akaCount()) {
      return ConstAkaRecord(std::span<const std::uint8_t, layout::aka::kSize>(emptyAka));
    }
    return ConstAkaRecord(
        junk.span().subspan(akas + i * layout::aka::kSize).first<layout::aka::kSize>());
  }

  // What an entry the table does not hold reads as. Nothing writes to it:
  // its domain is empty, so there is no "." to cut at.
  std::array<std::uint8_t, layout::aka::kSize> emptyAka{};
};

}  // namespace tolvane
