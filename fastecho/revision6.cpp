/*
 * Turns a revision-6 FASTECHO.CFG into the fields and records of a ConfigImage, working on the
 * whole file in memory. readRevision6 stores the bytes in the image, readHeld sets the fixed
 * wording, and a Reader then takes the header, the extension blocks and the node and area tables,
 * in that order. The order matters: readHeader sets the extension length, MaxAreas and the record
 * sizes from which the later steps work out where things lie. A check that fails throws a layout
 * Stop, and what was stored before it stays in the image.
 */
#include "fastecho/revision6.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "base/stop.h"
#include "fastecho/bytes.h"
#include "fastecho/layout6.h"

namespace tolvane {
namespace {

using layout6::header::kSize;

std::string number(std::uint64_t value) {
  return std::to_string(value);
}

// The whole file: a plain file in one read of its length, anything else
// (a pipe) in growing pieces. Never more is held than the file gives.
Revision6File readWhole(Source& in) {
  Revision6File file;
  // The reported length is only a first guess, held between 64 KiB and 1 GiB; a source that
  // reports 0 starts with 65537 bytes. The extra byte leaves room after a file of exactly that
  // length, so the read that finds the end needs no larger buffer.
  std::size_t capacity = static_cast<std::size_t>(std::clamp<std::uint64_t>(
                             in.length(), std::uint64_t{1} << 16, std::uint64_t{1} << 30)) +
                         1;
  file.data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
  for (;;) {
    // Grow before reading, never after: a full buffer would pass an empty span to read, and the 0
    // it returns would be taken for the end of the file.
    if (file.size == capacity) {
      auto larger = std::make_unique_for_overwrite<std::uint8_t[]>(2 * capacity);
      std::memcpy(larger.get(), file.data.get(), file.size);
      file.data = std::move(larger);
      capacity *= 2;
    }
    const std::size_t got = in.read({file.data.get() + file.size, capacity - file.size});
    if (got == 0) {
      break;
    }
    file.size += got;
  }
  return file;
}

// The layout of one file, read piece by piece into the model. Every stop
// names what is wrong with the byte offset or the record number.
class Reader {
 public:
  // The image must already own its revision6File, since bytes_ is only a view of that buffer.
  Reader(const InputNames& names, ConfigImage& image)
      : names_(names), image_(image), bytes_(image.revision6File->bytes()) {}

  // The revision is judged before the full header length, so a short file of another revision is
  // reported by its revision. It is also stored before it is judged, and so is in the image when
  // the Stop is thrown.
  void read() {
    if (bytes_.size() < layout6::header::revision.size) {
      shortHeader();
    }
    const std::uint16_t revision = read16le(bytes_, layout6::header::revision.offset);
    image_.revision = revision;
    if (revision == 5) {
      throw Stop::layout(
          names_.program,
          std::string(names_.input) + " is revision 5 (FastEcho 1.41): convert it with tolvane",
          "it is revision 5 (FastEcho 1.41)");
    }
    if (revision != layout6::header::kRevision) {
      throw Stop::layout(names_.program,
                         std::string(names_.input) + " is revision " + number(revision) +
                             ", not 6 (FastEcho 1.42 to 1.46)",
                         "it is revision " + number(revision) + ", not 6");
    }
    if (bytes_.size() < kSize) {
      shortHeader();
    }
    readHeader();
    readExtensions();
    readTables();
  }

 private:
  // Gives the Stop two wordings of one fault: one led by the input's name, and the bare reason.
  [[noreturn]] void stop(const std::string& reason) const {
    throw Stop::layout(names_.program, std::string(names_.input) + ": " + reason, reason);
  }

  [[noreturn]] void shortHeader() const {
    stop("the file holds " + number(bytes_.size()) + " bytes, less than its " + number(kSize) +
         "-byte header");
  }

  // Reads at an offset from the start of the file, so it suits header fields only, and only once
  // read() has found the whole header present.
  std::uint16_t u16(Field f) const { return read16le(bytes_, f.offset); }
  std::string_view text(std::span<const std::uint8_t> record, Field f) const {
    return readText(record, f.offset, f.size);
  }

