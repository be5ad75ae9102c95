#pragma once

#include <cstdint>

#include "base/memory16.h"
#include "fastecho/config_image.h"

namespace tolvane {

// An order of the loaded areas (the one SQUISH.CFG takes, or the file's own),
// as references (indices) into them; the records themselves never move.
using AreaList = Block<std::uint16_t>;

// Builds and sorts `alist` over the loaded areas: net areas, then echo, dupe
// and bad areas; within one Type by OrderKey, then by OrderText without
// regard to the case of a to z.
void orderAreas(const ConfigImage& image, AreaList& alist);

// Builds `alist` over the loaded areas in their order in FASTECHO.CFG, held
// (and stopped on when it cannot be) as orderAreas holds it.
void listAreas(const ConfigImage& image, AreaList& alist);

// FastEcho's comparison of two areas: negative, zero or positive. It is not a
// strict ordering when types 0 and 2 mix, so it is not what the sort uses;
// the sorted list satisfies it for every pair.
int compareAreas(const AreaRecord& first, const AreaRecord& second);

}  // namespace tolvane
