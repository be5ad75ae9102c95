#include "squish/nodes_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <map>
#include <memory>

#include "base/decimal.h"
#include "base/open_table.h"
#include "fastecho/area_keywords.h"
#include "fastecho/packet_password.h"
#include "fastecho/shown_text.h"
#include "fastecho/storage_names.h"
#include "squish/config_text.h"
#include "squish/text_words.h"

namespace tolvane {
namespace {

// Squish reads at most 127 words a config line, and its routing reader a
// line of at most 255 bytes with addresses in words 2 to 63.
constexpr std::size_t kLinksPerLine = 64;
// Its configuration reader takes 4096 bytes at a time, the line end counted.
constexpr std::size_t kConfigLineBytes = 4096;
constexpr std::size_t kRoutePerLine = 60;
constexpr std::size_t kRouteLineBytes = 255;
// Comments are kept short enough for any of Squish's line readers.
constexpr std::size_t kCommentBytes = 200;
// An attach's subject holds 71 bytes: a longer bundle path is cut.
constexpr std::size_t kAttachFolderBytes = 55;
constexpr std::size_t kMaxAttach = 128;
constexpr std::size_t kWordBytes = 64;

constexpr std::array<std::string_view, 4> kFlavours = {"Normal", "Crash", "Direct", "Hold"};

std::string number(std::size_t n) {
  return std::to_string(n);
}

// A blank, tab, backspace or ";": where Squish splits a line.
bool splitsLine(char c) {
  return c == ' ' || c == '\t' || c == '\b' || c == ';';
}

std::string areaName(const AreaRecord& area) {
  return "area " + shownText(area.tag());
}

// What a byte does to a word of a Squish line: splits it, or ends the line
// there (an LF, and a Ctrl-Z, which DOS takes for the end of the file).
constexpr std::uint8_t kSplits = 1;
constexpr std::uint8_t kEnds = 2;
constexpr std::array<std::uint8_t, 256> kWordBreaks = [] {
  std::array<std::uint8_t, 256> breaks{};
  for (const char c : {' ', '\t', '\b', ';'}) {
    breaks[static_cast<unsigned char>(c)] = kSplits;
  }
  breaks['\n'] = kEnds;
  breaks[0x1A] = kEnds;
  return breaks;
}();

// Which of kSplits and kEnds the bytes of `word` hold: sixteen at a time
// while that many are left (the last sixteen overlapping the ones before),
// a shorter word a byte at a time.
unsigned wordBreaks(std::string_view word) {
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(word.data());
  const std::size_t size = word.size();
  if (size < 16) {
    unsigned breaks = 0;
    for (std::size_t i = 0; i < size; ++i) {
      breaks |= kWordBreaks[bytes[i]];
    }
    return breaks;
  }
  words::Bytes16 splits{};
  words::Bytes16 ends{};
  for (std::size_t at = 0;; at += 16) {
    const std::size_t from = std::min(at, size - 16);
    const words::Bytes16 b = words::load16(bytes + from);
    splits |= reinterpret_cast<words::Bytes16>((b == ' ') | (b == '\t') | (b == '\b') | (b == ';'));
    ends |= reinterpret_cast<words::Bytes16>((b == '\n') | (b == 0x1A));
    if (from == size - 16) {
      break;
    }
  }
  const auto any = [](words::Bytes16 v) {
    const auto w = reinterpret_cast<words::Words16>(v);
    return (w[0] | w[1]) != 0;
  };
  return (any(splits) ? kSplits : 0) | (any(ends) ? kEnds : 0);
}

// Why a word cannot stand as one word of a Squish line. Its bytes are
// looked at once.
std::optional<std::string> badWord(std::string_view what, std::string_view word) {
  if (word.empty()) {
    return "its " + std::string(what) + " is empty";
  }
  const unsigned breaks = wordBreaks(word);
  if ((breaks & kSplits) != 0) {
    return "its " + std::string(what) + " holds a blank, tab, backspace or \";\"";
  }
  // Neither line would be read whole.
  if ((breaks & kEnds) != 0) {
    return "its " + std::string(what) +
           " holds a line feed or Ctrl-Z, where the line or the file ends";
  }
  if (word.size() >= kWordBytes) {
    return "its " + std::string(what) + " is " + number(word.size()) + " bytes, 64 or more";
  }
  return std::nullopt;
}

constexpr std::uint16_t kNoTwin = std::numeric_limits<std::uint16_t>::max();
constexpr std::size_t kTagSize = layout::area::tag.size;
constexpr std::size_t kPathSize = layout::area::path.size;

// Sixteen bytes of all ones, then sixteen of zeros: the sixteen from byte
// 16 - n have their first n all ones.
constexpr std::array<std::uint8_t, 32> kOnesThenZeros = [] {
  std::array<std::uint8_t, 32> bytes{};
  for (std::size_t i = 0; i < 16; ++i) {
    bytes[i] = 0xFF;
  }
  return bytes;
}();

// A hash of the first `size` bytes of a field of `Size` bytes with a to z
// folded: two texts the same without regard to case hash alike. Tags that
// differ mostly differ at their ends, so a text longer than sixteen bytes
// is hashed by its first sixteen and its last sixteen.
template <std::size_t Size>
std::uint64_t foldedHash(const std::uint8_t* field, std::size_t size) {
  static_assert(Size >= 16);
  const auto mix = [](std::uint64_t hash, words::Bytes16 bytes) {
    const auto halves = reinterpret_cast<words::Words16>(words::foldLetters16(bytes));
    return ((hash ^ halves[0]) * kSpreading ^ halves[1]) * kSpreading;
  };
  const words::Bytes16 first = words::load16(field);
  if (size <= 16) {
    return mix(size, first & words::load16(kOnesThenZeros.data() + 16 - size));
  }
  return mix(mix(size, first), words::load16(field + size - 16));
}

// A text field as one word of a Squish line: its text's length, and whether
// that text surely is one word that Squish reads as written: not empty, and
// none of its bytes below 0x21 or a ";". A text that is not plain may still
// be read as written; badWord tells. The fields read this way are shorter
// than 64 bytes, so a word of theirs is never too long.
struct FieldWord {
  std::uint8_t size = 0;
  bool plain = false;
};

template <std::size_t Size>
FieldWord fieldWord(const std::uint8_t* field) {
  static_assert(Size >= 16 && Size < kWordBytes);
  // Bit i for each byte i below 0x21 or a ";", sixteen bytes at a time, the
  // last sixteen overlapping the ones before. The first such byte ends the
  // look: a NUL ends the text, any other byte makes it not plain.
  std::uint64_t stops = 0;
  for (std::size_t at = 0; at < Size; at += 16) {
    const std::size_t from = std::min(at, Size - 16);
    stops |= std::uint64_t{words::wordStopBits16(field + from)} << from;
  }
  if (stops == 0) {
    return {static_cast<std::uint8_t>(Size), true};
  }
  const auto stop = static_cast<std::size_t>(std::countr_zero(stops));
  if (field[stop] == 0) {
    return {static_cast<std::uint8_t>(stop), stop != 0};
  }
  const std::uint8_t* const nul = std::find(field + stop, field + Size, 0);
  return {static_cast<std::uint8_t>(nul - field), false};
}

// The areas that have a line in SQUISH.CFG or NODES.CFG under their tag:
// the ones tolvane writes and the passthrough ones.
bool declared(const AreaRecord& area) {
  return area.exported() || area.storage() == kPassthrough;
}

// Each declared area's tag and path field as words of its line, and for
// each the first other declared area whose tag is the same without regard
// to case, when there is one (for the first area of a tag, the first after
// it). Found for all areas at once: each field looked at once, the tags
// hashed folded.
struct AreaWords {
  FieldWord tag;
  FieldWord path;
  std::uint16_t twin = kNoTwin;
};

std::vector<AreaWords> areaWords(const ConfigImage& image) {
  const std::size_t count = image.areaCount();
  std::vector<AreaWords> found(count);
  // Set for each declared area before the table names it.
  const auto hashes = std::make_unique_for_overwrite<std::uint64_t[]>(count);
  // The areas by folded tag: an open table at most half full, each slot the
  // first area of its tag.
  const OpenTable table(count);
  std::vector<std::uint16_t> slots(table.slots(), kNoTwin);
  for (std::size_t i = 0; i < count; ++i) {
    const AreaRecord area = image.area(i);
    if (!declared(area)) {
      continue;
    }
    AreaWords& words = found[i];
    const std::uint8_t* const tag = area.field(layout::area::tag).data();
    words.tag = fieldWord<kTagSize>(tag);
    words.path = fieldWord<kPathSize>(area.field(layout::area::path).data());
    const std::uint64_t hash = foldedHash<kTagSize>(tag, words.tag.size);
    hashes[i] = hash;
    const std::string_view text(reinterpret_cast<const char*>(tag), words.tag.size);
    std::size_t slot = table.first(hash);
    while (slots[slot] != kNoTwin &&
           (hashes[slots[slot]] != hash || !sameLetters(image.area(slots[slot]).tag(), text))) {
      slot = table.next(slot);
    }
    if (slots[slot] == kNoTwin) {
      slots[slot] = static_cast<std::uint16_t>(i);
      continue;
    }
    const std::uint16_t first = slots[slot];
    words.twin = first;
    if (found[first].twin == kNoTwin) {
      found[first].twin = static_cast<std::uint16_t>(i);
    }
  }
  return found;
}

// Why Squish would not read the line tolvane writes for area `i` as written
// (an empty tag or path, a blank, tab, backspace or ";" in either, a word of
// 64 bytes or more, a tag that another written area's equals without regard
// to case), or nothing when it reads it as written. `path` is the path the
// line gives.
std::optional<std::string> misreadArea(const ConfigImage& image, const AreaWords& words,
                                       std::size_t i, std::string_view path) {
  const std::string_view tag = image.area(i).tag();
  if (auto why = badWord("tag", tag)) {
    return why;
  }
  if (auto why = badWord("path", path)) {
    return why;
  }
  if (sameLetters(tag, kNetmailTag)) {
    return "its tag is also that of the netmail area tolvane writes, without regard to case";
  }
  if (words.twin != kNoTwin) {
    return "its tag is also that of area " + number(std::size_t{words.twin} + 1) + " (" +
           shownText(image.area(words.twin).tag()) + "), without regard to case";
  }
  return std::nullopt;
}

// Whether what areaWords found shows that Squish reads the line of area
// `area`, which gives its own path, as written: for most areas, without
// misreadArea's look.
inline bool plainOwnArea(const AreaRecord& area, const AreaWords& words) {
  return words.tag.plain && words.path.plain && words.twin == kNoTwin &&
         !(words.tag.size == kNetmailTag.size() &&
           sameLetters(
               std::string_view(reinterpret_cast<const char*>(area.field(layout::area::tag).data()),
                                words.tag.size),
               kNetmailTag));
}

// The same for a line that gives the area's own path: for most areas
// plainOwnArea answers, and misreadArea's look is left out.
inline std::optional<std::string> misreadOwnArea(const ConfigImage& image, const AreaWords& words,
                                                 std::size_t i) {
  const AreaRecord area = image.area(i);
  if (plainOwnArea(area, words)) {
    return std::nullopt;
  }
  return misreadArea(image, words, i, area.path());
}

}  // namespace

bool writtenByNodes(std::string_view routeBytes) {
  if (routeBytes.substr(0, kRouteFirstLine.size()) != kRouteFirstLine) {
    return false;
  }
  const std::string_view rest = routeBytes.substr(kRouteFirstLine.size());
  return rest.starts_with("\r\n") || rest.starts_with("\n");
}

NodesPlan::NodesPlan(const Input& input) : in_(input) {
  if (in_.squish != nullptr) {
    lineEnd_ = in_.squish->lineEnd;
    secure_ = in_.squish->secureLines % 2 == 0;
  }
  const std::uint32_t mailer = in_.image.header().mailerFlags();
  attach_ = (mailer & (layout::header::kFrontDoorFlag | layout::header::kDBridgeFlag |
                       layout::header::kInterMailFlag)) != 0 &&
            (mailer & layout::header::kBinkleyTermFlag) == 0;
  for (const NodeNotice& notice : in_.nodes.notices()) {
    ++counts_.recordsLeftOut;
    const std::string record =
        "node record " + number(notice.record + 1) + " (" + addressText(notice.address) + ")";
    if (notice.kind == NodeNotice::Kind::NotANode) {
      if (notice.hasLinks) {
        warn(record + " has links but is no node (its zone is 0): left out");
      }
    } else {
      const Node& first = in_.nodes.nodes()[notice.node];
      warn(record + " has the address of node record " + number(first.record + 1) +
           ": one node, the links of both, the password, flags and arcdest of the first");
    }
  }
  // The slots are written through a pointer, and the node count held
  // apart, which the writes could change as far as the compiler knows.
  const std::span<const Node> nodes = in_.nodes.nodes();
  addressSlots_.resize(nodes.size());
  AddressSlot* const slots = addressSlots_.data();
  std::size_t longest = 0;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    AddressSlot& slot = slots[n];
    slot.text[0] = ' ';
    slot.size = static_cast<std::uint8_t>(writeAddress(slot.text.data() + 1, nodes[n].address) -
                                          slot.text.data());
    longest = std::max<std::size_t>(longest, slot.size);
  }
  longestAddress_ = longest;
  planNodes();
  if (attach_) {
    planAttach();
  }
  planAreas();
  planSend();
  // The Send lines, counted as writeRoute breaks them.
  counts_.sendLines = sendLines(nullptr);
}

