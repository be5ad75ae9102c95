#include "squish/nodes_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory_resource>
#include <optional>
#include <unordered_set>

#include "base/decimal.h"
#include "fastecho/area_keywords.h"
#include "fastecho/packet_password.h"
#include "fastecho/shown_text.h"
#include "fastecho/storage_names.h"
#include "squish/config_text.h"
#include "squish/refusals.h"
#include "squish/text_set.h"
#include "squish/text_words.h"

namespace tolvane {
namespace {

// Squish reads at most 127 words a config line, and its routing reader a
// line of at most 255 bytes with addresses in words 2 to 63.
constexpr std::size_t kLinksPerLine = 64;
// Its configuration reader takes 4095 bytes at a time, the line end counted.
constexpr std::size_t kConfigLineBytes = squishcfg::kReadBytes;
constexpr std::size_t kRoutePerLine = 60;
constexpr std::size_t kRouteLineBytes = 255;
// Comments are kept short enough for any of Squish's line readers.
constexpr std::size_t kCommentBytes = 200;
// An attach's subject holds 71 bytes: a longer bundle path is cut.
constexpr std::size_t kAttachFolderBytes = 55;
constexpr std::size_t kMaxAttach = 128;
constexpr std::size_t kWordBytes = squishcfg::kWordBuffer;

constexpr std::array<std::string_view, 4> kFlavours = {"Normal", "Crash", "Direct", "Hold"};

std::string number(std::size_t n) {
  return std::to_string(n);
}

std::string flavourName(Flavour flavour) {
  return std::string(kFlavours[static_cast<std::size_t>(flavour)]);
}

// A blank, tab, backspace or ";": where Squish splits a line.
bool splitsLine(char c) {
  return c == ' ' || c == '\t' || c == '\b' || c == ';';
}

using squishcfg::upperCased;

// Whether `word` surely stands as one word of a Squish line as it is: no
// byte of it is below 0x21 or a ";" (a few it passes over, control bytes
// that neither split nor end a line, are left to badWord, which says why a
// word does not stand). Looked at sixteen bytes at a time, the last sixteen
// overlapping the ones before; a shorter word eight at a time.
bool plainWord(std::string_view word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighs = 0x8080808080808080;
  // The high bit of each byte of eight that is below 0x21, or a ";".
  const auto breaks = [](std::uint64_t bytes) {
    const std::uint64_t low = (bytes - 0x21 * kOnes) & ~bytes;
    const std::uint64_t semicolon = bytes ^ (';' * kOnes);
    return (low | ((semicolon - kOnes) & ~semicolon)) & kHighs;
  };
  const std::size_t size = word.size();
  if (size == 0 || size >= kWordBytes) {
    return false;
  }
  const auto* const bytes = reinterpret_cast<const std::uint8_t*>(word.data());
  if (size >= 16) {
    std::uint32_t found = 0;
    for (std::size_t at = 0; at < size; at += 16) {
      found |= words::wordStopBits16(bytes + std::min(at, size - 16));
    }
    return found == 0;
  }
  if (size >= 8) {
    return (breaks(words::load(bytes)) | breaks(words::load(bytes + size - 8))) == 0;
  }
  return std::none_of(word.begin(), word.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x21 || c == ';'; });
}

std::string areaName(const AreaRecord& area) {
  return "area " + shownText(area.tag);
}

// Why a word cannot stand as one word of a Squish line.
std::optional<std::string> badWord(std::string_view what, std::string_view word) {
  if (word.empty()) {
    return "its " + std::string(what) + " is empty";
  }
  if (std::any_of(word.begin(), word.end(), splitsLine)) {
    return "its " + std::string(what) + " holds a blank, tab, backspace or \";\"";
  }
  // A CR, LF or Ctrl-Z: where a line, or for DOS the whole file, may end.
  if (breaksLine(word)) {
    return "its " + std::string(what) +
           " holds a CR, line feed or Ctrl-Z, where the line or the file ends";
  }
  if (word.size() >= kWordBytes) {
    return "its " + std::string(what) + " is " + number(word.size()) + " bytes, 64 or more";
  }
  return std::nullopt;
}

// The longest link text: a blank and the longest address.
constexpr std::size_t kMostLinkText = 1 + kAddressTextSize;

// The areas that have a line in SQUISH.CFG or NODES.CFG under their tag:
// the ones tolvane writes and the passthrough ones.
bool declared(const AreaRecord& area) {
  return area.exported() || area.storage == kPassthrough;
}

// For each declared area, the first other declared area whose tag is the
// same without regard to case, if any (for the first area of a tag, the
// first after it).
std::vector<std::optional<std::size_t>> tagTwins(const ConfigImage& image) {
  // The tags as they are, compared with a to z as A to Z.
  struct UpperEqual {
    bool operator()(std::string_view a, std::string_view b) const { return sameLetters(a, b); }
  };
  std::vector<std::optional<std::size_t>> twins(image.areas.size());
  TextSet<UpperEqual> first(image.areas.size());
  for (std::size_t i = 0; i < image.areas.size(); ++i) {
    const AreaRecord& area = image.areas[i];
    if (!declared(area)) {
      continue;
    }
    const auto [at, fresh] = first.insert(area.tag, i);
    if (!fresh) {
      twins[i] = at;
      if (!twins[at]) {
        twins[at] = i;
      }
    }
  }
  return twins;
}

// Why Squish would not read the line tolvane-nodes writes for area `i` as
// written (an empty tag or path, a blank, tab, backspace or ";" in either, a
// word of 64 bytes or more, a tag that another written area's equals
// without regard to case), or nothing when it reads it as written. `path`
// is the path the line gives.
std::optional<std::string> misreadArea(const ConfigImage& image,
                                       const std::optional<std::size_t>& twin, std::size_t i,
                                       std::string_view path) {
  const std::string_view tag = image.areas[i].tag;
  if (!plainWord(tag)) {
    if (auto why = badWord("tag", tag)) {
      return why;
    }
  }
  if (path.empty() && !image.areas[i].path.empty()) {
    return "its path " + shownText(image.areas[i].path) + " is one Squish holds as empty";
  }
  if (!plainWord(path)) {
    if (auto why = badWord("path", path)) {
      return why;
    }
  }
  if (sameLetters(tag, kNetmailTag)) {
    return "its tag is also that of the netmail area tolvane writes, without regard to case";
  }
  if (twin) {
    return "its tag is also that of area " + number(*twin + 1) + " (" +
           shownText(image.areas[*twin].tag) + "), without regard to case";
  }
  return std::nullopt;
}

}  // namespace

