/*
 * Turns a FastEcho configuration into its description text, with comments on what the conversion
 * would do with each part. showConfiguration reads the image, gathers refusals, orders the areas,
 * and hands all of it to Commentary, whose constructor builds tables indexed by area and by node
 * record. notes() makes the comment lines from those tables, and describeRead prints the image
 * together with them. The order matters: a stop met while ordering is put into the outcome before
 * Commentary reads it, and the closing lines use link totals that are gathered while the area
 * lines are built.
 */
#include "cmd/tolvane-show/show.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "base/stop.h"
#include "base/version.h"
#include "description/describe.h"
#include "description/describe6.h"
#include "fastecho/area_keywords.h"
#include "fastecho/check_words.h"
#include "fastecho/checks.h"
#include "fastecho/layout5.h"
#include "fastecho/layout6.h"
#include "fastecho/nodes.h"
#include "fastecho/packet_password.h"
#include "fastecho/read_any.h"
#include "fastecho/revision5.h"
#include "fastecho/revision6.h"
#include "fastecho/shown_text.h"
#include "fastecho/storage_names.h"
#include "squish/nodes_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"

namespace tolvane {
namespace {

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
  // names is given the index, not the count. Counts {0, 3, 1} skip index 0 and join the other two
  // with a comma; all zeros give an empty string.
  std::string text;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] != 0) {
      text += (text.empty() ? "" : ", ") + number(counts[i]) + " " + names(i);
    }
  }
  return text;
}

std::string keyword(std::uint8_t type) {
  // A type past the end of the table is shown by its number instead of being used as an index.
  return type < AreaKeywords.size() ? std::string(AreaKeywords[type]) : "type " + number(type);
}

// Why an area that is not exported gets no line: its storage by name.
std::string storageWords(std::uint8_t storage) {
  // A code without a name is shown by its number alone. Passthrough drops "stored as", because
  // such an area keeps no messages.
  const std::string_view name = storageName(storage);
  if (name.empty()) {
    return "storage code " + number(storage);
  }
  return (storage == kPassthrough ? "" : "stored as ") + std::string(name) + " (" +
         number(storage) + ")";
}

// FastEcho's Hudson board word: 1 to 200 a board, 0x4000 none, 0x8000 a
// deleted area.
std::string boardWords(std::uint16_t board) {
  // The two special words are matched whole, not bit by bit. Anything else outside the board range
  // is printed in decimal: 0 gives "board word 0", and 0xC000 gives "board word 49152".
  if (board >= 1 && board <= layout5::area::kLastHudsonBoard) {
    return "Hudson board " + number(board);
  }
  if (board == layout5::area::kNoBoard) {
    return "no Hudson board";
  }
  if (board == layout5::area::kDeleted) {
    return "marked deleted (board 0x8000)";
  }
  return "board word " + number(board);
}

// The comments on one loaded image: what the conversion does with it and
// what it leaves behind.
class Commentary {
 public:
  // Members are initialised in the order they are declared, and areas_ and nodes_ size the vectors
  // after them, so they must stay declared first. The image, the outcome and the refusals are kept
  // by reference and must outlive this object unchanged.
  Commentary(const ConfigImage& image, const ReadOutcome& outcome,
             const std::vector<Refusal>& refusals, const AreaList& alist)
      : image_(image),
        outcome_(outcome),
        refusals_(refusals),
        areas_(image.areas.size()),
        nodes_(image.nodes.size()),
        nodeList_(image),
        place_(areas_, 0),
        refusal_(areas_, nullptr),
        recordNode_(nodes_, 0),
        recordNotice_(nodes_, nullptr) {
    // alist holds area indexes in written order, and only exported areas use up a number. With
    // alist {2, 0, 1} and area 0 not exported, area 2 gets place 1, area 1 gets place 2, area 0
    // keeps 0, and written_ ends at 2.
    for (std::size_t i = 0; i < alist.size(); ++i) {
      if (image.areas[alist[i]].exported()) {
        place_[alist[i]] = ++written_;
      }
    }
    // Only refusals tied to an area go into this table; akaTable() lists the others. If an area
    // has several, the last one is kept. The pointers lead into the caller's vector, which must
    // not grow or move while they are in use.
    for (const Refusal& refusal : refusals) {
      if (refusal.area) {
        refusal_[*refusal.area] = &refusal.what;
      }
    }
    // Only the first record of each node is entered. Other records keep 0, which is also a valid
    // node index, so recordNotice_ has to be looked at before this table is trusted for a record.
    for (std::size_t n = 0; n < nodeList_.nodes().size(); ++n) {
      recordNode_[nodeList_.nodes()[n].record] = n;
    }
    for (const NodeNotice& notice : nodeList_.notices()) {
      recordNotice_[notice.record] = &notice;
    }
    // What tolvane-nodes would write, for the links it carries: nothing at
    // all for a file the converter refuses or stops at.
    if (!outcome_.stopped() && refusals_.empty()) {
      plan_.emplace(NodesPlan::Input{image, alist, nodeList_, nullptr, "", kVersion});
    }
  }