  void readHeader() {
    const auto header = bytes_.first(kSize);
    image_.netmailPath = text(header, layout6::header::netmailPath);
    image_.netFilePath = text(header, layout6::header::inboundPath);
    image_.outboundPath = text(header, layout6::header::outboundPath);
    image_.noArcPath = text(header, layout6::header::noArcPath);
    image_.unprotectedInbound = text(header, layout6::header::unprotectedInbound);
    // Kept as the header states it; readAkas takes its own count from the length of the AKA block
    // instead.
    image_.headerAkaCount = u16(layout6::header::akaCount);
    const std::uint16_t mailer = u16(layout6::header::mailer);
    // The mailer word is a set of bits, so several mailers can be added, or none; bits outside
    // this list are ignored.
    for (const auto& [bit, name] : {std::pair{layout6::header::kFrontDoor, Mailer::FrontDoor},
                                    {layout6::header::kInterMail, Mailer::InterMail},
                                    {layout6::header::kDBridge, Mailer::DBridge},
                                    {layout6::header::kBinkleyTerm, Mailer::BinkleyTerm},
                                    {layout6::header::kPortalOfPower, Mailer::PortalOfPower},
                                    {layout6::header::kMcMail, Mailer::McMail}}) {
      if ((mailer & bit) != 0) {
        image_.mailers.add(name);
      }
    }
    offset_ = read32le(bytes_, layout6::header::offset.offset);
    maxAreas_ = u16(layout6::header::maxAreas);
    nodeRecSize_ = u16(layout6::header::nodeRecSize);
    areaRecSize_ = u16(layout6::header::areaRecSize);
    image_.linkBits = maxAreas_;
  }

  // The chain of extension blocks: each known type's last block.
  void readExtensions() {
    // Summed in 64 bits, because an offset near 0xFFFFFFFF plus the header size would wrap in 32
    // and pass the check below.
    const std::uint64_t end = std::uint64_t{kSize} + offset_;
    if (end > bytes_.size()) {
      stop("offset (at byte " + number(layout6::header::offset.offset) + ") gives " +
           number(offset_) + " bytes of extensions, which run past the end of the file at byte " +
           number(bytes_.size()));
    }
    // A later block of the same type replaces the earlier one whole; their records are not joined.
    std::map<std::uint16_t, std::span<const std::uint8_t>> last;
    // A block with an empty body still moves the position on by its head, so the loop ends. The
    // two checks inside keep each block within the extensions, so the chain can only finish
    // exactly at the end.
    for (std::uint64_t at = kSize; at < end;) {
      if (at + layout6::extension::kHeadSize > end) {
        stop("the extension block at byte " + number(at) +
             " has a head that runs past the end of the extensions at byte " + number(end));
      }
      const auto pos = static_cast<std::size_t>(at);
      const std::uint16_t type = read16le(bytes_, pos + layout6::extension::type.offset);
      const std::uint32_t length = read32le(bytes_, pos + layout6::extension::length.offset);
      const std::uint64_t body = at + layout6::extension::kHeadSize;
      if (body + length > end) {
        stop("the extension block at byte " + number(at) + " (type " + number(type) +
             ") has a body of " + number(length) +
             " bytes, which runs past the end of the extensions at byte " + number(end));
      }
      last[type] = bytes_.subspan(static_cast<std::size_t>(body), length);
      at = body + length;
    }
    const auto akas = last.find(layout6::extension::kAkas);
    // Only the presence of the block is required: one too short for a single record passes and
    // leaves the list of AKAs empty. With an offset of 0 there are no blocks at all, and reading
    // stops here.
    if (akas == last.end()) {
      stop("its extensions hold no AKA table (no block of type 7)");
    }
    readAkas(akas->second);
    if (const auto origins = last.find(layout6::extension::kOrigins); origins != last.end()) {
      readOrigins(origins->second);
    }
    // The OS/2 block counts only when there is no DOS block. A DOS block without records still
    // wins, and the image then has no packers.
    auto packers = last.find(layout6::extension::kPackers);
    if (packers == last.end()) {
      packers = last.find(layout6::extension::kPackersOs2);
    }
    image_.packersAt = packers == last.end() ? "not in the file (no block of type 10 or 4106)"
                       : packers->first == layout6::extension::kPackers
                           ? "in the DOS packer block (type 10)"
                           : "in the OS/2 packer block (type 4106)";
    if (packers != last.end()) {
      readPackers(packers->second);
    }
  }

  void readAkas(std::span<const std::uint8_t> body) {
    // The count comes from the body length: bytes after the last whole record are ignored, and so
    // are records beyond the maximum.
    const std::size_t count = std::min(body.size() / layout6::aka::kSize, layout6::aka::kMaxCount);
    for (std::size_t i = 0; i < count; ++i) {
      const auto record = body.subspan(i * layout6::aka::kSize, layout6::aka::kSize);
      image_.akas.push_back(
          {readAddress(record, layout6::aka::address), text(record, layout6::aka::domain)});
    }
  }

