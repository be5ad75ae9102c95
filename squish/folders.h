#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "squishcfg/squish_text.h"

namespace tolvane {

// The folders that SQUISH.CFG and NODES.CFG name and that
// Squish does not make itself, each once, in the order they are named.
// Squish makes a *.MSG area's own last folder but not its parents, no folder
// for a Squish base (the path names the base's files), on the Unix port only
// the last folder of an outbound (and the .sq folders it keeps its packets
// in), and never an inbound. So: every NetFile folder; the parent of each
// OutBound folder on the Unix port, the folder itself for DOS; the parent of
// a *.MSG area's folder; the folder a Squish base lies in; the folder of the
// log. A folder at the root, or the one Squish runs in, is left out.
//
// NODES.CFG's share comes from its plan, not its text: the folder of each
// zone's Outbound line and the path of each area line (as Squish holds it).
// The folders are views of those texts, which must outlive them.
struct NamedFolders {
  std::vector<std::string_view> outbounds;
  std::vector<std::string_view> areaPaths;
};
std::vector<std::string_view> foldersToMake(std::string_view squishText, const NamedFolders& nodes,
                                            squishcfg::Port port);

// The folders as one `mkdir -p` line, each quoted as a POSIX shell takes it.
std::string mkdirLine(std::span<const std::string_view> folders);

}  // namespace tolvane