std::string NodesPlan::nodeName(const Node& node) const {
  return "node " + addressText(node.address);
}

void NodesPlan::planNodes() {
  const auto& nodes = in_.nodes.nodes();
  counts_.nodes = nodes.size();
  nodePlans_.assign(nodes.size(), {});
  const ConstHeader header = in_.image.header();
  packerUsable_.assign(layout::header::kPackers, false);
  std::vector<bool> packerUsed(layout::header::kPackers, false);
  // Each node's address without its zone, hashed: an open table at most
  // half full, each slot naming the first node of its address, whose
  // address is kept beside as one word. Two the same call for CheckZones.
  constexpr std::uint16_t kNoNode = std::numeric_limits<std::uint16_t>::max();
  const OpenTable table(nodes.size());
  std::vector<std::uint16_t> zoneless(table.slots(), kNoNode);
  const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(nodes.size());
  // Points of the system's own addresses, gathered only where a warning
  // names them: without ArcmailAttach and without BinkPoint.
  const bool binkPoint = in_.squish != nullptr
                             ? in_.squish->binkPoint
                             : (in_.image.header().flags() & layout::header::kBinkPointFlag) != 0;
  const bool warnPoints = !attach_ && !binkPoint;
  std::vector<std::string> ownPoints;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Node& node = nodes[n];
    NodePlan& plan = nodePlans_[n];
    // Net and node lowest: the numbers that differ most between nodes, in
    // the bits the table's hash spreads best.
    const std::uint64_t key = std::uint64_t{node.address.point} << 32 |
                              std::uint64_t{node.address.net} << 16 | node.address.node;
    keys[n] = key;
    std::size_t slot = table.first(key * kSpreading);
    while (zoneless[slot] != kNoNode && keys[zoneless[slot]] != key) {
      slot = table.next(slot);
    }
    if (zoneless[slot] == kNoNode) {
      zoneless[slot] = static_cast<std::uint16_t>(n);
    } else {
      checkZones_ = true;
    }
    plan.flavour = node.flavour();
    if (node.flavourBits() > 1) {
      warn(nodeName(node) + " sets more than one of Crash, Direct and Hold: sent " +
           std::string(kFlavours[static_cast<std::size_t>(plan.flavour)]));
    }
    if (!node.password.empty()) {
      const PasswordFit fit = passwordFit(node.password);
      if (fit.fillsField) {
        warn(nodeName(node) +
             ": its packet password has 9 characters, which overrun Squish's 9-byte buffer: no "
             "Password line");
        ++counts_.passwordsLeftOut;
      } else if (fit.splitByte) {
        warn(nodeName(node) +
             ": its packet password holds a blank, tab, backspace, \";\" or control byte, where "
             "Squish splits the line: no Password line");
        ++counts_.passwordsLeftOut;
      } else {
        plan.password = true;
        ++counts_.passwords;
      }
    }
    const std::uint8_t packer = node.packer();
    if (packer < layout::header::kPackers) {
      plan.pack = packer;
      packerUsed[packer] = true;
    } else if (packer == layout::node::kNoPacking) {
      if (attach_) {
        warn(nodeName(node) +
             " is sent bare packets, which Squish does not send with ArcmailAttach: no NoArc, "
             "Squish's default packer");
      } else {
        plan.noArc = true;
      }
    } else {
      warn(nodeName(node) + " names packer " + number(packer) +
           ", which is no entry of the packer table: Squish's default packer");
    }
    if (node.arcdestElsewhere()) {
      warn(nodeName(node) + ": FastEcho sends its ARCmail to " + addressText(node.arcdest) +
           "; not converted, since a Route would also readdress its packets and change their "
           "password");
      comments_.push_back(nodeName(node) + ": FastEcho sends its ARCmail to " +
                          addressText(node.arcdest) + " (not converted)");
    }
    if (warnPoints && node.address.point != 0) {
      for (std::size_t i = 0; i < layout::aka::kMaxCount; ++i) {
        const ConstAkaRecord aka = in_.image.aka(i);
        if (!aka.empty() && aka.zone() == node.address.zone && aka.net() == node.address.net &&
            aka.node() == node.address.node && aka.point() == 0) {
          ownPoints.push_back(addressText(node.address));
          break;
        }
      }
    }
  }
  for (std::size_t k = 0; k < layout::header::kPackers; ++k) {
    if (!packerUsed[k]) {
      continue;
    }
    const std::string_view name = header.packerName(k);
    const bool readable = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return splitsLine(c) || b < 0x21 || b == 0x7F;
    });
    if (!readable) {
      warn("packer entry " + number(k) + " (\"" + shownText(name) +
           "\") has no name Squish reads as one word: no Pack line; its nodes get Squish's "
           "default packer");
      continue;
    }
    packerUsable_[k] = true;
    archivers_.emplace_back(name);
  }
  if (!ownPoints.empty()) {
    std::string list;
    for (const std::string& a : ownPoints) {
      list += (list.empty() ? "" : ", ") + a;
    }
    warn("points of the system's own addresses (" + list +
         ") and no BinkPoint in SQUISH.CFG: Squish files all their mail under the system's own "
         "address, one bundle, which no mailer delivers (add BinkPoint when the mailer reads "
         "point folders)");
  }
}

