#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fastecho/address.h"
#include "fastecho/config_image.h"

namespace tolvane {

// How a node's mail is sent: Crash (revision 6's immediate too), else
// Direct, else Hold, else Normal.
enum class Flavour : std::uint8_t { Normal, Crash, Direct, Hold };

// One node of the system, as FastEcho's node records give it. A node is
// made of the first record of its address and every later record of the
// same address: its links are the union of theirs; everything else is the
// first record's.
struct Node {
  std::size_t record = 0;  // the first record, from 0
  Address address;
  Address arcdest;
  bool passive = false;
  bool noFileAttach = false;
  Flavour flavour = Flavour::Normal;
  // How many of Crash, Direct and Hold the record sets.
  int flavourBits = 0;
  // An entry of the packer table, kNoPacking for bare packets, or a value
  // that names no entry.
  std::uint8_t packer = kNoPacking;
  // The packet password up to its NUL, all nine bytes when the field holds
  // none.
  std::string_view password;

  // Whether FastEcho sends this node's ARCmail to another address.
  bool arcdestElsewhere() const { return !arcdest.allZero() && arcdest != address; }
};

// A record that does not stand as a node of its own: one whose zone is 0
// (an all-zero address included: left out), or a later record of a node's
// address (merged into that node).
struct NodeNotice {
  enum class Kind : std::uint8_t { NotANode, SameAddress };
  Kind kind;
  std::size_t record;  // from 0
  Address address;
  bool hasLinks;     // whether the record sets any area's bit
  std::size_t node;  // SameAddress: the node it was merged into
};

// The nodes of the first `records` node records of an image, in record
// order, and each area's links.
class NodeList {
 public:
  NodeList(const ConfigImage& image, std::size_t records);
  explicit NodeList(const ConfigImage& image) : NodeList(image, image.nodes.size()) {}

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<NodeNotice>& notices() const { return notices_; }

  // The nodes linked to the area of conference number `conference`, as
  // indices into nodes(), in node order; passive ones included. None for a
  // conference past every area's, which no area asks for.
  std::span<const std::uint16_t> links(std::size_t conference) const { return all_.of(conference); }
  // Whether any node is passive.
  bool anyPassive() const { return anyPassive_; }
  // The same without the passive ones: the links Squish is given.
  std::span<const std::uint16_t> activeLinks(std::size_t conference) const {
    return (anyPassive_ ? active_ : all_).of(conference);
  }

 private:
  // Each conference's nodes, a span of the room of the 64 conferences its
  // number falls among.
  struct Table {
    std::vector<std::unique_ptr<std::uint16_t[]>> blocks;
    std::vector<std::span<const std::uint16_t>> conferences;
    std::span<const std::uint16_t> of(std::size_t conference) const {
      return conference < conferences.size() ? conferences[conference]
                                             : std::span<const std::uint16_t>();
    }
  };
  Table gather(const std::vector<std::span<const std::uint8_t>>& bits, std::size_t conferences,
               bool activeOnly) const;

  std::vector<Node> nodes_;
  std::vector<NodeNotice> notices_;
  Table all_;
  Table active_;
  bool anyPassive_ = false;
};

}  // namespace tolvane
