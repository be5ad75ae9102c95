/*
 * Turns a FastEcho configuration into description text with comments on what the conversion does
 * with its parts. showConfiguration loads the image, keeps the check it stopped at, if any, looks
 * for refusals and puts the areas in written order. Commentary takes all of these and builds the
 * notes, which are printed together with the described image. The link tallies are shared state:
 * the area notes fill them and the closing notes read them, so the areas come first. The notes
 * describe packet passwords without giving them.
 */
#include "cmd/tolvane-show/show.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "base/stop.h"
#include "base/version.h"
#include "description/describe.h"
#include "fastecho/area_keywords.h"
#include "fastecho/check_words.h"
#include "fastecho/loader.h"
#include "fastecho/nodes.h"
#include "fastecho/packet_password.h"
#include "fastecho/shown_text.h"
#include "fastecho/storage_names.h"
#include "squish/nodes_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"

namespace tolvane {
namespace {

// Takes byte and word fields at one wide type, so that they print as digits and are not appended
// as characters.
std::string number(std::uint64_t value) {
  return std::to_string(value);
}

// "1 node", "3 nodes".
std::string count(std::size_t n, const char* one, const char* many) {
  return number(n) + " " + (n == 1 ? one : many);
}

// "3 EchoArea, 1 BadArea": counts that are not 0, in the order given.
template <typename Names>
std::string counted(const std::vector<std::size_t>& counts, const Names& names) {
  // Asks names only for the indexes it prints. Counts of 0, 3, 0 and 1 give two items, for indexes
  // 1 and 3.
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] != 0) {
      text += (text.empty() ? "" : ", ") + number(counts[i]) + " " + names(i);
    }
  }
  return text;
}

// A type above kLastType is given by its number, so the keyword table is not read past that type.
std::string keyword(std::uint8_t type) {
  return type <= layout::area::kLastType ? std::string(AreaKeywords[type]) : "type " + number(type);
}

// Why an area that is not exported gets no line: its storage by name.
std::string storageWords(std::uint8_t storage) {
  const std::string_view name = StorageNames[storage];
  if (name.empty()) {
    return "storage code " + number(storage);
  }
  return (storage == kPassthrough ? "" : "stored as ") + std::string(name) + " (" +
         number(storage) + ")";
}

// A word that fits none of the cases is shown as a plain number, so no board value goes without
// words.
std::string boardWords(std::uint16_t board) {
  if (board >= 1 && board <= layout::area::kLastHudsonBoard) {
    return "Hudson board " + number(board);
  }
  if (board == layout::area::kNoBoard) {
    return "no Hudson board";
  }
  if (board == layout::area::kDeleted) {
    return "marked deleted (board 0x8000)";
  }
  return "board word " + number(board);
}

// The comments on one loaded image: what the conversion does with it and
// what it leaves behind.
class Commentary {
 public:
  // Gathers what the notes look up by area or record number. The image, progress and refusals are
  // held by reference and must outlive this object; check is copied. areas_ and nodes_ size the
  // tables, and nodes_ also feeds nodeList_, so these two members have to stay declared before
  // them.
  Commentary(const ConfigImage& image, const LoadProgress& progress, std::optional<int> check,
             const std::vector<Refusal>& refusals, const AreaList& alist)
      : image_(image),
        progress_(progress),
        check_(check),
        refusals_(refusals),
        areas_(areasRead(image, progress)),
        nodes_(nodesRead(image, progress)),
        nodeList_(image, nodes_),
        place_(areas_, 0),
        refusal_(areas_, nullptr),
        recordNode_(nodes_, 0),
        recordNotice_(nodes_, nullptr) {
    // alist is in written order and areas that are not exported are passed over, so the places run
    // without gaps. With alist 2, 0, 1 and area 0 not exported, area 2 gets place 1 and area 1
    // gets place 2. An empty alist leaves every place at 0.
    for (std::size_t i = 0; i < alist.size(); ++i) {
      if (image.area(alist[i]).exported()) {
        place_[alist[i]] = ++written_;
      }
    }
    // Refusals without an area are left to akaTable. If an area has two, the later one is kept.
    for (const Refusal& refusal : refusals) {
      if (refusal.area) {
        refusal_[*refusal.area] = &refusal.what;
      }
    }
    // Only records that open a node get their index here. The others keep 0, which can also be a
    // real index, so nodeNotes has to look at recordNotice_ first.
    for (std::size_t n = 0; n < nodeList_.nodes().size(); ++n) {
      recordNode_[nodeList_.nodes()[n].record] = n;
    }
    for (const NodeNotice& notice : nodeList_.notices()) {
      recordNotice_[notice.record] = &notice;
    }
    // What tolvane-nodes would write, for the links it carries: nothing at
    // all for a file tolvane refuses or stops at.
    if (!check_ && refusals_.empty()) {
      plan_.emplace(NodesPlan::Input{image, alist, nodeList_, nullptr, "", kVersion});
    }
  }