void NodesPlan::planAttach() {
  const auto& nodes = in_.nodes.nodes();
  // A bundle's name: a node's net and node, a point's node and point, both
  // written the same way, so that a node and a point can share one too.
  using Key = std::pair<std::uint16_t, std::uint16_t>;
  const auto keyOf = [](const Address& a) {
    return a.point != 0 ? Key{a.node, a.point} : Key{a.net, a.node};
  };
  std::vector<std::uint16_t> zones;
  for (const Node& node : nodes) {
    if (std::find(zones.begin(), zones.end(), node.address.zone) == zones.end()) {
      zones.push_back(node.address.zone);
    }
  }
  const std::string_view outbound = in_.image.header().outboundPath();
  // Ends in its backslash, or is empty when OutboundPath has none.
  const std::string parent(outboundParent(outbound));
  // The folder each zone's bundles go to, as SQUISH.CFG names it (every zone
  // the default folder when there is none), and the bundle names already in
  // each folder, by the folder's name in capitals.
  const auto folderOf = [this, outbound](std::uint16_t zone) -> std::string {
    if (in_.squish == nullptr) {
      return std::string(outbound);
    }
    if (const auto* own = in_.squish->outboundFor(zone)) {
      return std::string(own->path);
    }
    return std::string(in_.squish->mainOutbound.value_or(outbound));
  };
  const auto folderKey = [](std::string_view folder) {
    std::string key(heldPath(folder));
    std::transform(key.begin(), key.end(), key.begin(), upperLetter);
    return key;
  };
  std::map<std::string, std::map<Key, std::uint16_t>> inFolder;
  std::vector<std::string> usedFolders;
  for (const std::uint16_t zone : zones) {
    // Two points of one zone with the same node and point share a name
    // wherever the zone's bundles go.
    std::map<Key, Address> inZone;
    for (const Node& node : nodes) {
      if (node.address.zone != zone) {
        continue;
      }
      const auto [at, fresh] = inZone.insert({keyOf(node.address), node.address});
      if (!fresh) {
        warn("nodes " + addressText(at->second) + " and " + addressText(node.address) +
             " have the same bundle name with ArcmailAttach, and one zone cannot be parted");
      }
    }
    std::string folder = folderOf(zone);
    const auto clashes = [&](const std::string& key) {
      const auto held = inFolder.find(key);
      return held != inFolder.end() &&
             std::any_of(inZone.begin(), inZone.end(),
                         [&](const auto& entry) { return held->second.count(entry.first) != 0; });
    };
    char zoneText[5];
    const std::string zoneNumber(zoneText, writeDecimal(zoneText, zone));
    if (clashes(folderKey(folder))) {
      const std::string own = parent + "ZONE" + zoneNumber;
      const auto unreadable = badWord("folder", own);
      if (takesZoneOutbound(zone) && !unreadable) {
        folder = own;
        zoneOutbounds_.push_back("Outbound " + folder + " " + zoneNumber);
        folders_.push_back(folder);
      } else {
        warn("zone " + zoneNumber +
             " has bundle names of another zone's in one folder with ArcmailAttach, and " +
             (unreadable ? "the folder " + shownText(own) + " would not be read as one word (" +
                               *unreadable + ")"
                         : std::string("Squish gives zones 4096 to 65534 no folder of their own")));
      }
    }
    auto& names = inFolder[folderKey(folder)];
    for (const auto& entry : inZone) {
      names.emplace(entry.first, zone);
    }
    if (std::find(usedFolders.begin(), usedFolders.end(), folder) == usedFolders.end()) {
      usedFolders.push_back(folder);
    }
  }
  if (nodes.size() > kMaxAttach) {
    warn(number(nodes.size()) +
         " nodes with ArcmailAttach: past 128 unsent attaches Squish logs \"Too many netmail "
         "attaches!\" (raise MaxAttach)");
  }
  for (const std::string& folder : usedFolders) {
    if (folder.size() > kAttachFolderBytes) {
      warn("outbound folder " + shownText(folder) +
           " is longer than 55 bytes: an attach's subject holds 71, so the bundle's path is cut");
    }
  }
}