// Copies a link text to `to`, which has room for the longest, and returns
// its end: the whole room is copied, which costs less than a copy of its
// bytes alone.
char* NodesPlan::putLink(char* to, const LinkText& link) {
  std::memcpy(to, link.bytes.data(), kMostLinkText);
  return to + link.size;
}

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
    logFile_ = !in_.squish->logFile;
  } else {
    logFile_ = true;
  }
  if (in_.unixPaths != nullptr) {
    lineEnd_ = LineEnd::Lf;
  }
  const Mailers& mailers = in_.image.mailers;
  attach_ = (mailers.has(Mailer::FrontDoor) || mailers.has(Mailer::DBridge) ||
             mailers.has(Mailer::InterMail)) &&
            !mailers.has(Mailer::BinkleyTerm);
  planRecords();
  linkTexts_.reserve(in_.nodes.nodes().size());
  for (const Node& node : in_.nodes.nodes()) {
    LinkText& link = linkTexts_.emplace_back();
    link.bytes[0] = ' ';
    link.size = static_cast<std::uint8_t>(writeAddress(link.bytes.data() + 1, node.address) -
                                          link.bytes.data());
  }
  planNodes();
  if (attach_) {
    planAttach();
  }
  planAreas();
  writeRoute();
  writeNodes();
}

std::string NodesPlan::nodeName(const Node& node) const {
  return "node " + addressText(node.address);
}

std::string NodesPlan::ownPath(std::string_view path) const {
  return in_.unixPaths != nullptr ? in_.unixPaths->map(path) : std::string(path);
}