  // closing has to come after the areas, because links counts active and passive links while each
  // area is noted. A second call on the same object would add them again.
  description::Notes notes() {
    description::Notes notes;
    if (!progress_.stoppedAt || *progress_.stoppedAt != 50) {
      notes.header = originLines();
      const std::vector<std::string> table = packerTable();
      notes.header.insert(notes.header.end(), table.begin(), table.end());
      notes.header.push_back(mailer());
    }
    notes.junk = akaTable();
    for (std::size_t r = 0; r < nodes_; ++r) {
      notes.nodes.push_back(nodeNotes(r));
    }
    for (std::size_t i = 0; i < areas_; ++i) {
      const AreaRecord area = image_.area(i);
      const std::string name = areaName(i);
      notes.areas.push_back({name + ": " + fate(i, area),
                             name + ", FastEcho 1.41: " + origin(area.originChoice()) + "; " +
                                 boardWords(area.board()),
                             name + " links: " + links(area)});
    }
    notes.closing = closing();
    return notes;
  }

 private:
  std::string origin(std::size_t k) const {
    const std::string_view text = image_.header().originLine(k);
    return "origin line " + number(k) + (text.empty() ? " (empty)" : " (" + shownText(text) + ")");
  }

  std::vector<std::string> originLines() const {
    std::vector<std::string> lines = {
        "FastEcho 1.41 keeps eight origin lines of 56 bytes from the start of the origin, and "
        "each area chooses one; tolvane writes only the Origin line, the origin statement:"};
    // Empty lines are counted, not listed. With two texts among the eight, those two are listed
    // and one closing line stands for the other six.
    std::size_t empty = 0;
    for (std::size_t k = 0; k < layout::header::kOriginLines; ++k) {
      if (image_.header().originLine(k).empty()) {
        ++empty;
      } else {
        lines.push_back("  " + origin(k));
      }
    }
    if (empty != 0) {
      lines.push_back("  " +
                      std::string(empty == layout::header::kOriginLines ? "all" : "the other") +
                      " origin lines are empty");
    }
    return lines;
  }

  // "area 3 (FIDO.ECHO)": an area by its number and its tag.
  std::string areaName(std::size_t i) const {
    return "area " + number(i + 1) + " (" + shownText(image_.area(i).tag()) + ")";
  }

  // The packer entry of `value` (a node's packer bits) in words.
  std::string packerWords(std::uint8_t value) const {
    // Tested before the range, so that this value gets its own words whatever the size of the
    // table.
    if (value == layout::node::kNoPacking) {
      return "no packing (packer 15: bare packets)";
    }
    if (value >= layout::header::kPackers) {
      return "packer " + number(value) + ", which names no entry (Squish's default packer)";
    }
    const std::string_view name = image_.header().packerName(value);
    return "packer " + number(value) + (name.empty() ? " (no name)" : " (" + shownText(name) + ")");
  }