std::string_view NodesPlan::linePath(const AreaPlan& plan) const {
  if (plan.extra != kNoExtra && !extras_[plan.extra].madePath.empty()) {
    return heldPath(extras_[plan.extra].madePath);
  }
  return in_.image.area(plan.area).path().substr(0, plan.pathSize);
}

void NodesPlan::planAreas() {
  const ConfigImage& image = in_.image;
  const auto& nodes = in_.nodes.nodes();
  // Passive nodes with the areas they are linked to, in node order.
  std::vector<std::vector<std::string>> passiveTags;
  const std::string_view outbound = image.header().outboundPath();
  const std::size_t lastBackslash = outbound.rfind('\\');
  const std::vector<AreaWords> words = areaWords(image);
  const bool anyPassive = in_.nodes.anyPassive();
  if (anyPassive) {
    passiveTags.resize(nodes.size());
  }
  areaPlans_.reserve(in_.alist.size());
  for (std::size_t k = 0; k < in_.alist.size(); ++k) {
    const std::size_t i = in_.alist[k];
    const AreaRecord area = image.area(i);
    if (anyPassive) {
      for (const std::uint16_t n : in_.nodes.links(area.conference())) {
        if (nodes[n].passive()) {
          passiveTags[n].push_back(shownText(area.tag()));
        }
      }
    }
    const auto links = in_.nodes.activeLinks(area.conference());
    // Planned in its place; an area that gets no line gives it back.
    AreaPlan& plan = areaPlans_.emplace_back();
    plan.links = links.data();
    plan.linkCount = static_cast<std::uint16_t>(links.size());
    plan.area = static_cast<std::uint16_t>(i);
    plan.tagSize = words[i].tag.size;
    // The path field's text, as areaWords found it.
    const std::string_view ownPath(
        reinterpret_cast<const char*>(area.field(layout::area::path).data()), words[i].path.size);
    plan.pathSize = static_cast<std::uint8_t>(heldPath(ownPath).size());
    const auto leaveOut = [this] { areaPlans_.pop_back(); };
    const bool echo = area.type() == 0 || area.type() == 2;
    if (area.exported() && echo) {
      if (links.empty()) {
        leaveOut();
        continue;
      }
      if (auto why = misreadOwnArea(image, words[i], i)) {
        warn(areaName(area) + ": " + *why + ": Squish does not read its line as written, so it " +
             "gets no links line (tolvane-check shows the fix)");
        ++counts_.areasLeftOut;
        leaveOut();
        continue;
      }
      plan.line = AreaLine::Links;
    } else if (area.storage() == kPassthrough) {
      if (links.empty()) {
        ++counts_.emptyPassthrough;
        leaveOut();
        continue;
      }
      // The path made for it when it has none of its own.
      std::string path;
      if (ownPath.empty()) {
        if (lastBackslash == std::string_view::npos) {
          warn("passthrough " + areaName(area) +
               " left out: it has no path, and OutboundPath has no backslash to put its folder "
               "beside");
          ++counts_.areasLeftOut;
          leaveOut();
          continue;
        }
        char digits[5];
        char* end = writeDecimal(digits, area.conference());
        const std::string conf(digits, end);
        path = std::string(outbound.substr(0, lastBackslash)) + "\\PASSTHRU\\PT" +
               std::string(4 - std::min<std::size_t>(4, conf.size()), '0') + conf;
      }
      const auto why = ownPath.empty() ? misreadArea(image, words[i], i, path)
                                       : misreadOwnArea(image, words[i], i);
      if (why) {
        warn("passthrough " + areaName(area) + " left out: " + *why);
        ++counts_.areasLeftOut;
        leaveOut();
        continue;
      }
      if (ownPath.empty()) {
        const std::string folder = std::string(outbound.substr(0, lastBackslash)) + "\\PASSTHRU";
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
          folders_.push_back(folder);
        }
      }
      AreaExtra extra;
      if (ownPath.empty()) {
        extra.madePath = std::move(path);
      }
      const std::size_t aka = area.akaIndex();
      if (aka >= image.akaCount() || image.aka(aka).empty()) {
        warn("passthrough " + areaName(area) + " uses AKA " + number(aka) + ", which " +
             (aka >= image.akaCount() ? "the AKA table does not hold" : "is empty") +
             ": no -p, so Squish takes the first Address");
      } else {
        extra.pAddressSize = static_cast<std::uint8_t>(
            writeAddress(extra.pAddress.data(), image.aka(aka).address()) - extra.pAddress.data());
      }
      plan.line = AreaLine::Passthrough;
      plan.extra = static_cast<std::uint32_t>(extras_.size());
      extras_.push_back(std::move(extra));
    } else {
      if (links.empty()) {
        leaveOut();
        continue;
      }
      plan.line = AreaLine::Comment;
      plan.extra = static_cast<std::uint32_t>(extras_.size());
      extras_.emplace_back().why =
          area.exported() ? "written by tolvane as " + std::string(AreaKeywords[area.type()])
          : std::string(StorageNames[area.storage()]).empty()
              ? "storage code " + number(area.storage())
              : "stored as " + std::string(StorageNames[area.storage()]);
      counts_.linksLeftBehind += links.size();
    }
    if (plan.line == AreaLine::Links || plan.line == AreaLine::Passthrough) {
      ++counts_.linkAreas;
      counts_.links += links.size();
      if (links.size() >= kLinksPerLine) {
        warn(areaName(area) + " has " + number(links.size()) +
             " links: Squish 1.12 can crash on a message that arrives with few SEEN-BY lines "
             "into an area of about 90 links or more");
      }
    }
  }
  if (!anyPassive) {
    return;
  }
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (!nodes[n].passive()) {
      continue;
    }
    counts_.passiveLinks += passiveTags[n].size();
    std::string text = "passive " + nodeName(nodes[n]) + ", linked to:";
    if (passiveTags[n].empty()) {
      text += " no area";
    }
    for (const std::string& tag : passiveTags[n]) {
      if (text.size() + 1 + tag.size() > kCommentBytes) {
        comments_.push_back(text);
        text = "  ...";
      }
      text += " " + tag;
    }
    comments_.push_back(text);
  }
}

