/*
 * Decodes the fixed-layout records of a revision-5 file field by field, at the offsets layout5
 * gives, each time a field is asked for. loadRevision5 takes the sizes of the tables from the
 * header view, and modelRevision5 later cuts the loaded tables into records and copies their
 * fields into the model. The views own nothing, and texts and bitmaps taken from them point into
 * the same bytes, which must therefore outlive them.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fastecho/address.h"
#include "fastecho/bytes.h"
#include "fastecho/layout5.h"

// Views onto the records of a revision-5 file as its loader holds them:
// each reads its fields from the bytes where they were loaded. Only the
// revision-5 reader and its description read these; everything else reads
// the model (fastecho/config_image.h).
namespace tolvane::records5 {

class Header {
 public:
  // Unlike the other records' spans, this one carries no fixed size in its type, so the caller
  // must pass bytes that reach past the last field read.
  explicit Header(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint16_t revision() const { return read16(layout5::header::revision); }
  std::uint32_t flags() const { return read32le(bytes_, layout5::header::flags.offset); }
  std::uint16_t nodeCnt() const { return read16(layout5::header::nodeCnt); }
  std::uint16_t areaCnt() const { return read16(layout5::header::areaCnt); }
  // Serves as a length: loadRevision5 reads this many bytes of extension data right after the
  // header, and the node records follow them.
  std::uint32_t offset() const { return read32le(bytes_, layout5::header::offset.offset); }
  std::string_view netmailPath() const { return text(layout5::header::netmailPath); }
  std::string_view netFilePath() const { return text(layout5::header::netFilePath); }
  std::string_view outboundPath() const { return text(layout5::header::outboundPath); }
  std::string_view originText() const { return text(layout5::header::originText); }
  // The packer table lies within this field, so a text with no NUL before the table runs on into
  // it. modelRevision5 detects that by comparing the text's length with the distance between the
  // two offsets.
  std::string_view noArcPath() const { return text(layout5::header::noArcPath); }

  // FastEcho 1.41: its count of AKAs, origin line k (0 to 7) and entry i (0
  // to 7) of the packer table.
  std::uint16_t akaCount() const { return read16(layout5::header::akaCount); }
  std::string_view originLine(std::size_t k) const {
    return readText(bytes_,
                    layout5::header::originText.offset + k * layout5::header::kOriginLineSize,
                    layout5::header::kOriginLineSize);
  }
  std::string_view packerName(std::size_t i) const {
    return packerText(i, layout5::header::packer::name);
  }
  std::string_view packerCommand(std::size_t i) const {
    return packerText(i, layout5::header::packer::command);
  }
  std::string_view packerListPrefix(std::size_t i) const {
    return packerText(i, layout5::header::packer::listPrefix);
  }

 private:
  std::uint16_t read16(Field f) const { return read16le(bytes_, f.offset); }
  std::string_view text(Field f) const { return readText(bytes_, f.offset, f.size); }
  // Here f.offset counts from the start of a packer entry, not of the header as in text(), so the
  // table's offset and i whole entries are added first. i is not checked.
  std::string_view packerText(std::size_t i, Field f) const {
    return readText(bytes_,
                    layout5::header::packers.offset + i * layout5::header::packer::kSize + f.offset,
                    f.size);
  }

  std::span<const std::uint8_t> bytes_;
};

class Aka {
 public:
  explicit Aka(std::span<const std::uint8_t, layout5::aka::kSize> bytes) : bytes_(bytes) {}

  Address address() const { return readAddress(bytes_, layout5::aka::address.offset); }
  std::string_view domain() const {
    return readText(bytes_, layout5::aka::domain.offset, layout5::aka::domain.size);
  }

 private:
  std::span<const std::uint8_t, layout5::aka::kSize> bytes_;
};

class Area {
 public:
  explicit Area(std::span<const std::uint8_t, layout5::area::kSize> bytes) : bytes_(bytes) {}

  std::string_view tag() const { return text(layout5::area::tag); }
  // Gives the text together with a control flag, which fillArea keeps as controlInTag.
  ScannedText scannedTag() const {
    return scanText(bytes_, layout5::area::tag.offset, layout5::area::tag.size);
  }
  ScannedText scannedPath() const {
    return scanText(bytes_, layout5::area::path.offset, layout5::area::path.size);
  }
  ScannedText scannedOrderText() const {
    return scanText(bytes_, layout5::area::orderText.offset, layout5::area::orderText.size);
  }

  std::uint8_t type() const { return bytes_[layout5::area::type.offset]; }
  // The group is the top five bits, 0 to 31: a byte of 0x2B gives 5.
  std::uint8_t orderKey() const { return bytes_[layout5::area::kOrderKeyByte] >> 3; }
  // Shares its byte with akaIndex(): 0x21 means storage 1 and AKA 2. Bit 3 belongs to neither.
  std::uint8_t storage() const { return bytes_[layout5::area::kStorageByte] & 0x07; }
  std::uint8_t akaIndex() const { return bytes_[layout5::area::kStorageByte] >> 4; }
  std::string_view path() const { return text(layout5::area::path); }
  std::string_view orderText() const { return text(layout5::area::orderText); }
  // FastEcho 1.41: the Hudson board word, the origin line chosen (0 to 7)
  // and the conference number.
  std::uint16_t board() const { return read16le(bytes_, layout5::area::board.offset); }
  std::uint8_t originChoice() const { return bytes_[layout5::area::kOriginChoiceByte] & 0x07; }
  std::uint16_t conference() const { return read16le(bytes_, layout5::area::conference.offset); }

 private:
  std::string_view text(Field f) const { return readText(bytes_, f.offset, f.size); }

  std::span<const std::uint8_t, layout5::area::kSize> bytes_;
};

class Node {
 public:
  explicit Node(std::span<const std::uint8_t, layout5::node::kSize> bytes) : bytes_(bytes) {}

  Address address() const { return readAddress(bytes_, layout5::node::address.offset); }
  Address arcdest() const { return readAddress(bytes_, layout5::node::arcdest.offset); }
  // One word holds both the switches and, from kPackerShift up, the packer number; fillNode takes
  // them apart.
  std::uint16_t flags() const { return read16le(bytes_, layout5::node::flags.offset); }
  std::string_view password() const {
    return readText(bytes_, layout5::node::password.offset, layout5::node::password.size);
  }
  // Conference c is bit 7 - c % 8 of byte c / 8, so conference 10 is bit 5 of byte 1.
  std::span<const std::uint8_t> areaBits() const {
    return bytes_.subspan(layout5::node::areas.offset, layout5::node::areas.size);
  }

 private:
  std::span<const std::uint8_t, layout5::node::kSize> bytes_;
};

}  // namespace tolvane::records5
