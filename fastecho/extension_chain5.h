#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "fastecho/bytes.h"
#include "fastecho/layout5.h"

namespace tolvane {

// One head of the chain of extension blocks in junk.
struct ExtensionHead {
  std::size_t at;  // where the head starts in junk
  std::uint16_t type;
  std::uint16_t length;  // of the body behind the head, as the head says
  std::size_t body() const { return at + layout5::extension::kHeadSize; }
};

// Walks the extension blocks of `junk` in order and calls `visit` for each
// head. A head is visited when its 6 bytes end before the end of junk; the
// next one starts right behind the body its length gives. The walk never
// stops early, and its position is counted wide enough not to wrap.
template <typename Visit>
void walkExtensionBlocks(std::span<const std::uint8_t> junk, Visit&& visit) {
  const std::uint64_t end = junk.size();
  std::uint64_t position = 0;
  while (position + layout5::extension::kHeadSize < end) {
    const std::size_t at = static_cast<std::size_t>(position);
    const ExtensionHead head{at, read16le(junk, at + layout5::extension::type.offset),
                             read16le(junk, at + layout5::extension::length.offset)};
    visit(head);
    position += layout5::extension::kHeadSize + head.length;
  }
}

}  // namespace tolvane