void NodesPlan::header(Pieces& out, std::string_view firstLine) const {
  out.line(firstLine);
  std::string name = shownText(in_.inputName);
  if (name.size() > kCommentBytes) {
    // Its end, cut before a whole "%HH": a "%" only ever begins one.
    std::size_t from = name.size() - kCommentBytes;
    if (name[from - 1] == '%') {
      from += 2;
    } else if (from >= 2 && name[from - 2] == '%') {
      from += 1;
    }
    name = "..." + name.substr(from);
  }
  out.line("; from ", name, ", tolvane-nodes ", in_.version);
}

// The head, then the addresses of `nodes`, at most `perLine` a line and
// lines of at most `maxBytes` bytes with their line end; more lines of the
// same head where needed.
template <typename WriteHead>
std::size_t NodesPlan::linksLines(Pieces* out, const WriteHead& writeHead, std::size_t headBytes,
                                  std::size_t headRoom, std::span<const std::uint16_t> nodes,
                                  std::size_t perLine, std::size_t maxBytes) const {
  headBytes += lineEndText(lineEnd_).size();
  std::size_t lines = 0;
  for (std::size_t at = 0; at < nodes.size(); ++lines) {
    std::size_t bytes = headBytes;
    const std::size_t most = std::min(perLine, nodes.size() - at);
    // Whether the line holds them all however long each is.
    const bool allFit = bytes + most * longestAddress_ <= maxBytes;
    if (out == nullptr) {
      // Only the line breaks.
      if (allFit) {
        at += most;
        continue;
      }
      for (std::size_t k = 0; k < most; ++k, ++at) {
        const std::size_t size = addressSlots_[nodes[at]].size;
        if (k != 0 && bytes + size > maxBytes) {
          break;
        }
        bytes += size;
      }
      continue;
    }
    // Room for the head and a whole line's slots at once: every slot is
    // copied whole, the cursor then kept past its text.
    char* to = writeHead(out->room(headRoom + most * kAddressSlot + 2));
    const AddressSlot* const slots = addressSlots_.data();
    if (allFit && longestAddress_ < kAddressSlot / 2) {
      // Every text fits the first half of its slot.
#pragma GCC unroll 4
      for (const std::uint16_t n : nodes.subspan(at, most)) {
        std::memcpy(to, &slots[n], kAddressSlot / 2);
        to += slots[n].size;
      }
      at += most;
    } else if (allFit) {
      for (const std::uint16_t n : nodes.subspan(at, most)) {
        std::memcpy(to, &slots[n], kAddressSlot);
        to += slots[n].size;
      }
      at += most;
    } else {
      for (std::size_t k = 0; k < most; ++k, ++at) {
        const AddressSlot& slot = slots[nodes[at]];
        if (k != 0 && bytes + slot.size > maxBytes) {
          break;
        }
        std::memcpy(to, &slot, kAddressSlot);
        to += slot.size;
        bytes += slot.size;
      }
    }
    out->advance(out->lineEnd(to));
  }
  return lines;
}