  // Call this once per object. links() adds to activeLinks_ and passiveLinks_, so a second call
  // would count the same links again.
  description::Notes notes() {
    description::Notes notes;
    if (!headerShort()) {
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
      const AreaRecord& area = image_.areas[i];
      const std::string name = areaName(i);
      // Each area gets three lines: what becomes of it, the origin line and board it names, and
      // its links.
      notes.areas.push_back({name + ": " + fate(i, area),
                             name + ", " + std::string(image_.writer) + ": " + origin(area.origin) +
                                 "; " + boardWords(area.board),
                             name + " links: " + links(area)});
    }
    // Has to follow the area loop, because the link totals it reports are still 0 before that.
    notes.closing = closing();
    return notes;
  }

 private:
  // The words of the header cut short: check 50, or a revision-6 file
  // shorter than its header.
  bool headerShort() const {
    return outcome_.check == checks::kHeaderRead.line ||
           (image_.revision6File != nullptr && image_.revision6File->size < layout6::header::kSize);
  }

  std::string origin(std::size_t k) const {
    // An area can name an origin line that is not there. With 20 lines the last is number 19, so
    // 20 is shown as "(none)" instead of being read past the end.
    if (k >= image_.originLines.size()) {
      return "origin line " + number(k) + " (none)";
    }
    const std::string_view text = image_.originLines[k];
    return "origin line " + number(k) + (text.empty() ? " (empty)" : " (" + shownText(text) + ")");
  }

  std::vector<std::string> originLines() const {
    std::vector<std::string> lines = {
        std::string(image_.writer) + " keeps " + std::string(image_.originsAt) +
        ", and each area chooses one; " + std::string(image_.converter) +
        " writes only the Origin line, the origin statement:"};
    // Empty lines are counted, not listed. Three filled lines out of 20 give three entries and
    // then "the other origin lines are empty"; if none is filled, the wording is "all".
    std::size_t empty = 0;
    for (std::size_t k = 0; k < image_.originLines.size(); ++k) {
      if (image_.originLines[k].empty()) {
        ++empty;
      } else {
        lines.push_back("  " + origin(k));
      }
    }
    if (image_.originLines.empty()) {
      lines.push_back("  there is no origin line");
    } else if (empty != 0) {
      lines.push_back("  " + std::string(empty == image_.originLines.size() ? "all" : "the other") +
                      " origin lines are empty");
    }
    return lines;
  }

  // "area 3 (FIDO.ECHO)": an area by its number and its tag.
  std::string areaName(std::size_t i) const {
    // Areas are numbered from 1 here, as node records are, while origin lines, packers and
    // conferences keep the index from 0 by which the records refer to them.
    return "area " + number(i + 1) + " (" + shownText(image_.areas[i].tag) + ")";
  }