  std::vector<std::string> packerTable() const {
    std::vector<std::string> lines = {
        "FastEcho 1.41's packer table, in NoArcPath's field from offset 1308; each node names an "
        "entry, which tolvane-nodes writes as its Pack line:"};
    // The table lies inside NoArcPath's field. A text at least as long as the distance between the
    // two offsets leaves no byte for its end before the first entry.
    if (image_.header().noArcPath().size() >=
        layout::header::packers.offset - layout::header::noArcPath.offset) {
      lines.push_back(
          "  NoArcPath's text runs into the table: the entries it reaches are read "
          "from that text");
    }
    std::vector<std::size_t> users(layout::header::kPackers, 0);
    // Counts nodes and not records, so a second record of the same address adds nothing. Packer
    // values outside the table are passed over.
    for (const Node& node : nodeList_.nodes()) {
      if (node.packer() < users.size()) {
        ++users[node.packer()];
      }
    }
    std::size_t empty = 0;
    const ConstHeader header = image_.header();
    for (std::size_t k = 0; k < layout::header::kPackers; ++k) {
      const auto text = [](std::string_view t) {
        return t.empty() ? std::string(" (empty)") : " (" + shownText(t) + ")";
      };
      // An entry is empty only when all three texts are. One with just a command is still listed,
      // with "(empty)" for its name and list prefix.
      if (header.packerName(k).empty() && header.packerCommand(k).empty() &&
          header.packerListPrefix(k).empty()) {
        ++empty;
      } else {
        lines.push_back("  packer " + number(k) + ": name" + text(header.packerName(k)) +
                        ", command" + text(header.packerCommand(k)) + ", list prefix" +
                        text(header.packerListPrefix(k)) + "; " +
                        count(users[k], "node uses it", "nodes use it"));
      }
    }
    if (empty != 0) {
      lines.push_back("  " + std::string(empty == layout::header::kPackers ? "all" : "the other") +
                      " packer entries are empty");
    }
    return lines;
  }

  std::string mailer() const {
    static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 4> kMailers = {{
        {layout::header::kFrontDoorFlag, "FrontDoor"},
        {layout::header::kDBridgeFlag, "D'Bridge"},
        {layout::header::kBinkleyTermFlag, "BinkleyTerm"},
        {layout::header::kInterMailFlag, "InterMail"},
    }};
    std::string names;
    for (const auto& [bit, name] : kMailers) {
      // Each flag is tested by itself, so several set bits give several names, in the table's
      // order. Bits outside the table are not mentioned.
      if ((image_.header().mailerFlags() & bit) != 0) {
        names += (names.empty() ? "" : ", ") + std::string(name);
      }
    }
    return "the mailer FastEcho 1.41's flags name: " + (names.empty() ? "none" : names);
  }

  // What tolvane-nodes reads of node record r: its flavour, packer, arcdest
  // and whether its password can be written (never the password), and the
  // areas it is linked to, by tag.
  std::vector<std::string> nodeNotes(std::size_t r) const {
    const NodeRecord record = image_.node(r);
    const std::string name = "node " + number(r + 1) + ", " + addressText(record.address());
    std::vector<std::string> lines;
    // A record with a notice opens no node of its own, and its entry in recordNode_ means nothing.
    // It is either no node at all or a repeat of an address already listed.
    if (const NodeNotice* notice = recordNotice_[r]) {
      if (notice->kind == NodeNotice::Kind::NotANode) {
        lines.push_back(name + ": not a node (" +
                        (notice->address.allZero() ? "its address is all zero" : "its zone is 0") +
                        "), left out" + (notice->hasLinks ? " with its links" : ""));
      } else {
        // notice->node is an index into the nodes, not a record number. The record of that node
        // gives the number shown, plus one because the notes count from 1.
        const Node& first = nodeList_.nodes()[notice->node];
        lines.push_back(name + ": a second record of the address of node " +
                        number(first.record + 1) +
                        ", whose links it adds to; its flags, arcdest and password are not read");
      }
    } else {
      lines.push_back(name + ": " + nodeWords(nodeList_.nodes()[recordNode_[r]]));
    }
    std::string areas;
    // Goes by the record's conference bits and not by the areas, so a bit that no area uses is
    // still listed, as "no area".
    for (std::uint16_t c = 0; c < description::kConferences; ++c) {
      if (record.linked(c)) {
        areas += (areas.empty() ? "" : ", ") + number(c) + " (" + conferenceTags(c) + ")";
      }
    }
    if (!areas.empty()) {
      lines.push_back("node " + number(r + 1) + " areas: " + areas);
    }
    return lines;
  }

