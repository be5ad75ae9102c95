#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "fastecho/layout.h"
#include "fastecho/records.h"
#include "frame/memory16.h"

namespace tolvane {

// Everything the loader reads from FASTECHO.CFG, held for the whole run.
struct ConfigImage {
  std::array<std::uint8_t, layout::header::kSize> config{};
  Block<std::uint8_t> junk;
  // The AKA table: where the body of the winning type-7 block starts in
  // junk, and how many of its bytes lie inside junk. No copy is made.
  bool hasAkas = false;
  std::size_t akas = 0;
  std::size_t akasBytes = 0;
  Block<std::uint8_t> nodes;
  Block<std::uint8_t> areas;
  std::uint32_t left = 0;
  Block<std::uint8_t> tail;

  Header header() { return Header(config); }

  std::size_t areaCount() const { return areas.size() / layout::area::kSize; }

  AreaRecord area(std::size_t i) const {
    return AreaRecord(areas.span().subspan(i * layout::area::kSize).first<layout::area::kSize>());
  }

  // Entry i (0 to 10) of the AKA table; the loader has made sure all eleven
  // lie inside junk.
  AkaRecord aka(std::size_t i) {
    return AkaRecord(
        junk.span().subspan(akas + i * layout::aka::kSize).first<layout::aka::kSize>());
  }
};

}  // namespace tolvane