  // The packer entry of `value` (a node's packer bits) in words.
  std::string packerWords(std::uint8_t value) const {
    // Tested before the range, because this value is a code of its own and not the index of an
    // entry.
    if (value == kNoPacking) {
      return "no packing (packer 15: bare packets)";
    }
    if (value >= image_.packers.size()) {
      return "packer " + number(value) + ", which names no entry (Squish's default packer)";
    }
    const std::string_view name = image_.packers[value].name;
    return "packer " + number(value) + (name.empty() ? " (no name)" : " (" + shownText(name) + ")");
  }

  std::vector<std::string> packerTable() const {
    std::vector<std::string> lines = {std::string(image_.writer) + "'s packer table, " +
                                      std::string(image_.packersAt) +
                                      "; each node names an entry, which tolvane-nodes writes as "
                                      "its Pack line:"};
    if (image_.noArcInPackers) {
      lines.push_back(
          "  NoArcPath's text runs into the table: the entries it reaches are read "
          "from that text");
    }
    // Counts nodes, not node records, so a second record of an address adds nothing. A packer
    // value that names no entry is passed over, which also keeps the index within the vector.
    std::vector<std::size_t> users(image_.packers.size(), 0);
    for (const Node& node : nodeList_.nodes()) {
      if (node.packer < users.size()) {
        ++users[node.packer];
      }
    }
    std::size_t empty = 0;
    for (std::size_t k = 0; k < image_.packers.size(); ++k) {
      const Packer& packer = image_.packers[k];
      const auto text = [](std::string_view t) {
        return t.empty() ? std::string(" (empty)") : " (" + shownText(t) + ")";
      };
      // An entry is empty only when all three texts are. One that has a name but no command is
      // still listed, with "(empty)" after the missing part.
      if (packer.name.empty() && packer.command.empty() && packer.listPrefix.empty()) {
        ++empty;
      } else {
        lines.push_back("  packer " + number(k) + ": name" + text(packer.name) + ", command" +
                        text(packer.command) + ", list prefix" + text(packer.listPrefix) + "; " +
                        count(users[k], "node uses it", "nodes use it"));
      }
    }
    if (empty != 0) {
      lines.push_back("  " + std::string(empty == image_.packers.size() ? "all" : "the other") +
                      " packer entries are empty");
    }
    return lines;
  }

  // The mailers in the order FastEcho 1.41's flags hold them, then the two
  // that only revision 6 names.
  std::string mailer() const {
    static constexpr std::array<Mailer, 6> kOrder = {Mailer::FrontDoor,     Mailer::DBridge,
                                                     Mailer::BinkleyTerm,   Mailer::InterMail,
                                                     Mailer::PortalOfPower, Mailer::McMail};
    std::string names;
    // More than one flag can be set, so the names found are joined in the order of kOrder.
    for (const Mailer m : kOrder) {
      if (image_.mailers.has(m)) {
        names += (names.empty() ? "" : ", ") + std::string(mailerName(m));
      }
    }
    return "the mailer " + std::string(image_.writer) + "'s " + std::string(image_.mailerAt) +
           ": " + (names.empty() ? "none" : names);
  }