  std::string nodeWords(const Node& node) const {
    static constexpr std::array<std::string_view, 4> kFlavours = {"Normal", "Crash", "Direct",
                                                                  "Hold"};
    // The flavour's numeric value is the index, so kFlavours has to keep the order of that
    // enumeration.
    std::string text = std::string(kFlavours[static_cast<std::size_t>(node.flavour())]);
    if (node.flavourBits() > 1) {
      text += " (the first of the Crash, Direct and Hold it sets)";
    }
    if (node.passive()) {
      text += "; passive: linked, but sent nothing";
    }
    text += "; " + packerWords(node.packer());
    if (node.arcdestElsewhere()) {
      text += "; ARCmail to " + addressText(node.arcdest) + ", a route tolvane-nodes leaves to you";
    }
    if (node.password.empty()) {
      return text + "; no packet password";
    }
    const PasswordFit fit = passwordFit(node.password);
    if (fit.writable()) {
      return text + "; a packet password that tolvane-nodes writes (not shown)";
    }
    // Both reasons can hold at once and are then joined by "and".
    std::string why;
    if (fit.fillsField) {
      why = "it fills all 9 bytes of its field";
    }
    if (fit.splitByte) {
      why += (why.empty() ? "" : " and ") +
             std::string("it holds a blank, tab, backspace, \";\" or a byte below 0x21");
    }
    return text + "; a packet password that Squish cannot take (not shown): " + why;
  }

  // The tags of the areas of conference number c.
  std::string conferenceTags(std::uint16_t c) const {
    std::string tags;
    // Several areas may share a conference number, and each of them is named. All areas are walked
    // again for each bit that a node record sets.
    for (std::size_t i = 0; i < areas_; ++i) {
      if (image_.area(i).conference() == c) {
        tags += (tags.empty() ? "" : ", ") + shownText(image_.area(i).tag());
      }
    }
    return tags.empty() ? "no area" : tags;
  }

  std::vector<std::string> akaTable() const {
    std::vector<std::string> lines;
    if (!image_.hasAkas) {
      return lines;
    }
    const std::size_t entries = image_.akaCount();
    const std::uint16_t counted = image_.header().akaCount();
    const std::string line = "the AKA table holds " + count(entries, "entry", "entries") +
                             " of 42 bytes; the header's AKA count (FastEcho 1.41) is " +
                             number(counted);
    // The entries held and the header's count are separate figures: 3 entries against a count of 4
    // give "which does not match".
    lines.push_back(line + (counted == entries ? ", as it should" : ", which does not match"));
    // Refusals tied to an area are shown by fate; these have no area whose note could carry them.
    for (const Refusal& refusal : refusals_) {
      if (!refusal.area) {
        lines.push_back("tolvane refuses this file: " + shownText(refusal.what));
      }
    }
    return lines;
  }

  std::string fate(std::size_t i, const AreaRecord& area) const {
    // The order of the tests decides the words. A refusal comes before the storage, and the
    // storage before a check, so an area that is not exported and not refused reads the same
    // whether or not tolvane stops.
    if (refusal_[i] != nullptr) {
      return "refused: " + shownText(*refusal_[i]);
    }
    if (!area.exported()) {
      return "no line: " + storageWords(area.storage());
    }
    if (check_) {
      return keyword(area.type()) + ", no line: tolvane stops at check " + number(*check_);
    }
    // Place 0 means the area has no number in the written order, as when some type has no keyword
    // and the areas were not ordered. The note then gives the keyword without a line number.
    const std::string line =
        place_[i] != 0 ? ", area line " + number(place_[i]) + " of " + number(written_) : "";
    if (!refusals_.empty()) {
      return "would be " + keyword(area.type()) + line + ", but tolvane refuses the file";
    }
    return keyword(area.type()) + line;
  }

