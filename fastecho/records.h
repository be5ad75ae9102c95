#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>

#include "fastecho/address.h"
#include "fastecho/bytes.h"
#include "fastecho/layout.h"

namespace tolvane {

// Views onto records held in the loaded image. Each reads its fields from the
// bytes where they were loaded; the one edit the writer makes (a domain
// shortened at its first ".") is made there too, so every later use in the
// run sees it.

template <typename Byte>
class BasicHeader {
 public:
  explicit BasicHeader(std::span<Byte> bytes) : bytes_(bytes) {}

  std::uint16_t revision() const { return read16(layout::header::revision); }
  std::uint32_t flags() const { return read32le(bytes_, layout::header::flags.offset); }
  std::uint16_t nodeCnt() const { return read16(layout::header::nodeCnt); }
  std::uint16_t areaCnt() const { return read16(layout::header::areaCnt); }
  std::uint32_t offset() const { return read32le(bytes_, layout::header::offset.offset); }
  std::string_view netmailPath() const { return text(layout::header::netmailPath); }
  std::string_view netFilePath() const { return text(layout::header::netFilePath); }
  std::string_view outboundPath() const { return text(layout::header::outboundPath); }
  std::string_view originText() const { return text(layout::header::originText); }
  std::string_view noArcPath() const { return text(layout::header::noArcPath); }

  // FastEcho 1.41: its count of AKAs, and origin line k (0 to 7).
  std::uint16_t akaCount() const { return read16(layout::header::akaCount); }

  // FastEcho 1.41: the mailer bits of Flags, and entry i (0 to 7) of the
  // packer table.
  std::uint32_t mailerFlags() const {
    return flags() & (layout::header::kFrontDoorFlag | layout::header::kDBridgeFlag |
                      layout::header::kBinkleyTermFlag | layout::header::kInterMailFlag);
  }
  std::string_view packerName(std::size_t i) const {
    return packerText(i, layout::header::packer::name);
  }
  std::string_view packerCommand(std::size_t i) const {
    return packerText(i, layout::header::packer::command);
  }
  std::string_view packerListPrefix(std::size_t i) const {
    return packerText(i, layout::header::packer::listPrefix);
  }
  std::string_view originLine(std::size_t k) const {
    return readText(bytes_, layout::header::originText.offset + k * layout::header::kOriginLineSize,
                    layout::header::kOriginLineSize);
  }

 private:
  std::uint16_t read16(layout::Field f) const { return read16le(bytes_, f.offset); }
  std::string_view text(layout::Field f) const { return readText(bytes_, f.offset, f.size); }
  std::string_view packerText(std::size_t i, layout::Field f) const {
    return readText(bytes_,
                    layout::header::packers.offset + i * layout::header::packer::kSize + f.offset,
                    f.size);
  }

  std::span<Byte> bytes_;
};

using Header = BasicHeader<std::uint8_t>;
using ConstHeader = BasicHeader<const std::uint8_t>;

template <typename Byte>
class BasicAkaRecord {
 public:
  explicit BasicAkaRecord(std::span<Byte, layout::aka::kSize> bytes) : bytes_(bytes) {}

  Address address() const { return readAddress(bytes_, layout::aka::address.offset); }
  std::uint16_t zone() const { return address().zone; }
  std::uint16_t net() const { return address().net; }
  std::uint16_t node() const { return address().node; }
  std::uint16_t point() const { return address().point; }
  std::string_view domain() const {
    return readText(bytes_, layout::aka::domain.offset, layout::aka::domain.size);
  }
  bool empty() const { return net() == 0; }

  // Ends the domain for good before its first ".", if it has one.
  void shortenDomain() requires(!std::is_const_v<Byte>) {
    const std::size_t dot = domain().find('.');
    if (dot != std::string_view::npos) {
      bytes_[layout::aka::domain.offset + dot] = 0;
    }
  }

 private:
  std::span<Byte, layout::aka::kSize> bytes_;
};

using AkaRecord = BasicAkaRecord<std::uint8_t>;
using ConstAkaRecord = BasicAkaRecord<const std::uint8_t>;

class AreaRecord {
 public:
  explicit AreaRecord(std::span<const std::uint8_t, layout::area::kSize> bytes) : bytes_(bytes) {}

  std::string_view tag() const { return text(layout::area::tag); }
  std::uint8_t type() const { return bytes_[layout::area::type.offset]; }
  std::uint8_t orderKey() const { return bytes_[layout::area::kOrderKeyByte] >> 3; }
  std::uint8_t storage() const { return bytes_[layout::area::kStorageByte] & 0x07; }
  std::uint8_t akaIndex() const { return bytes_[layout::area::kStorageByte] >> 4; }
  std::string_view path() const { return text(layout::area::path); }
  std::string_view orderText() const { return text(layout::area::orderText); }

  // Only areas stored as *.MSG (1) or Squish (2) go into SQUISH.CFG.
  bool exported() const { return storage() == 1 || storage() == 2; }

  // FastEcho 1.41: the Hudson board word, the origin line chosen (0 to 7)
  // and the conference number.
  std::uint16_t board() const { return read16le(bytes_, layout::area::board.offset); }
  std::uint8_t originChoice() const { return bytes_[layout::area::kOriginChoiceByte] & 0x07; }
  std::uint16_t conference() const { return read16le(bytes_, layout::area::conference.offset); }

  // The bytes of a field of the record, for reading it a word at a time.
  std::span<const std::uint8_t> field(layout::Field f) const {
    return bytes_.subspan(f.offset, f.size);
  }

 private:
  std::string_view text(layout::Field f) const { return readText(bytes_, f.offset, f.size); }

  std::span<const std::uint8_t, layout::area::kSize> bytes_;
};

// FastEcho 1.41's node record, which tolvane itself holds but never reads;
// tolvane-show and tolvane-nodes do.
class NodeRecord {
 public:
  explicit NodeRecord(std::span<const std::uint8_t, layout::node::kSize> bytes) : bytes_(bytes) {}

  Address address() const { return readAddress(bytes_, layout::node::address.offset); }
  Address arcdest() const { return readAddress(bytes_, layout::node::arcdest.offset); }
  std::uint16_t zone() const { return address().zone; }
  std::uint16_t net() const { return address().net; }
  std::uint16_t node() const { return address().node; }
  std::uint16_t point() const { return address().point; }
  std::uint16_t flags() const { return read16le(bytes_, layout::node::flags.offset); }
  bool passive() const { return (flags() & layout::node::kPassive) != 0; }
  // The packer value of the flags, 0 to 15.
  std::uint8_t packer() const {
    return static_cast<std::uint8_t>(flags() >> layout::node::kPackerShift);
  }
  // The password up to its NUL; all nine bytes when the field holds none.
  std::string_view password() const {
    return readText(bytes_, layout::node::password.offset, layout::node::password.size);
  }
  // The area bitmap, one bit per conference number.
  std::span<const std::uint8_t> areaBits() const {
    return bytes_.subspan(layout::node::areas.offset, layout::node::areas.size);
  }
  // Whether the node is linked to the area of conference number c; numbers
  // past the bitmap have no bit.
  bool linked(std::size_t conference) const {
    if (conference >= layout::node::areas.size * 8) {
      return false;
    }
    const std::uint8_t byte = bytes_[layout::node::areas.offset + conference / 8];
    return ((byte >> (7 - conference % 8)) & 1) != 0;
  }

 private:
  std::span<const std::uint8_t, layout::node::kSize> bytes_;
};

}  // namespace tolvane
