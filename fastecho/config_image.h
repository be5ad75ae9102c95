#pragma once

// What the programs use of a FastEcho configuration, whichever revision of
// FASTECHO.CFG it came from: revision 5 (FastEcho 1.41, fastecho/revision5.h)
// or revision 6 (FastEcho 1.42 to 1.46, fastecho/revision6.h). Each revision
// has one reader that fills this model; the ordering, the writers and
// tolvane-show's comments read only the model, never a record's bytes.
//
// The texts are views into the file as its reader holds it (revision5File
// or revision6File below), each ending at its field's first NUL or at the
// end of its field; the model owns those bytes and never moves them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fastecho/address.h"

namespace tolvane {

struct Revision5File;
struct Revision6File;

// The mailers FastEcho's setup can name: revision 5 keeps four of them in
// the header's Flags, revision 6 six in its mailer word.
enum class Mailer : std::uint8_t {
  FrontDoor,
  InterMail,
  DBridge,
  BinkleyTerm,
  PortalOfPower,
  McMail
};

inline constexpr std::array<Mailer, 6> kMailers = {Mailer::FrontDoor,     Mailer::InterMail,
                                                   Mailer::DBridge,       Mailer::BinkleyTerm,
                                                   Mailer::PortalOfPower, Mailer::McMail};

std::string_view mailerName(Mailer mailer);

class Mailers {
 public:
  bool has(Mailer mailer) const { return (bits_ & bit(mailer)) != 0; }
  void add(Mailer mailer) { bits_ = static_cast<std::uint8_t>(bits_ | bit(mailer)); }
  bool none() const { return bits_ == 0; }

 private:
  static std::uint8_t bit(Mailer mailer) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(mailer));
  }
  std::uint8_t bits_ = 0;
};

// One entry of the AKA table: an address and its domain (the whole text of
// its field; what is written of it is cut at its first ".").
struct Aka {
  Address address;
  std::string_view domain;

  // An entry whose net is 0 is empty: it gives no Address line.
  bool empty() const { return address.net == 0; }
};

// One entry of the packer table: the sysop's tag for the packer (such as
// ZIP), its command and its list prefix.
struct Packer {
  std::string_view name;
  std::string_view command;
  std::string_view listPrefix;
};

// A node record's value for "no packer": the node is sent bare packets.
inline constexpr std::uint8_t kNoPacking = 15;

// One node record as FastEcho keeps it.
struct NodeRecord {
  Address address;
  Address arcdest;       // where FastEcho sends this node's ARCmail
  bool passive = false;  // linked, but sent nothing
  bool crash = false;
  bool direct = false;
  bool hold = false;
  bool immediate = false;     // revision 6's fourth ARCmail status, sent as Crash
  bool noFileAttach = false;  // revision 6: shown, not converted
  std::uint8_t aka = 0;       // revision 6: the AKA the node is reached on
  // An entry of the packer table, or kNoPacking for bare packets; a value
  // past the table names no entry.
  std::uint8_t packer = kNoPacking;
  // The packet password up to its NUL, all nine bytes when the field holds
  // none.
  std::string_view password;
  // One bit per conference number: conference c is bit 7 - c % 8 of byte
  // c / 8, in both revisions.
  std::span<const std::uint8_t> areaBits;

  bool linked(std::size_t conference) const {
    return conference / 8 < areaBits.size() &&
           ((areaBits[conference / 8] >> (7 - conference % 8)) & 1) != 0;
  }
};

// One area record as FastEcho keeps it.
struct AreaRecord {
  std::string_view tag;
  std::string_view path;
  // The area's description, on which the areas are ordered (revision 5's
  // OrderText); it is never written.
  std::string_view description;
  std::uint8_t type = 0;         // 0 echo, 1 net, 2 local (echo), 3 bad, 4 dupe
  std::uint8_t storage = 0;      // 0 Hudson, 1 *.MSG, 2 Squish, 3 JAM, 7 passthrough
  std::uint8_t aka = 0;          // the AKA that gives the area's address
  std::uint8_t group = 0;        // the second order key (revision 5's OrderKey)
  std::uint8_t origin = 0;       // which origin line the area chooses
  std::uint16_t board = 0;       // its Hudson board word
  std::uint16_t conference = 0;  // its bit in the node records
  // Whether the tag, or the path, holds a byte below 0x20 (most hold none):
  // such a text is looked at closer before it is written.
  bool controlInTag = false;
  bool controlInPath = false;

  // Only areas stored as *.MSG (1) or Squish (2) go into SQUISH.CFG.
  bool exported() const { return storage == 1 || storage == 2; }
};

// A FastEcho configuration as the programs use it.
struct ConfigImage {
  ConfigImage();
  ~ConfigImage();
  ConfigImage(const ConfigImage&) = delete;
  ConfigImage& operator=(const ConfigImage&) = delete;
  ConfigImage(ConfigImage&&) noexcept;
  ConfigImage& operator=(ConfigImage&&) noexcept;

  std::uint16_t revision = 0;
  // The FastEcho that writes this revision and the program that converts
  // it, as messages and comments name them.
  std::string_view writer;
  std::string_view converter;
  // Where the file keeps its origin lines, its packer table and the mailer,
  // as tolvane-show's comments say it.
  std::string_view originsAt;
  std::string_view packersAt;
  std::string_view mailerAt;
  // Revision 5: NoArcPath's text runs into the packer table, whose entries
  // it reaches are then read from that text.
  bool noArcInPackers = false;

  std::string_view netmailPath;
  std::string_view netFilePath;
  std::string_view outboundPath;
  std::string_view noArcPath;
  std::string_view originText;
  // Revision 6: the inbound for files from unprotected sessions, which
  // tolvane6 does not write.
  std::string_view unprotectedInbound;
  Mailers mailers;

  // The AKA table's entries, in order: as many as it holds.
  std::vector<Aka> akas;
  // A revision-5 AKA table whose head claims more bytes than the extension
  // data has: what is there and what the head claims (a cut file).
  struct CutTable {
    std::size_t held;
    std::size_t length;
  };
  std::optional<CutTable> cutAkaTable;
  // The header's own AKA count, which nothing consults.
  std::uint16_t headerAkaCount = 0;

  // How many conferences the node records have a bit for: an area of a
  // conference past them has no links.
  std::size_t linkBits = 0;

  // FastEcho's origin lines, the first of them the Origin line.
  std::vector<std::string_view> originLines;
  std::vector<Packer> packers;
  std::vector<NodeRecord> nodes;
  std::vector<AreaRecord> areas;

  // Entry i of the AKA table; an entry the table does not hold reads as
  // empty, all numbers 0 and no domain.
  Aka aka(std::size_t i) const { return i < akas.size() ? akas[i] : Aka{}; }

  // The file as its revision's reader holds it: every view above looks
  // into it, and tolvane-show prints it.
  std::unique_ptr<Revision5File> revision5File;
  std::unique_ptr<Revision6File> revision6File;
};

}  // namespace tolvane