std::string_view NodesPlan::heldAreaPath(std::string_view path) {
  if (in_.unixPaths == nullptr) {
    return heldPath(path, squishcfg::Port::Dos);
  }
  return heldPath(heldPaths_.emplace_back(ownPath(path)), squishcfg::Port::Unix);
}

std::string_view NodesPlan::akaText(std::size_t aka) {
  if (akaTexts_.empty()) {
    akaTexts_.resize(in_.image.akas.size());
  }
  std::string& text = akaTexts_[aka];
  if (text.empty()) {
    text = addressText(in_.image.aka(aka).address);
  }
  return text;
}

NamedFolders NodesPlan::namedFolders() const {
  NamedFolders named;
  named.areaPaths.reserve(areaPlans_.size());
  for (const AreaPlan& plan : areaPlans_) {
    if (plan.line != AreaLine::Comment) {
      named.areaPaths.push_back(plan.path);
    }
  }
  named.outbounds.assign(zoneFolders_.begin(), zoneFolders_.end());
  return named;
}

std::string NodesPlan::defaultPacker() const {
  return in_.defaultPacker.empty() ? "Squish's default packer" : std::string(in_.defaultPacker);
}

// The records that stand as no node of their own.
void NodesPlan::planRecords() {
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
}

void NodesPlan::planNodes() {
  const auto& nodes = in_.nodes.nodes();
  const ConfigImage& image = in_.image;
  counts_.nodes = nodes.size();
  nodePlans_.assign(nodes.size(), {});
  packerUsable_.assign(image.packers.size(), false);
  std::vector<bool> packerUsed(image.packers.size(), false);
  // Two nodes whose addresses differ only in their zone call for CheckZones.
  // The set's entries taken from one store that grows and is given back
  // whole.
  std::pmr::monotonic_buffer_resource store;
  std::pmr::unordered_set<std::uint64_t> zoneless(&store);
  zoneless.reserve(nodes.size());
  // Points of the system's own addresses, gathered only where a warning
  // names them: without ArcmailAttach and without BinkPoint.
  const bool binkPoint =
      in_.squish != nullptr ? in_.squish->binkPoint : image.mailers.has(Mailer::BinkleyTerm);
  const bool warnPoints = !attach_ && !binkPoint;
  std::vector<std::string> ownPoints;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const Node& node = nodes[n];
    NodePlan& plan = nodePlans_[n];
    const Address& a = node.address;
    if (!zoneless.insert(std::uint64_t{a.net} << 32 | std::uint64_t{a.node} << 16 | a.point)
             .second) {
      checkZones_ = true;
    }
    plan.flavour = node.flavour;
    if (node.flavourBits > 1) {
      warn(nodeName(node) + " sets more than one of Crash, Direct and Hold: sent " +
           flavourName(plan.flavour));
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
    if (node.packer < image.packers.size()) {
      plan.pack = node.packer;
      packerUsed[node.packer] = true;
    } else if (node.packer == kNoPacking) {
      if (attach_) {
        warn(nodeName(node) +
             " is sent bare packets, which Squish does not send with ArcmailAttach: no NoArc, " +
             defaultPacker());
      } else {
        plan.noArc = true;
      }
    } else {
      warn(nodeName(node) + " names packer " + number(node.packer) +
           ", which is no entry of the packer table: " + defaultPacker());
    }
    if (node.arcdestElsewhere()) {
      warn(nodeName(node) + ": FastEcho sends its ARCmail to " + addressText(node.arcdest) +
           "; not converted, since a Route would also readdress its packets and change their "
           "password");
      comments_.push_back(nodeName(node) + ": FastEcho sends its ARCmail to " +
                          addressText(node.arcdest) + " (not converted)");
    }
    if (warnPoints && a.point != 0) {
      const bool own = std::any_of(image.akas.begin(), image.akas.end(), [&a](const Aka& aka) {
        return !aka.empty() && aka.address.zone == a.zone && aka.address.net == a.net &&
               aka.address.node == a.node && aka.address.point == 0;
      });
      if (own) {
        ownPoints.push_back(addressText(a));
      }
    }
  }
  for (std::size_t k = 0; k < image.packers.size(); ++k) {
    if (!packerUsed[k]) {
      continue;
    }
    const std::string_view name = image.packers[k].name;
    const bool readable = !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
      const auto b = static_cast<unsigned char>(c);
      return splitsLine(c) || b < 0x21 || b == 0x7F;
    });
    if (!readable) {
      warn("packer entry " + number(k) + " (\"" + shownText(name) +
           "\") has no name Squish reads as one word: no Pack line; its nodes get " +
           defaultPacker());
      continue;
    }
    packerUsable_[k] = true;
    archivers_.emplace_back(name);
  }
  if (!ownPoints.empty()) {
    std::string list;
    for (const std::string& point : ownPoints) {
      list += (list.empty() ? "" : ", ") + point;
    }
    warn("points of the system's own addresses (" + list +
         ") and no BinkPoint in SQUISH.CFG: Squish files all their mail under the system's own "
         "address, one bundle, which no mailer delivers (add BinkPoint when the mailer reads "
         "point folders)");
  }
  // Revision 6 names mailers that may or may not read file attaches.
  const Mailers& mailers = image.mailers;
  if (!attach_ && !mailers.has(Mailer::BinkleyTerm)) {
    for (const Mailer mailer : {Mailer::PortalOfPower, Mailer::McMail}) {
      if (mailers.has(mailer)) {
        warn("FastEcho's setup names " + std::string(mailerName(mailer)) +
             " as the mailer, and NODES.CFG has no ArcmailAttach: add ArcmailAttach if " +
             std::string(mailerName(mailer)) + " wants each bundle sent as a file attach");
      }
    }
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
  const std::string outbound = ownPath(in_.image.outboundPath);
  // Ends in its backslash, or is empty when OutboundPath has none.
  const std::string parent(outboundParent(in_.image.outboundPath));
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
  // The Unix port compares folders by their bytes, DOS without regard to the
  // case of letters.
  const bool unix = in_.unixPaths != nullptr;
  const auto folderKey = [unix](std::string_view folder) {
    return unix ? std::string(heldPath(folder, squishcfg::Port::Unix))
                : upperCased(heldPath(folder));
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
      const std::string own = ownPath(parent + "ZONE" + zoneNumber);
      const auto unreadable = badWord("folder", own);
      if (squishcfg::zoneTakesOutbound(zone) && !unreadable) {
        folder = own;
        zoneOutbounds_.push_back("Outbound " + folder + " " + zoneNumber);
        zoneFolders_.push_back(folder);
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

void NodesPlan::planAreas() {
  const ConfigImage& image = in_.image;
  const auto& nodes = in_.nodes.nodes();
  // Passive nodes with the areas they are linked to, in node order.
  std::vector<std::vector<std::string>> passiveTags(in_.nodes.anyPassive() ? nodes.size() : 0);
  const std::string_view outbound = image.outboundPath;
  const std::size_t lastBackslash = outbound.rfind('\\');
  const std::vector<std::optional<std::size_t>> twins = tagTwins(image);
  std::vector<std::string> passiveOnly;
  areaPlans_.reserve(in_.alist.size());
  for (const std::size_t i : in_.alist) {
    const AreaRecord& area = image.areas[i];
    if (in_.nodes.anyPassive()) {
      for (const std::uint16_t n : in_.nodes.links(area.conference)) {
        if (nodes[n].passive) {
          passiveTags[n].push_back(shownText(area.tag));
        }
      }
    }
    const std::span<const std::uint16_t> links = in_.nodes.activeLinks(area.conference);
    const bool echo = area.type == 0 || area.type == 2;
    if (links.empty()) {
      const bool linesLinks = (area.exported() && echo) || area.storage == kPassthrough;
      if (linesLinks && !in_.nodes.links(area.conference).empty()) {
        // Linked, but only to passive nodes: Squish is given no link.
        ++counts_.passiveOnly;
        passiveOnly.push_back(shownText(area.tag));
      } else if (area.storage == kPassthrough) {
        ++counts_.emptyPassthrough;
      }
      continue;
    }
    AreaLine line = AreaLine::Links;
    std::string_view path;
    std::string_view pAddress;
    if (area.exported() && echo) {
      path = heldAreaPath(area.path);
      if (auto misread = misreadArea(image, twins[i], i, path)) {
        warn(areaName(area) + ": " + *misread +
             ": Squish does not read its line as written, so it gets no links line "
             "(tolvane-check shows the fix)");
        ++counts_.areasLeftOut;
        continue;
      }
    } else if (area.storage == kPassthrough) {
      // The path made for it when it has none of its own.
      std::string_view own = area.path;
      if (area.path.empty()) {
        if (lastBackslash == std::string_view::npos) {
          warn("passthrough " + areaName(area) +
               " left out: it has no path, and OutboundPath has no backslash to put its folder "
               "beside");
          ++counts_.areasLeftOut;
          continue;
        }
        char digits[5];
        const auto size = static_cast<std::size_t>(writeDecimal(digits, area.conference) - digits);
        std::string& made = heldPaths_.emplace_back();
        made.reserve(lastBackslash + 16);
        made.append(outbound.substr(0, lastBackslash))
            .append("\\PASSTHRU\\PT")
            .append(4 - std::min<std::size_t>(4, size), '0')
            .append(digits, size);
        own = made;
      }
      path = heldAreaPath(own);
      if (const auto misread = misreadArea(image, twins[i], i, path)) {
        warn("passthrough " + areaName(area) + " left out: " + *misread);
        ++counts_.areasLeftOut;
        continue;
      }
      if (area.aka >= image.akas.size() || image.aka(area.aka).empty()) {
        warn("passthrough " + areaName(area) + " uses AKA " + number(area.aka) + ", which " +
             (area.aka >= image.akas.size() ? "the AKA table does not hold" : "is empty") +
             ": no -p, so Squish takes the first Address");
      } else {
        pAddress = akaText(area.aka);
      }
      line = AreaLine::Passthrough;
    } else {
      areaPlans_.push_back({i, AreaLine::Comment, links, {}, {}});
      counts_.linksLeftBehind += links.size();
      continue;
    }
    ++counts_.linkAreas;
    counts_.links += links.size();
    if (links.size() >= kLinksPerLine) {
      warn(areaName(area) + " has " + number(links.size()) +
           " links: Squish 1.12 can crash on a message that arrives with few SEEN-BY lines "
           "into an area of about 90 links or more");
    }
    areaPlans_.push_back({i, line, links, path, pAddress});
  }
  for (const std::string& tag : passiveOnly) {
    comments_.push_back("area " + tag +
                        " is linked only to passive nodes, named below: it gets no links line");
  }
  planPassive(passiveTags);
  if (!image.unprotectedInbound.empty()) {
    comments_.push_back("FastEcho's unprotected inbound " + shownText(image.unprotectedInbound) +
                        " is not converted: Squish tosses only from the folders a NetFile line "
                        "names");
  }
}

void NodesPlan::planPassive(const std::vector<std::vector<std::string>>& passiveTags) {
  const auto& nodes = in_.nodes.nodes();
  for (std::size_t n = 0; n < passiveTags.size(); ++n) {
    if (!nodes[n].passive) {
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

void NodesPlan::header(TextBuilder& out, std::string_view firstLine) const {
  const std::string_view e = lineEndText(lineEnd_);
  out.append(firstLine).append(e);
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
  out.append("; from ").append(name).append(", tolvane-nodes ").append(in_.version).append(e);
}

std::size_t NodesPlan::linksLines(TextBuilder& out, std::string_view head,
                                  std::span<const std::uint16_t> nodes, std::size_t perLine,
                                  std::size_t maxBytes) const {
  const std::string_view lineEnd = lineEndText(lineEnd_);
  // Each line is put straight into the text, in room of the most it can
  // take: its head, perLine links and the line end. When a full line fits
  // however long each address is, no byte count is kept.
  const std::size_t most = head.size() + perLine * kMostLinkText + lineEnd.size();
  const bool alwaysFits = most <= maxBytes;
  const LinkText* const texts = linkTexts_.data();
  std::size_t lines = 0;
  for (std::size_t at = 0; at < nodes.size(); ++lines) {
    char* to = putText(out.room(most), head);
    if (alwaysFits) {
      const std::size_t end = std::min(nodes.size(), at + perLine);
      for (; at < end; ++at) {
        to = putLink(to, texts[nodes[at]]);
      }
    } else {
      std::size_t bytes = head.size() + lineEnd.size();
      for (std::size_t k = 0; k < perLine && at < nodes.size(); ++k, ++at) {
        const LinkText& link = texts[nodes[at]];
        if (k != 0 && bytes + link.size > maxBytes) {
          break;
        }
        to = putLink(to, link);
        bytes += link.size;
      }
    }
    out.extend(putText(to, lineEnd));
  }
  return lines;
}

void NodesPlan::writeRoute() {
  // One Send line a flavour and packing, the groups in the order of their
  // first node, each group's nodes in node order.
  constexpr std::size_t kKinds = 2 * kFlavours.size();
  std::array<std::vector<std::uint16_t>, kKinds> members;
  std::vector<std::size_t> order;
  const auto& nodes = in_.nodes.nodes();
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const NodePlan& plan = nodePlans_[n];
    const std::size_t kind = 2 * static_cast<std::size_t>(plan.flavour) + (plan.noArc ? 1 : 0);
    if (members[kind].empty()) {
      order.push_back(kind);
    }
    members[kind].push_back(static_cast<std::uint16_t>(n));
  }
  route_.reserve(1024 + order.size() * 64 + (nodes.size() + kRoutePerLine) * kMostLinkText);
  header(route_, kRouteFirstLine);
  for (const std::size_t kind : order) {
    const std::string head =
        "Send " + std::string(kFlavours[kind / 2]) + (kind % 2 != 0 ? " NoArc" : "");
    counts_.sendLines += linksLines(route_, head, members[kind], kRoutePerLine, kRouteLineBytes);
  }
}

void NodesPlan::writeNodes() {
  TextBuilder& out = nodes_;
  const std::string_view e = lineEndText(lineEnd_);
  // Room for the whole text at once, so that it is never copied as it
  // grows: every line's most, and the room the last line asks for; room
  // that no line reaches is never touched.
  const auto& records = in_.image.areas;
  std::size_t room =
      8192 + in_.nodes.nodes().size() * (2 * kMostLinkText + 32) + kLinksPerLine * kMostLinkText;
  for (const AreaPlan& plan : areaPlans_) {
    room +=
        256 + records[plan.area].tag.size() + plan.path.size() + plan.links.size() * kMostLinkText;
  }
  for (const std::string& line : zoneOutbounds_) {
    room += line.size() + e.size();
  }
  for (const std::string& comment : comments_) {
    room += comment.size() + 2 + e.size();
  }
  out.reserve(room);
  header(out, kNodesFirstLine);
  out.append("Routing ROUTE.CFG").append(e);
  if (logFile_) {
    out.append("; Squish logs nothing without a LogFile, and stops when it cannot open its log:")
        .append(e);
    out.append("; the folder it runs in is the one that surely exists. Its log names the")
        .append(e);
    out.append("; password it expected of a packet it set aside: keep it as private as this file.")
        .append(e);
    out.append("LogFile SQUISH.LOG").append(e);
  }
  if (checkZones_) {
    out.append("; Two nodes differ only in their zone: without CheckZones Squish would match")
        .append(e);
    out.append("; their passwords and links without zones and take them for one.").append(e);
    out.append("CheckZones").append(e);
  }
  if (secure_) {
    out.append("; Squish checks packet passwords only in secure mode: a packet with a wrong")
        .append(e);
    out.append("; password is set aside (.bad), and echomail from a node that is not a link of")
        .append(e);
    out.append("; its area goes to the bad area.").append(e);
    out.append("Secure").append(e);
  }
  if (attach_) {
    out.append("; FastEcho's mailer reads netmail file attaches: Squish sends each bundle as an")
        .append(e);
    out.append("; attach through the netmail area instead of a BinkleyTerm outbound.").append(e);
    out.append("ArcmailAttach").append(e);
    if (!zoneOutbounds_.empty()) {
      out.append("; Bundles of these zones would take the names of another zone's in one folder:")
          .append(e);
      out.append("; each gets a folder of its own (the mailer follows the attach's path).")
          .append(e);
      for (const std::string& line : zoneOutbounds_) {
        out.append(line).append(e);
      }
    }
  }
  const auto& nodes = in_.nodes.nodes();
  // Each Password line put straight into the text, in room of its most:
  // the keyword, a link text, a blank, the password and the line end.
  constexpr std::string_view kPassword = "Password";
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (!nodePlans_[n].password) {
      continue;
    }
    const std::string_view password = nodes[n].password;
    char* at = putText(out.room(kPassword.size() + kMostLinkText + 1 + password.size() + e.size()),
                       kPassword);
    at = putLink(at, linkTexts_[n]);
    *at++ = ' ';
    out.extend(putText(putText(at, password), e));
  }
  // Each usable packer entry's nodes, in node order.
  std::vector<std::vector<std::uint16_t>> packed(in_.image.packers.size());
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodePlans_[n].pack >= 0) {
      packed[static_cast<std::size_t>(nodePlans_[n].pack)].push_back(static_cast<std::uint16_t>(n));
    }
  }
  for (std::size_t k = 0; k < packed.size(); ++k) {
    if (packerUsable_[k]) {
      linksLines(out, "Pack " + std::string(in_.image.packers[k].name), packed[k], kLinksPerLine,
                 kConfigLineBytes);
    }
  }
  // Each EchoArea line's head, made in room of 256 bytes: a head holds at
  // most a tag and a path of 63 bytes each (longer ones get no line), the
  // keyword, the flags and a -p address.
  std::array<char, 256> headRoom;
  for (const AreaPlan& plan : areaPlans_) {
    const AreaRecord& area = in_.image.areas[plan.area];
    if (plan.line == AreaLine::Comment) {
      continue;
    }
    if (area.tag.size() + plan.path.size() + plan.pAddress.size() + 32 > headRoom.size()) {
      std::string head = "EchoArea " + std::string(area.tag) + " " + std::string(plan.path);
      head += plan.line == AreaLine::Links
                  ? " -" + std::string(1, StorageLetters[area.storage])
                  : " -0 -$" + (plan.pAddress.empty() ? "" : " -p" + std::string(plan.pAddress));
      linksLines(out, head, plan.links, kLinksPerLine, kConfigLineBytes);
      continue;
    }
    char* at = putText(headRoom.data(), "EchoArea ");
    at = putText(at, area.tag);
    *at++ = ' ';
    at = putText(at, plan.path);
    if (plan.line == AreaLine::Links) {
      at = putText(at, " -");
      *at++ = StorageLetters[area.storage];
    } else {
      at = putText(at, " -0 -$");
      if (!plan.pAddress.empty()) {
        at = putText(putText(at, " -p"), plan.pAddress);
      }
    }
    linksLines(out,
               std::string_view(headRoom.data(), static_cast<std::size_t>(at - headRoom.data())),
               plan.links, kLinksPerLine, kConfigLineBytes);
  }
  // What is left behind, as comments.
  for (const AreaPlan& plan : areaPlans_) {
    if (plan.line != AreaLine::Comment) {
      continue;
    }
    // The comment's head, then each link put straight into the text; a
    // comment that would grow past its most goes on in one of its own.
    const AreaRecord& area = in_.image.areas[plan.area];
    const std::size_t start = out.size();
    out.append("; not converted, area ").append(shownText(area.tag)).append(" (");
    // Why its links stay behind.
    const std::string_view storage = storageName(area.storage);
    if (area.exported()) {
      out.append("written by tolvane as ").append(AreaKeywords[area.type]);
    } else if (storage.empty()) {
      out.append("storage code ").append(number(area.storage));
    } else {
      out.append("stored as ").append(storage);
    }
    out.append("), links:");
    constexpr std::string_view kMore = "  ...";
    std::size_t size = out.size() - start - 2;
    for (const std::uint16_t n : plan.links) {
      const LinkText& link = linkTexts_[n];
      if (size + link.size > kCommentBytes) {
        out.append(e).append("; ").append(kMore);
        size = kMore.size();
      }
      out.extend(putLink(out.room(kMostLinkText), link));
      size += link.size;
    }
    out.append(e);
  }
  for (const std::string& comment : comments_) {
    out.append("; ").append(comment).append(e);
  }
}

}  // namespace tolvane