std::size_t NodesPlan::linksLine(Pieces* out, std::initializer_list<std::string_view> head,
                                 std::span<const std::uint16_t> nodes, std::size_t perLine,
                                 std::size_t maxBytes) const {
  std::size_t headBytes = 0;
  for (const std::string_view piece : head) {
    headBytes += piece.size();
  }
  const auto writeHead = [head](char* to) {
    for (const std::string_view piece : head) {
      to = std::copy(piece.begin(), piece.end(), to);
    }
    return to;
  };
  return linksLines(out, writeHead, headBytes, headBytes, nodes, perLine, maxBytes);
}

void NodesPlan::planSend() {
  // Each node's kind: its flavour and whether it is sent bare packets.
  const auto& nodes = in_.nodes.nodes();
  std::array<std::uint16_t, kSendKinds> members{};
  std::array<std::uint8_t, kSendKinds> rank{};
  std::uint8_t kinds = 0;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const std::size_t kind = nodePlans_[n].sendKind();
    if (members[kind]++ == 0) {
      rank[kind] = kinds++;
    }
  }
  // The groups in the order of their first node, each one's nodes in node
  // order.
  sendGroups_.resize(kinds);
  for (std::size_t kind = 0; kind < kSendKinds; ++kind) {
    if (members[kind] != 0) {
      sendGroups_[rank[kind]] = {static_cast<std::uint8_t>(kind), 0, members[kind]};
    }
  }
  std::uint16_t start = 0;
  for (SendGroup& group : sendGroups_) {
    group.start = start;
    start = static_cast<std::uint16_t>(start + group.count);
  }
  std::array<std::uint16_t, kSendKinds> next{};
  for (const SendGroup& group : sendGroups_) {
    next[group.kind] = group.start;
  }
  sendOrder_.resize(nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const std::size_t kind = nodePlans_[n].sendKind();
    sendOrder_[next[kind]++] = static_cast<std::uint16_t>(n);
  }
}