  // What tolvane-nodes reads of node record r: its flavour, packer, arcdest
  // and whether its password can be written (never the password), and the
  // areas it is linked to, by tag.
  std::vector<std::string> nodeNotes(std::size_t r) const {
    const NodeRecord& record = image_.nodes[r];
    const std::string name = "node " + number(r + 1) + ", " + addressText(record.address);
    std::vector<std::string> lines;
    // A record with a notice is either not a node or repeats an earlier address, and has no entry
    // of its own in recordNode_. Only a record without one may go on to nodeWords().
    if (const NodeNotice* notice = recordNotice_[r]) {
      if (notice->kind == NodeNotice::Kind::NotANode) {
        lines.push_back(name + ": not a node (" +
                        (notice->address.allZero() ? "its address is all zero" : "its zone is 0") +
                        "), left out" + (notice->hasLinks ? " with its links" : ""));
      } else {
        const Node& first = nodeList_.nodes()[notice->node];
        lines.push_back(name + ": a second record of the address of node " +
                        number(first.record + 1) +
                        ", whose links it adds to; its flags, arcdest and password are not read");
      }
    } else {
      lines.push_back(name + ": " + nodeWords(nodeList_.nodes()[recordNode_[r]]));
    }
    // Reads the bits of this record alone, not the links merged into its node, so a second record
    // shows what it adds itself. Each byte covers eight conferences: two bytes cover 0 to 15. A
    // set bit that no area answers to is shown too, as in "9 (no area)".
    std::string areas;
    for (std::size_t c = 0; c < record.areaBits.size() * 8; ++c) {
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
    // Indexed by the numeric value of the flavour, so the names must stay in the order of that
    // enumeration.
    static constexpr std::array<std::string_view, 4> kFlavours = {"Normal", "Crash", "Direct",
                                                                  "Hold"};
    std::string text = std::string(kFlavours[static_cast<std::size_t>(node.flavour)]);
    if (node.flavourBits > 1) {
      text += " (the first of the Crash, Direct and Hold it sets)";
    }
    if (node.passive) {
      text += "; passive: linked, but sent nothing";
    }
    if (node.noFileAttach) {
      text += "; no file attach (not converted)";
    }
    text += "; " + packerWords(node.packer);
    if (node.arcdestElsewhere()) {
      text += "; ARCmail to " + addressText(node.arcdest) + ", a route tolvane-nodes leaves to you";
    }
    if (node.password.empty()) {
      return text + "; no packet password";
    }
    // Only the result of the fit test reaches the text. The password itself must not be added to
    // it, since the output promises not to show it.
    const PasswordFit fit = passwordFit(node.password);
    if (fit.writable()) {
      return text + "; a packet password that tolvane-nodes writes (not shown)";
    }
    // Both reasons can hold at once and are then joined with "and".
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
  std::string conferenceTags(std::size_t c) const {
    std::string tags;
    // Several areas may share a conference number, so the search goes through all of them and does
    // not end at the first match.
    for (const AreaRecord& area : image_.areas) {
      if (area.conference == c) {
        tags += (tags.empty() ? "" : ", ") + shownText(area.tag);
      }
    }
    return tags.empty() ? "no area" : tags;
  }

  std::vector<std::string> akaTable() const {
    std::vector<std::string> lines;
    // Without a table that was read, comparing the header's count with the entries would report a
    // mismatch that says nothing about the file.
    if (!hasAkaTable()) {
      return lines;
    }
    const std::size_t entries = image_.akas.size();
    const std::uint16_t counted = image_.headerAkaCount;
    const std::string line = "the AKA table holds " + count(entries, "entry", "entries") +
                             " of 42 bytes; the header's AKA count (" + std::string(image_.writer) +
                             ") is " + number(counted);
    lines.push_back(line + (counted == entries ? ", as it should" : ", which does not match"));
    // These refusals concern no single area and so appear on no area's line. All of them are
    // listed here, whereas closing() quotes only the first refusal of the file.
    for (const Refusal& refusal : refusals_) {
      if (!refusal.area) {
        lines.push_back(std::string(image_.converter) +
                        " refuses this file: " + shownText(refusal.what));
      }
    }
    return lines;
  }

  // Whether the reader found the AKA table: revision 5 once its extension
  // data was read, revision 6 once its chain was walked.
  bool hasAkaTable() const {
    if (image_.revision5File != nullptr) {
      return image_.revision5File->hasAkas;
    }
    // Entries that were read prove the table was found. An empty table counts as found only if the
    // layout did not stop the reader and the file holds a whole header, and is then reported as "0
    // entries".
    return !image_.akas.empty() || (!outcome_.layoutStop && image_.revision6File != nullptr &&
                                    image_.revision6File->size >= layout6::header::kSize);
  }

  std::string converter() const { return std::string(image_.converter); }

  // How the converter stops: at a numbered check, or on a file that cannot
  // be laid out.
  std::string stopWords() const {
    return outcome_.check ? "stops at check " + number(*outcome_.check) : "stops";
  }

  std::string fate(std::size_t i, const AreaRecord& area) const {
    if (refusal_[i] != nullptr) {
      return "refused: " + shownText(*refusal_[i]);
    }
    if (!area.exported()) {
      return "no line: " + storageWords(area.storage);
    }
    if (outcome_.stopped()) {
      return keyword(area.type) + ", no line: " + converter() + " " + stopWords();
    }
    // An exported area still has place 0 when the areas were not ordered, as when some type has no
    // keyword; the line number is then left out.
    const std::string line =
        place_[i] != 0 ? ", area line " + number(place_[i]) + " of " + number(written_) : "";
    if (!refusals_.empty()) {
      return "would be " + keyword(area.type) + line + ", but " + converter() + " refuses the file";
    }
    return keyword(area.type) + line;
  }

  // The area's links, all of them: the closing comment tells how many
  // tolvane-nodes carries.
  std::string links(const AreaRecord& area) {
    // Not const, because it adds to the totals that closing() reports. Conferences count from 0,
    // so with 64 link bits 63 is the last that can have links, and 64 gets the "no bit" answer.
    const std::uint16_t conference = area.conference;
    if (conference >= image_.linkBits) {
      return "none (conference " + number(conference) +
             " has no bit in the node records, which hold " + number(image_.linkBits) + ")";
    }
    std::string text;
    for (const std::uint16_t n : nodeList_.links(conference)) {
      const Node& node = nodeList_.nodes()[n];
      text += (text.empty() ? "" : ", ") + addressText(node.address) +
              (node.passive ? " (passive)" : "");
      // Counted once for each area and node: two areas on one conference each add the same nodes
      // to the totals.
      if (node.passive) {
        ++passiveLinks_;
      } else {
        ++activeLinks_;
      }
    }
    return text.empty() ? "none" : text;
  }

  std::vector<std::string> closing() const {
    std::vector<std::string> lines;
    if (!outcome_.stopped() && !refusals_.empty()) {
      lines.push_back(converter() + " refuses this file and writes no SQUISH.CFG: " +
                      shownText(refusals_.front().what));
    }
    if (areas_ != 0) {
      lines.push_back(areaCounts());
    }
    if (nodes_ != 0) {
      // Both counts go by node, and unwritable is the part of passwords that Squish cannot take,
      // so it never exceeds the other.
      std::size_t passwords = 0;
      std::size_t unwritable = 0;
      for (const Node& node : nodeList_.nodes()) {
        passwords += node.password.empty() ? 0 : 1;
        unwritable += !node.password.empty() && !passwordFit(node.password).writable() ? 1 : 0;
      }
      // The links tolvane-nodes writes on its EchoArea lines, as it decides
      // them; every other link of an area stays behind.
      const std::size_t carried = plan_ ? plan_->counts().links : 0;
      // The subtraction is unsigned and relies on the plan counting only active links, area by
      // area as links() does. With 10 active links, 3 passive and 8 carried, 2 are unlined and 5
      // are left behind. Without a plan carried is 0, so all links are reported as left.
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
    if (outcome_.check) {
      lines.push_back("tolvane stops at check " + number(*outcome_.check) +
                      "; nothing after this point was read, and no SQUISH.CFG is written");
    } else if (outcome_.layoutStop) {
      lines.push_back(converter() + " stops: " + shownText(*outcome_.layoutStop) +
                      "; no SQUISH.CFG is written");
    }
    return lines;
  }

  std::string areaCounts() const {
    if (outcome_.stopped()) {
      return count(areas_, "area", "areas") + " read, none converted";
    }
    // In the written order: NetArea, EchoArea (types 0 and 2), DupeArea, BadArea.
    static constexpr std::array<std::uint8_t, 5> kPlace = {1, 0, 1, 3, 2};
    static constexpr std::array<std::string_view, 4> kKeywords = {AreaKeywords[1], AreaKeywords[0],
                                                                  AreaKeywords[4], AreaKeywords[3]};
    // lined has one slot per keyword in written order, reached through kPlace. Areas of types 0, 2
    // and 3 raise slots 1, 1 and 3, giving {0, 2, 0, 1} and the words "2 EchoArea, 1 BadArea".
    std::vector<std::size_t> lined(kKeywords.size(), 0);
    // Sixteen slots are enough, since the storage code is masked to its low four bits before it is
    // used as an index.
    std::vector<std::size_t> unlined(16, 0);
    std::size_t refused = 0;
    for (std::size_t i = 0; i < areas_; ++i) {
      const AreaRecord& area = image_.areas[i];
      if (refusal_[i] != nullptr) {
        ++refused;
      } else if (!area.exported()) {
        ++unlined[area.storage & 0x0F];
      } else {
        ++lined[kPlace[area.type]];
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
    // Each area went into exactly one of three groups, so this cannot fall below 0. Ten areas with
    // 6 lines and 1 refused leave 3 without, the same sum that unlined holds.
    const std::size_t without = areas_ - withLine - refused;
    text += ", " + number(without) + " without";
    if (without != 0) {
      text += " (" +
              counted(unlined,
                      [](std::size_t s) {
                        const std::string_view name = storageName(static_cast<std::uint8_t>(s));
                        return name.empty() ? "of storage code " + number(s) : std::string(name);
                      }) +
              ")";
    }
    if (refused != 0) {
      text += ", " + number(refused) + " refused";
    }
    return text + "; area lines are counted after the netmail line";
  }

  const ConfigImage& image_;
  const ReadOutcome& outcome_;
  const std::vector<Refusal>& refusals_;
  std::size_t areas_;
  std::size_t nodes_;
  NodeList nodeList_;
  std::vector<std::size_t> place_;  // from 1; 0 for none
  // The words of the refusal of each area, null where there is none.
  std::vector<const std::string*> refusal_;
  std::vector<std::size_t> recordNode_;  // the node a record is the first of
  std::vector<const NodeNotice*> recordNotice_;
  // The number of area lines in all, which is also the last place given out.
  std::size_t written_ = 0;
  // Set only for a file that neither stops nor is refused.
  std::optional<NodesPlan> plan_;
  // Totals over the areas, filled by links() and read by closing().
  std::size_t activeLinks_ = 0;
  std::size_t passiveLinks_ = 0;
};

// The file as read, in the description language of its revision, with the
// comments.
std::string describeRead(const ConfigImage& image, const ReadOutcome& outcome,
                         const description::Notes& notes) {
  // The image must hold the file of one revision or the other: when there is no revision 6 file,
  // the revision 5 one is used without a further test.
  if (image.revision6File != nullptr) {
    return printDescription(describeRevision6(image.revision6File->bytes()), notes);
  }
  return printDescription(describeImage(*image.revision5File, outcome.progress), notes);
}

bool typesHaveKeywords(const ConfigImage& image) {
  return std::all_of(image.areas.begin(), image.areas.end(),
                     [](const AreaRecord& area) { return area.type < AreaKeywords.size(); });
}

}  // namespace

Shown showConfiguration(Source& in, std::string_view name) {
  ConfigImage image;
  ReadOutcome outcome = readAnyRevision(in, "tolvane-show", name, image);
  std::vector<Refusal> refusals;
  // Both lists stay empty when the reader stops, so no area gets a place and no plan is made.
  AreaList alist;
  if (!outcome.stopped()) {
    // Refusals are collected in a list and do not end the run, so the areas can still be ordered
    // and numbered.
    refusals = findRefusals(image);
    // With a type that has no keyword the ordering is passed over and alist stays empty; the areas
    // are still shown, but without line numbers.
    if (typesHaveKeywords(image)) {
      try {
        alist = orderAreas(image);
      } catch (const Stop& stop) {
        outcome.check = stop.assertionLine();
      }
    }
  }

  Commentary commentary(image, outcome, refusals, alist);
  const description::Notes notes = commentary.notes();
  Shown shown;
  shown.text = describeRead(image, outcome, notes);
  shown.stopped = outcome.stopped();
  if (outcome.check) {
    shown.check = outcome.check;
    shown.words = checkWords(*outcome.check, *image.revision5File, outcome.progress);
  } else if (outcome.layoutStop) {
    shown.words = *outcome.layoutStop;
  }
  return shown;
}

}  // namespace tolvane
