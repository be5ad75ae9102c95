// A revision-5 system as FastEcho 1.46 lays it out once it has upgraded the
// 1.41 FASTECHO.CFG. What does not carry over:
// - a node that is both Crash and Hold: revision 6 has one ARCmail status,
//   and Crash wins; the node flags revision 6 does not name are dropped;
// - texts longer than revision 6's fields (the paths are 56 bytes there,
//   the origin texts 62), which are cut there;
// - the filler node records (nodes N), the bytes under the AKA table and
//   blocks of the types revision 6 reads (two AKA tables, say): the twin
//   has one table of each kind. Blocks of other types pass over as they are.
// Flags stays at 2 with its mailer bits, as an upgraded file keeps it.

#include <algorithm>

#include "description/image_builder.h"

namespace fixture {
namespace {

using tolvane::description::Block6;
using tolvane::description::Node6;

// Revision 5's mailer bits in Flags, and revision 6's for the same mailer.
constexpr std::array<std::pair<std::uint32_t, std::uint16_t>, 4> kMailers = {{
    {0x10, 0x0001},  // FrontDoor
    {0x20, 0x0004},  // D'Bridge
    {0x40, 0x0010},  // BinkleyTerm
    {0x80, 0x0002},  // InterMail
}};

std::uint16_t mailerOf(std::uint32_t flags) {
  std::uint16_t mailer = 0;
  for (const auto& [revision5, revision6] : kMailers) {
    if ((flags & revision5) != 0) {
      mailer |= revision6;
    }
  }
  return mailer;
}

// Blocks of the types revision 6 passes over, which an upgrade has no
// reason to touch.
std::vector<Block6> passedOver(const std::vector<ExtensionBlock>& blocks) {
  namespace d = tolvane::description;
  constexpr std::array<std::uint16_t, 10> kKnown = {
      d::kGroupDefaultsBlock,  d::kAkaBlock,          d::kOriginsBlock,
      d::kRoutesBlock,         d::kDosPackersBlock,   d::kOs2PackersBlock,
      d::kDosUnpackersBlock,   d::kOs2UnpackersBlock, d::kGroupNamesBlock,
      d::kAreaFixForwardsBlock};
  std::vector<Block6> out;
  for (const ExtensionBlock& block : blocks) {
    if (std::ranges::find(kKnown, block.type) == kKnown.end()) {
      out.push_back({.type = block.type, .bytes = block.body});
    }
  }
  return out;
}

Block6 akaTableOf(const tolvane::description::Image& revision5) {
  const std::size_t records =
      std::min<std::size_t>(revision5.akaLength / kAkaSize, revision5.akas.size());
  return {.type = tolvane::description::kAkaBlock,
          .asRecords = true,
          .akas = {revision5.akas.begin(),
                   revision5.akas.begin() + static_cast<std::ptrdiff_t>(records)}};
}

// The origin text, then the origin lines up to the last one that holds a
// text or that an area chooses.
Block6 originsOf(const tolvane::description::Image& revision5) {
  std::size_t used = 1;
  for (std::size_t k = 1; k < revision5.originLines.size(); ++k) {
    if (!revision5.originLines[k].empty()) {
      used = k + 1;
    }
  }
  for (const Area& area : revision5.areas) {
    used = std::max<std::size_t>(used, area.origin + 1u);
  }
  Block6 block{.type = tolvane::description::kOriginsBlock, .asRecords = true};
  block.texts.push_back(revision5.originText);
  for (std::size_t k = 1; k < used; ++k) {
    block.texts.push_back(revision5.originLines[k]);
  }
  return block;
}

// The packer table up to its last entry that holds anything; none when it
// is empty.
std::optional<Block6> packersOf(const tolvane::description::Image& revision5) {
  std::size_t used = 0;
  for (std::size_t k = 0; k < revision5.packers.size(); ++k) {
    if (revision5.packers[k] != tolvane::description::Packer{}) {
      used = k + 1;
    }
  }
  if (used == 0) {
    return std::nullopt;
  }
  Block6 block{.type = tolvane::description::kDosPackersBlock, .asRecords = true};
  for (std::size_t k = 0; k < used; ++k) {
    const auto& packer = revision5.packers[k];
    block.packers.push_back({packer.name, packer.command, packer.listPrefix, 0});
  }
  return block;
}

Node6 nodeOf(const Node& node) {
  using tolvane::description::ArcmailStatus;
  Node6 out;
  out.address = {node.zone, node.net, node.node, node.point};
  out.arcdest = node.arcdest;
  out.passive = (node.flags & tolvane::description::kPassiveFlag) != 0;
  out.status = (node.flags & tolvane::description::kCrashFlag) != 0  ? ArcmailStatus::Crash
               : (node.flags & tolvane::description::kHoldFlag) != 0 ? ArcmailStatus::Hold
                                                                     : ArcmailStatus::Normal;
  out.direct = (node.flags & tolvane::description::kDirectFlag) != 0;
  out.packer = static_cast<std::uint8_t>(node.flags >> tolvane::description::kPackerShift);
  out.password = node.password;
  out.areas = node.areas;
  return out;
}

tolvane::description::Area6 areaOf(const Area& area) {
  return {.tag = area.tag,
          .type = area.type,
          .storage = area.storage,
          .aka = area.akaIndex,
          .group = area.orderKey,
          .origin = area.origin,
          .board = area.board,
          .conference = area.conference,
          .path = area.path,
          .description = area.orderText};
}

}  // namespace

Image6 twinOf(const tolvane::description::Image& revision5) {
  Image6 twin;
  twin.flags = revision5.flags;
  twin.mailer = mailerOf(revision5.flags);
  twin.netmailPath = revision5.netmailPath;
  twin.inboundPath = revision5.netFilePath;
  twin.outboundPath = revision5.outboundPath;
  twin.noArcPath = revision5.noArcPath;
  twin.akaCount = revision5.akaCount;

  twin.blocks = passedOver(revision5.blocksBefore);
  if (revision5.akaBlock) {
    twin.blocks.push_back(akaTableOf(revision5));
  }
  twin.blocks.push_back(originsOf(revision5));
  if (auto packers = packersOf(revision5)) {
    twin.blocks.push_back(std::move(*packers));
  }
  for (Block6& block : passedOver(revision5.blocksAfter)) {
    twin.blocks.push_back(std::move(block));
  }

  std::ranges::transform(revision5.nodeRecords, std::back_inserter(twin.nodes), nodeOf);
  std::ranges::transform(revision5.areas, std::back_inserter(twin.areas), areaOf);
  twin.tail = revision5.tail;
  twin.tailSize = revision5.tailSize;
  return twin;
}

}  // namespace fixture