  // The area's links, all of them: the closing comment tells how many
  // tolvane-nodes carries.
  std::string links(const AreaRecord& area) {
    const std::uint16_t conference = area.conference();
    // A conference number without a bit gets the reason in words, and nodeList_ is not asked for
    // its links.
    if (!NodeList::hasBit(conference)) {
      return "none (conference " + number(conference) +
             " has no bit in the node records, which hold 2048)";
    }
    std::string text;
    // The tallies count links by area and not by node: two areas that share a conference with
    // three active nodes add six active links.
    for (const std::uint16_t n : nodeList_.links(conference)) {
      const Node& node = nodeList_.nodes()[n];
      text += (text.empty() ? "" : ", ") + addressText(node.address) +
              (node.passive() ? " (passive)" : "");
      if (node.passive()) {
        ++passiveLinks_;
      } else {
        ++activeLinks_;
      }
    }
    return text.empty() ? "none" : text;
  }

  std::vector<std::string> closing() const {
    std::vector<std::string> lines;
    // A check and refusals can both be there, when ordering the areas stops after refusals were
    // found. The check then takes precedence and is told in the last line.
    if (!check_ && !refusals_.empty()) {
      lines.push_back("tolvane refuses this file and writes no SQUISH.CFG: " +
                      shownText(refusals_.front().what));
    }
    if (areas_ != 0) {
      lines.push_back(areaCounts());
    }
    if (nodes_ != 0) {
      std::size_t passwords = 0;
      std::size_t unwritable = 0;
      for (const Node& node : nodeList_.nodes()) {
        // The second count is part of the first, since a password must be present before its fit
        // is asked.
        passwords += node.password.empty() ? 0 : 1;
        unwritable += !node.password.empty() && !passwordFit(node.password).writable() ? 1 : 0;
      }
      // The links tolvane-nodes writes on its EchoArea lines, as it decides
      // them; every other link of an area stays behind.
      const std::size_t carried = plan_ ? plan_->counts().links : 0;
      // The values are unsigned, so carried must not exceed activeLinks_. With 10 active, 2
      // passive and 7 carried links, 3 are unlined and 5 are left behind. Without a plan nothing
      // is carried, and all active links count as unlined.
      const std::size_t unlined = activeLinks_ - carried;
      const std::size_t left = passiveLinks_ + unlined;
      lines.push_back(count(nodeList_.nodes().size(), "node", "nodes") + " in " +
                      count(nodes_, "node record", "node records") + ", " + number(passwords) +
                      " with a packet password (not shown here), " + number(unwritable) +
                      " of them one that Squish cannot take");
      lines.push_back("tolvane-nodes carries " + count(carried, "link", "links") +
                      " of the areas above and leaves " + number(left) + " behind (" +
                      number(passiveLinks_) + " of passive nodes, " + number(unlined) +
                      " of areas that get no links line)");
    }
    if (check_) {
      lines.push_back("tolvane stops at check " + number(*check_) +
                      "; nothing after this point was read, and no SQUISH.CFG is written");
    }
    return lines;
  }

