#pragma once

#include <cstddef>
#include <vector>

#include "fastecho/config_image.h"

namespace tolvane {

// An order of the loaded areas (the one SQUISH.CFG takes, or the file's own),
// as indices into them; the records themselves never move.
using AreaList = std::vector<std::size_t>;

// The areas in the order SQUISH.CFG takes: net areas, then echo, dupe and
// bad areas; within one type by group, then by description without regard
// to the case of a to z; areas equal in all of these in their file order.
// A revision-5 list that cannot be held fails check 93, as the DOS program
// does.
AreaList orderAreas(const ConfigImage& image);

// The areas in their order in FASTECHO.CFG, held (and stopped on when it
// cannot be) as orderAreas holds its list.
AreaList listAreas(const ConfigImage& image);

// FastEcho's comparison of two areas: negative, zero or positive. It is not a
// strict ordering when types 0 and 2 mix, so it is not what the sort uses;
// the sorted list satisfies it for every pair.
int compareAreas(const AreaRecord& first, const AreaRecord& second);

}  // namespace tolvane
