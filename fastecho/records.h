#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "fastecho/bytes.h"
#include "fastecho/layout.h"

namespace tolvane {

// Views onto records held in the loaded image. Each reads its fields from the
// bytes where they were loaded; the few edits the writer makes (a domain
// shortened, the outbound directory cut) are made there too, so every later
// use in the run sees them.

class Header {
 public:
  explicit Header(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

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

  // Ends OutboundPath after its first `length` characters.
  void cutOutboundPath(std::size_t length) {
    if (length < layout::header::outboundPath.size) {
      bytes_[layout::header::outboundPath.offset + length] = 0;
    }
  }

 private:
  std::uint16_t read16(layout::Field f) const { return read16le(bytes_, f.offset); }
  std::string_view text(layout::Field f) const { return readText(bytes_, f.offset, f.size); }

  std::span<std::uint8_t> bytes_;
};

class AkaRecord {
 public:
  explicit AkaRecord(std::span<std::uint8_t, layout::aka::kSize> bytes) : bytes_(bytes) {}

  std::uint16_t zone() const { return read16le(bytes_, layout::aka::zone.offset); }
  std::uint16_t net() const { return read16le(bytes_, layout::aka::net.offset); }
  std::uint16_t node() const { return read16le(bytes_, layout::aka::node.offset); }
  std::uint16_t point() const { return read16le(bytes_, layout::aka::point.offset); }
  std::string_view domain() const {
    return readText(bytes_, layout::aka::domain.offset, layout::aka::domain.size);
  }
  bool empty() const { return net() == 0; }

  // Ends the domain for good before its first ".", if it has one.
  void shortenDomain() {
    const std::size_t dot = domain().find('.');
    if (dot != std::string_view::npos) {
      bytes_[layout::aka::domain.offset + dot] = 0;
    }
  }

 private:
  std::span<std::uint8_t, layout::aka::kSize> bytes_;
};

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

 private:
  std::string_view text(layout::Field f) const { return readText(bytes_, f.offset, f.size); }

  std::span<const std::uint8_t, layout::area::kSize> bytes_;
};

}  // namespace tolvane