  std::string areaCounts() const {
    if (check_) {
      return count(areas_, "area", "areas") + " read, none converted";
    }
    // In the written order: NetArea, EchoArea (types 0 and 2), DupeArea, BadArea.
    static constexpr std::array<std::uint8_t, 5> kPlace = {1, 0, 1, 3, 2};
    static constexpr std::array<std::string_view, 4> kKeywords = {AreaKeywords[1], AreaKeywords[0],
                                                                  AreaKeywords[4], AreaKeywords[3]};
    // Indexed by written place, not by type; types 0 and 2 share place 1. Exported areas of types
    // 0, 2 and 3 make the counts 0, 2, 0 and 1, which read "2 EchoArea, 1 BadArea".
    std::vector<std::size_t> lined(kKeywords.size(), 0);
    std::vector<std::size_t> unlined(StorageNames.size(), 0);
    std::size_t refused = 0;
    for (std::size_t i = 0; i < areas_; ++i) {
      const AreaRecord area = image_.area(i);
      // Each area falls into just one group. A refused one is counted as refused whatever its
      // storage or type.
      if (refusal_[i] != nullptr) {
        ++refused;
      } else if (!area.exported()) {
        ++unlined[area.storage()];
      } else {
        ++lined[kPlace[area.type()]];
      }
    }
    std::size_t withLine = 0;
    for (const std::size_t n : lined) {
      withLine += n;
    }
    std::string text = count(areas_, "area", "areas") + ": " + number(withLine) +
                       (refusals_.empty() ? " with a line" : " that would have a line");
    if (withLine != 0) {
      text += " (" + counted(lined, [](std::size_t k) { return std::string(kKeywords[k]); }) + ")";
    }
    // This equals the sum of unlined, which the list below breaks down: 10 areas with 6 lines and
    // 1 refused leave 3.
    const std::size_t without = areas_ - withLine - refused;
    text += ", " + number(without) + " without";
    if (without != 0) {
      text += " (" +
              counted(unlined,
                      [](std::size_t s) {
                        return StorageNames[s].empty() ? "of storage code " + number(s)
                                                       : std::string(StorageNames[s]);
                      }) +
              ")";
    }
    if (refused != 0) {
      text += ", " + number(refused) + " refused";
    }
    return text + "; area lines are counted after the netmail line";
  }

  const ConfigImage& image_;
  const LoadProgress& progress_;
  std::optional<int> check_;
  const std::vector<Refusal>& refusals_;
  std::size_t areas_;
  std::size_t nodes_;
  NodeList nodeList_;
  std::vector<std::size_t> place_;  // from 1; 0 for none
  // Null for an area that is not refused. The others point into the strings of refusals_, which
  // must not change while this object is in use.
  std::vector<const std::string*> refusal_;
  std::vector<std::size_t> recordNode_;  // the node a record is the first of
  // Null for a record that opens a node; only then does recordNode_ count.
  std::vector<const NodeNotice*> recordNotice_;
  std::size_t written_ = 0;
  // Empty when tolvane stops at a check or refuses the file.
  std::optional<NodesPlan> plan_;
  // Both tallies are filled by links and read by closing.
  std::size_t activeLinks_ = 0;
  std::size_t passiveLinks_ = 0;
};

// True for an image without areas as well. A single type above kLastType keeps orderAreas from
// running and so leaves alist empty.
bool typesHaveKeywords(const ConfigImage& image) {
  for (std::size_t i = 0; i < image.areaCount(); ++i) {
    if (image.area(i).type() > layout::area::kLastType) {
      return false;
    }
  }
  return true;
}

}  // namespace

Shown showConfiguration(Source& in) {
  const auto image = std::make_unique<ConfigImage>();
  LoadProgress progress;
  try {
    loadImage(in, *image);
  } catch (const Stop& stop) {
    // A refusal comes after everything was read; each is shown on its own
    // area below.
    if (stop.kind() == Stop::Kind::Assertion) {
      progress.stoppedAt = stop.assertionLine();
    }
  }
  // Taken after a stop as well as after a full load, since progress helps decide how many areas
  // and nodes get notes.
  progress.bytesRead = in.position();

  // A copy, so that a stop in orderAreas sets check alone. progress.stoppedAt then stays empty,
  // and the image is still described as one whose loading met no check.
  std::optional<int> check = progress.stoppedAt;
  std::vector<Refusal> refusals;
  AreaList alist;
  if (!check) {
    refusals = findRefusals(*image);
    if (typesHaveKeywords(*image)) {
      try {
        orderAreas(*image, alist);
      } catch (const Stop& stop) {
        check = stop.assertionLine();
      }
    }
  }

  Commentary commentary(*image, progress, check, refusals, alist);
  const description::Notes notes = commentary.notes();
  Shown shown;
  shown.text = printDescription(describeImage(*image, progress), notes);
  // A refusal sets neither field; it shows only in the notes.
  if (check) {
    shown.check = check;
    shown.words = checkWords(*check, *image, progress);
  }
  return shown;
}

}  // namespace tolvane