  void readOrigins(std::span<const std::uint8_t> body) {
    // Only whole entries are taken; a shorter remainder at the end of the body is dropped.
    for (std::size_t at = 0; at + layout6::kOriginSize <= body.size(); at += layout6::kOriginSize) {
      image_.originLines.push_back(readText(body, at, layout6::kOriginSize));
    }
    if (!image_.originLines.empty()) {
      image_.originText = image_.originLines.front();
    }
  }

  void readPackers(std::span<const std::uint8_t> body) {
    for (std::size_t at = 0; at + layout6::packer::kSize <= body.size();
         at += layout6::packer::kSize) {
      const auto record = body.subspan(at, layout6::packer::kSize);
      image_.packers.push_back({text(record, layout6::packer::tag),
                                text(record, layout6::packer::command),
                                text(record, layout6::packer::list)});
    }
  }

  // The node and area tables: their record sizes first, then that they lie
  // in the file, then the records.
  void readTables() {
    const std::uint16_t nodeCnt = u16(layout6::header::nodeCnt);
    const std::uint16_t areaCnt = u16(layout6::header::areaCnt);
    // One bit per possible area, rounded up to whole bytes: MaxAreas 512 gives 64 bytes, 513 gives
    // 65. With the 95 fixed bytes, a node record then needs at least 159 or 160.
    const std::size_t bitmap = (std::size_t{maxAreas_} + 7) / 8;
    const std::size_t nodeNeeds = layout6::node::kFixedSize + bitmap;
    // A record size matters only when its table has records, so an empty table may give any size,
    // even 0. A size above the minimum is accepted, and the surplus bytes of each record are
    // stepped over.
    if (nodeCnt != 0 && nodeRecSize_ < nodeNeeds) {
      stop("NodeRecSize (at byte " + number(layout6::header::nodeRecSize.offset) + ") is " +
           number(nodeRecSize_) + ", less than the " + number(nodeNeeds) +
           " bytes of a node record (95 and MaxAreas " + number(maxAreas_) + " / 8 rounded up)");
    }
    if (areaCnt != 0 && areaRecSize_ < layout6::area::kFixedSize) {
      stop("AreaRecSize (at byte " + number(layout6::header::areaRecSize.offset) + ") is " +
           number(areaRecSize_) + ", less than the " + number(layout6::area::kFixedSize) +
           " bytes of an area record");
    }
    // Without this check the conference check at the end would stop on the first area record,
    // naming that record rather than the header field at fault.
    if (areaCnt != 0 && maxAreas_ == 0) {
      stop("MaxAreas (at byte " + number(layout6::header::maxAreas.offset) +
           ") is 0, and the file has " + number(areaCnt) + (areaCnt == 1 ? " area" : " areas"));
    }
    // The tables follow the extensions without a gap, nodes first: 10 node records of 159 bytes
    // put the area table 1590 bytes after nodesAt. Both tables must pass tableInFile before a
    // record is cut out, since subspan does not check its bounds.
    const std::uint64_t nodesAt = std::uint64_t{kSize} + offset_;
    const std::uint64_t areasAt = nodesAt + std::uint64_t{nodeCnt} * nodeRecSize_;
    tableInFile("node", nodeCnt, nodeRecSize_, nodesAt);
    tableInFile("area", areaCnt, areaRecSize_, areasAt);
    image_.nodes.reserve(nodeCnt);
    for (std::size_t r = 0; r < nodeCnt; ++r) {
      image_.nodes.push_back(
          nodeOf(bytes_.subspan(static_cast<std::size_t>(nodesAt) + r * nodeRecSize_, nodeRecSize_),
                 bitmap));
    }
    image_.areas.reserve(areaCnt);
    for (std::size_t i = 0; i < areaCnt; ++i) {
      image_.areas.push_back(areaOf(
          bytes_.subspan(static_cast<std::size_t>(areasAt) + i * areaRecSize_, areaRecSize_)));
    }
    // Runs after all area records are stored, so a Stop here leaves the full table in the image.
    // MaxAreas 512 admits conferences 0 to 511, which keeps conference / 8 below the bitmap's
    // length. Records are numbered from 1 in the message.
    for (std::size_t i = 0; i < image_.areas.size(); ++i) {
      if (image_.areas[i].conference >= maxAreas_) {
        stop("area record " + number(i + 1) + " has conference number " +
             number(image_.areas[i].conference) + ", not below MaxAreas " + number(maxAreas_));
      }
    }
  }

