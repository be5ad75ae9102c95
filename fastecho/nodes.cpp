#include "fastecho/nodes.h"

#include <algorithm>
#include <bit>

namespace tolvane {

Flavour Node::flavour() const {
  if ((flags & layout::node::kCrash) != 0) {
    return Flavour::Crash;
  }
  if ((flags & layout::node::kDirect) != 0) {
    return Flavour::Direct;
  }
  if ((flags & layout::node::kHold) != 0) {
    return Flavour::Hold;
  }
  return Flavour::Normal;
}

int Node::flavourBits() const {
  return ((flags & layout::node::kCrash) != 0 ? 1 : 0) +
         ((flags & layout::node::kDirect) != 0 ? 1 : 0) +
         ((flags & layout::node::kHold) != 0 ? 1 : 0);
}

NodeList::NodeList(const ConfigImage& image, std::size_t records) {
  records = std::min(records, image.nodeCount());
  for (std::size_t r = 0; r < records; ++r) {
    const NodeRecord record = image.node(r);
    const Address address = record.address();
    const auto bitmap = record.areaBits();
    const bool hasLinks = std::any_of(bitmap.begin(), bitmap.end(), [](auto b) { return b != 0; });
    if (address.zone == 0) {
      // An all-zero address has a zone of 0 too.
      notices_.push_back({NodeNotice::Kind::NotANode, r, address, hasLinks, 0});
      continue;
    }
    const auto same = std::find_if(nodes_.begin(), nodes_.end(),
                                   [&address](const Node& n) { return n.address == address; });
    if (same != nodes_.end()) {
      for (std::size_t i = 0; i < bitmap.size(); ++i) {
        same->areas[i] |= bitmap[i];
      }
      notices_.push_back({NodeNotice::Kind::SameAddress, r, address, hasLinks,
                          static_cast<std::size_t>(same - nodes_.begin())});
      continue;
    }
    Node node;
    node.record = r;
    node.address = address;
    node.arcdest = record.arcdest();
    node.flags = record.flags();
    node.password = record.password();
    std::copy(bitmap.begin(), bitmap.end(), node.areas.begin());
    nodes_.push_back(node);
  }

  // Each conference's links in node order: counted, then placed.
  constexpr std::size_t kConferences = layout::node::areas.size * 8;
  start_.assign(kConferences + 1, 0);
  const auto eachLink = [this](auto&& take) {
    for (std::size_t n = 0; n < nodes_.size(); ++n) {
      const auto& areas = nodes_[n].areas;
      for (std::size_t byte = 0; byte < areas.size(); ++byte) {
        for (unsigned bits = areas[byte]; bits != 0; bits &= bits - 1) {
          // Bit 7 - k of a byte is conference byte * 8 + k.
          take(byte * 8 + 7 - static_cast<std::size_t>(std::countr_zero(bits)), n);
        }
      }
    }
  };
  eachLink([this](std::size_t c, std::size_t) { ++start_[c + 1]; });
  for (std::size_t c = 0; c < kConferences; ++c) {
    start_[c + 1] += start_[c];
  }
  linked_.resize(start_[kConferences]);
  std::vector<std::uint32_t> next(start_.begin(), start_.end() - 1);
  eachLink([this, &next](std::size_t c, std::size_t n) {
    linked_[next[c]++] = static_cast<std::uint16_t>(n);
  });
}

std::span<const std::uint16_t> NodeList::links(std::size_t conference) const {
  if (!hasBit(conference)) {
    return {};
  }
  return std::span<const std::uint16_t>(linked_).subspan(
      start_[conference], start_[conference + 1] - start_[conference]);
}

}  // namespace tolvane