std::size_t NodesPlan::sendLines(Pieces* out) const {
  std::size_t lines = 0;
  for (const SendGroup& group : sendGroups_) {
    lines +=
        linksLine(out, {"Send ", kFlavours[group.kind / 2u], group.kind % 2 != 0 ? " NoArc" : ""},
                  std::span<const std::uint16_t>(sendOrder_).subspan(group.start, group.count),
                  kRoutePerLine, kRouteLineBytes);
  }
  return lines;
}

bool NodesPlan::writeRoute(platform::TextSink& sink) const {
  Pieces out(sink, lineEnd_);
  header(out, kRouteFirstLine);
  sendLines(&out);
  return out.finish();
}

bool NodesPlan::writeNodes(platform::TextSink& sink) const {
  Pieces out(sink, lineEnd_);
  header(out, kNodesFirstLine);
  out.line("Routing ROUTE.CFG");
  if (checkZones_) {
    out.line("; Two nodes differ only in their zone: without CheckZones Squish would match");
    out.line("; their passwords and links without zones and take them for one.");
    out.line("CheckZones");
  }
  if (secure_) {
    out.line("; Squish checks packet passwords only in secure mode: a packet with a wrong");
    out.line("; password is set aside (.bad), and echomail from a node that is not a link of");
    out.line("; its area goes to the bad area.");
    out.line("Secure");
  }
  if (attach_) {
    out.line("; FastEcho's mailer reads netmail file attaches: Squish sends each bundle as an");
    out.line("; attach through the netmail area instead of a BinkleyTerm outbound.");
    out.line("ArcmailAttach");
    if (!zoneOutbounds_.empty()) {
      out.line("; Bundles of these zones would take the names of another zone's in one folder:");
      out.line("; each gets a folder of its own (the mailer follows the attach's path).");
      for (const std::string& line : zoneOutbounds_) {
        out.line(line);
      }
    }
  }
  const auto& nodes = in_.nodes.nodes();
  // "Password", the address slot with its blank, a blank and the password:
  // each copied whole into room for them all (the password's whole field),
  // the cursor then kept past its text.
  constexpr std::string_view kPassword = "Password";
  constexpr std::size_t kPasswordField = layout::node::password.size;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodePlans_[n].password) {
      char* to = out.room(kPassword.size() + kAddressSlot + 1 + kPasswordField + 2);
      std::memcpy(to, kPassword.data(), kPassword.size());
      to += kPassword.size();
      std::memcpy(to, &addressSlots_[n], kAddressSlot);
      to += addressSlots_[n].size;
      *to++ = ' ';
      std::memcpy(to, nodes[n].password.data(), kPasswordField);
      to += nodes[n].password.size();
      out.advance(out.lineEnd(to));
    }
  }
  // Each packer entry's nodes in node order, the entries one after the
  // other in one list: counted, then placed.
  const ConstHeader header = in_.image.header();
  constexpr std::size_t kPackers = layout::header::kPackers;
  std::array<std::uint16_t, kPackers + 1> packStart{};
  for (const NodePlan& plan : nodePlans_) {
    if (plan.pack >= 0) {
      ++packStart[static_cast<std::size_t>(plan.pack) + 1];
    }
  }
  for (std::size_t k = 0; k < kPackers; ++k) {
    packStart[k + 1] = static_cast<std::uint16_t>(packStart[k + 1] + packStart[k]);
  }
  std::vector<std::uint16_t> packed(packStart[kPackers]);
  std::array<std::uint16_t, kPackers> packNext{};
  std::copy_n(packStart.begin(), kPackers, packNext.begin());
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodePlans_[n].pack >= 0) {
      packed[packNext[static_cast<std::size_t>(nodePlans_[n].pack)]++] =
          static_cast<std::uint16_t>(n);
    }
  }
  for (std::size_t k = 0; k < kPackers; ++k) {
    if (packerUsable_[k]) {
      linksLine(&out, {"Pack ", header.packerName(k)},
                std::span<const std::uint16_t>(packed).subspan(packStart[k],
                                                               packStart[k + 1] - packStart[k]),
                kLinksPerLine, kConfigLineBytes);
    }
  }
  for (const AreaPlan& plan : areaPlans_) {
    const AreaRecord area = in_.image.area(plan.area);
    const auto links = plan.activeLinks();
    if (plan.line == AreaLine::Links) {
      // "EchoArea ", the tag, a blank, the path and its storage flag: each
      // field copied whole, the cursor then kept past its text.
      constexpr std::string_view kEchoArea = "EchoArea ";
      constexpr std::size_t kHeadRoom = kEchoArea.size() + kTagSize + 1 + kPathSize + 3;
      const std::uint8_t* const tag = area.field(layout::area::tag).data();
      const std::uint8_t* const path = area.field(layout::area::path).data();
      const char letter = StorageLetters[area.storage()];
      const auto writeHead = [&](char* to) {
        std::memcpy(to, kEchoArea.data(), kEchoArea.size());
        to += kEchoArea.size();
        std::memcpy(to, tag, kTagSize);
        to += plan.tagSize;
        *to++ = ' ';
        std::memcpy(to, path, kPathSize);
        to += plan.pathSize;
        to[0] = ' ';
        to[1] = '-';
        to[2] = letter;
        return to + 3;
      };
      linksLines(&out, writeHead, kEchoArea.size() + plan.tagSize + 1 + plan.pathSize + 3,
                 kHeadRoom, links, kLinksPerLine, kConfigLineBytes);
    } else if (plan.line == AreaLine::Passthrough) {
      linksLine(
          &out,
          {"EchoArea ", area.tag(), " ", linePath(plan), " -0 -$",
           extras_[plan.extra].pAddressSize == 0 ? "" : " -p", extras_[plan.extra].pAddressText()},
          links, kLinksPerLine, kConfigLineBytes);
    }
  }
  // What is left behind, as comments. An area commented on has links, so
  // without links left behind no area is looked at.
  const std::size_t looked = counts_.linksLeftBehind == 0 ? 0 : areaPlans_.size();
  for (const AreaPlan& plan : std::span(areaPlans_).first(looked)) {
    if (plan.line != AreaLine::Comment) {
      continue;
    }
    const AreaRecord area = in_.image.area(plan.area);
    std::string text =
        "not converted, " + areaName(area) + " (" + extras_[plan.extra].why + "), links:";
    for (const std::uint16_t n : plan.activeLinks()) {
      const std::string address = addressText(nodes[n].address);
      if (text.size() + 1 + address.size() > kCommentBytes) {
        out.line("; ", text);
        text = "  ...";
      }
      text += " " + address;
    }
    out.line("; ", text);
  }
  for (const std::string& comment : comments_) {
    out.line("; ", comment);
  }
  return out.finish();
}

}  // namespace tolvane