  void tableInFile(const char* what, std::uint16_t count, std::uint16_t size,
                   std::uint64_t at) const {
    // Widened before multiplying: 65535 records of 65535 bytes make 4294836225, too much for the
    // int in which two 16-bit values would be multiplied.
    const std::uint64_t end = at + std::uint64_t{count} * size;
    if (end > bytes_.size()) {
      stop(std::string("the ") + what + " table of " + number(count) + " records of " +
           number(size) + " bytes from byte " + number(at) +
           " runs past the end of the file at byte " + number(bytes_.size()));
    }
  }

  // Relies on readTables having checked that the record holds the fixed part and the whole bitmap;
  // nothing is checked again here.
  static NodeRecord nodeOf(std::span<const std::uint8_t> record, std::size_t bitmap) {
    NodeRecord node;
    node.address = readAddress(record, layout6::node::address);
    node.arcdest = readAddress(record, layout6::node::arcdest);
    node.aka = record[layout6::node::aka];
    const std::uint8_t first = record[layout6::node::flags];
    const std::uint8_t second = record[layout6::node::flags + 1];
    const std::uint8_t third = record[layout6::node::flags + 2];
    node.passive = (first & layout6::node::kPassive) != 0;
    // The status bits form one value that is compared whole, not bit by bit, so a value that
    // matches none of the three leaves all of them false.
    const auto status = static_cast<std::uint8_t>(second & layout6::node::kStatus);
    node.hold = status == layout6::node::kHold;
    node.crash = status == layout6::node::kCrash;
    node.immediate = status == layout6::node::kImmediate;
    node.direct = (second & layout6::node::kDirect) != 0;
    node.noFileAttach = (second & layout6::node::kNoAttach) != 0;
    // Four bits of the third flag byte, so the packer number is 0 to 15; the mask drops whatever
    // stands above them.
    node.packer = static_cast<std::uint8_t>((third >> layout6::node::kPackerShift) & 0x0F);
    node.password = readText(record, layout6::node::password.offset, layout6::node::password.size);
    // Cut to the bytes MaxAreas calls for, so surplus bytes of a larger record do not count as
    // area bits.
    node.areaBits = record.subspan(layout6::node::kFixedSize, bitmap);
    return node;
  }

  static AreaRecord areaOf(std::span<const std::uint8_t> record) {
    AreaRecord area;
    // For the tag and the path, the scan's control result is kept beside the text; for the
    // description only the text is kept.
    const ScannedText tag = scanText(record, layout6::area::tag.offset, layout6::area::tag.size);
    const ScannedText path = scanText(record, layout6::area::path.offset, layout6::area::path.size);
    area.tag = tag.text;
    area.controlInTag = tag.control;
    area.path = path.text;
    area.controlInPath = path.control;
    area.description =
        scanText(record, layout6::area::description.offset, layout6::area::description.size).text;
    area.board = read16le(record, layout6::area::board);
    area.conference = read16le(record, layout6::area::conference);
    area.aka = record[layout6::area::aka];
    area.group = record[layout6::area::group];
    // One byte holds two codes: 0x21 gives storage 1 from the low half and type 2 from the high
    // half. Storage can therefore reach 15, beyond the codes that StorageNames covers.
    area.storage = static_cast<std::uint8_t>(record[layout6::area::kinds] & 0x0F);
    area.type = static_cast<std::uint8_t>(record[layout6::area::kinds] >> 4);
    // Only the low five bits count, so 0xE3 gives origin 3.
    area.origin = static_cast<std::uint8_t>(record[layout6::area::origin] & 0x1F);
    return area;
  }

  const InputNames& names_;
  ConfigImage& image_;
  std::span<const std::uint8_t> bytes_;
  // Bytes of extensions between the header and the node table. This and the three fields below are
  // 0 until readHeader sets them.
  std::uint32_t offset_ = 0;
  std::uint16_t maxAreas_ = 0;
  std::uint16_t nodeRecSize_ = 0;
  std::uint16_t areaRecSize_ = 0;
};

void readHeld(const InputNames& names, ConfigImage& image) {
  // These fixed texts are set before reading starts, so the image has them even when the Reader
  // throws.
  image.writer = "FastEcho 1.42 to 1.46";
  image.converter = "tolvane6";
  image.originsAt = "the origin lines of its origin block (type 8), the first of them the origin";
  image.mailerAt = "mailer word names";
  Reader(names, image).read();
}

}  // namespace

void readRevision6(Source& in, const InputNames& names, ConfigImage& image) {
  // Stored in the image before any parsing, so the buffer behind the Reader's views lives as long
  // as the image keeps it, also after a Stop.
  image.revision6File = std::make_unique<Revision6File>(readWhole(in));
  readHeld(names, image);
}

}  // namespace tolvane
