#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fastecho/address.h"
#include "fastecho/config_image.h"
#include "fastecho/layout.h"

namespace tolvane {

// How a node's mail is sent: the first of Crash, Direct and Hold that its
// flags set, else Normal.
enum class Flavour : std::uint8_t { Normal, Crash, Direct, Hold };

// One node of the system, as FastEcho's node records give it. A node is
// made of the first record of its address and every later record of the
// same address: its links are the union of theirs; everything else is the
// first record's.
struct Node {
  std::size_t record = 0;  // the first record, from 0
  Address address;
  Address arcdest;
  std::uint16_t flags = 0;
  // The packet password up to its NUL, all nine bytes when the field holds
  // none; it points into the loaded image, at the start of the nine-byte
  // field, which may be copied whole.
  std::string_view password;

  bool passive() const { return (flags & layout::node::kPassive) != 0; }
  // 0 to 7 an entry of the packer table, 15 bare packets, 8 to 14 no entry.
  std::uint8_t packer() const {
    return static_cast<std::uint8_t>(flags >> layout::node::kPackerShift);
  }
  Flavour flavour() const {
    return (flags & layout::node::kCrash) != 0    ? Flavour::Crash
           : (flags & layout::node::kDirect) != 0 ? Flavour::Direct
           : (flags & layout::node::kHold) != 0   ? Flavour::Hold
                                                  : Flavour::Normal;
  }
  // How many of Crash, Direct and Hold the flags set.
  int flavourBits() const {
    return ((flags & layout::node::kCrash) != 0 ? 1 : 0) +
           ((flags & layout::node::kDirect) != 0 ? 1 : 0) +
           ((flags & layout::node::kHold) != 0 ? 1 : 0);
  }
  // Whether FastEcho sends this node's ARCmail to another address.
  bool arcdestElsewhere() const { return !arcdest.allZero() && arcdest != address; }
};

// A record that does not stand as a node of its own: one whose address is
// all zero or whose zone is 0 (left out), or a later record of a node's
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

  const std::vector<Node>& nodes() const { return nodes_; }
  const std::vector<NodeNotice>& notices() const { return notices_; }

  // Whether an area of this conference number has a bit in the records.
  static bool hasBit(std::size_t conference) { return conference < layout::node::areas.size * 8; }
  // The nodes linked to the area of conference number `conference`, as
  // indices into nodes(), in node order; passive ones included (each tells
  // with passive()). None past the highest conference of the image's areas,
  // which no area asks for.
  std::span<const std::uint16_t> links(std::size_t conference) const { return all_.of(conference); }
  // Whether any node is passive.
  bool anyPassive() const { return !activeIsAll_; }
  // The same without the passive ones: the links Squish is given.
  std::span<const std::uint16_t> activeLinks(std::size_t conference) const {
    return (activeIsAll_ ? all_ : active_).of(conference);
  }

 private:
  // Each conference's nodes: those of conference c are linked[start[c]] to
  // linked[start[c + 1]]. Only the conferences up to the highest of the
  // image's areas have an entry; every later one has no links.
  struct Table {
    std::vector<std::uint32_t> start;
    std::unique_ptr<std::uint16_t[]> linked;
    // The conferences below the limit: start has one entry more.
    std::size_t conferences = 0;
    // Asked often: one look at the limit, then the two ends.
    std::span<const std::uint16_t> of(std::size_t conference) const {
      if (conference >= conferences) {
        return {};
      }
      return {linked.get() + start[conference], start[conference + 1] - start[conference]};
    }
  };

  std::vector<Node> nodes_;
  std::vector<NodeNotice> notices_;
  Table all_;
  Table active_;
  // Whether the active links are all_ itself, no node being passive.
  bool activeIsAll_ = true;
};

}  // namespace tolvane
