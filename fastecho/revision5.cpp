#include "fastecho/revision5.h"

#include <limits>

#include "base/stop.h"
#include "fastecho/checks.h"
#include "fastecho/extension_chain5.h"
#include "fastecho/load_progress.h"

namespace tolvane {
namespace {

// Finds the AKA table: of several type-7 blocks the last one visited wins.
void findAkas(Revision5File& file) {
  const std::span<const std::uint8_t> junk = file.junk.span();
  walkExtensionBlocks(junk, [&file, &junk](const ExtensionHead& head) {
    if (head.type == layout5::extension::kAkaTable) {
      file.hasAkas = true;
      file.akas = head.body();
      file.akasLength = head.length;
      file.akasBytes = std::min<std::size_t>(head.length, junk.size() - head.body());
    }
  });
}

// Fills `block` with one read and returns how many bytes arrived. What a
// short read leaves unfilled is cleared, so the block reads as zero there
// and never shows what the heap held before.
std::size_t readBlock(Source& in, Block<std::uint8_t>& block) {
  const std::size_t got = in.read(block.span());
  block.clearFrom(got);
  return got;
}

// The same for a table of records of `recordSize` bytes; returns how many
// whole records arrived.
std::size_t readRecords(Source& in, Block<std::uint8_t>& table, std::size_t recordSize) {
  return readBlock(in, table) / recordSize;
}

// The mailers of FastEcho 1.41's Flags.
Mailers mailersOf(std::uint32_t flags) {
  Mailers mailers;
  for (const auto& [bit, mailer] : {std::pair{layout5::header::kFrontDoorFlag, Mailer::FrontDoor},
                                    {layout5::header::kDBridgeFlag, Mailer::DBridge},
                                    {layout5::header::kBinkleyTermFlag, Mailer::BinkleyTerm},
                                    {layout5::header::kInterMailFlag, Mailer::InterMail}}) {
    if ((flags & bit) != 0) {
      mailers.add(mailer);
    }
  }
  return mailers;
}

// Fills `node`, a record of the model made for it, from the node record.
void fillNode(const records5::Node& record, NodeRecord& node) {
  const std::uint16_t flags = record.flags();
  node.address = record.address();
  node.arcdest = record.arcdest();
  node.passive = (flags & layout5::node::kPassive) != 0;
  node.crash = (flags & layout5::node::kCrash) != 0;
  node.direct = (flags & layout5::node::kDirect) != 0;
  node.hold = (flags & layout5::node::kHold) != 0;
  node.packer = static_cast<std::uint8_t>(flags >> layout5::node::kPackerShift);
  node.password = record.password();
  node.areaBits = record.areaBits();
}

// Fills `area`, a record of the model made for it, from the area record.
void fillArea(const records5::Area& record, AreaRecord& area) {
  const ScannedText tag = record.scannedTag();
  const ScannedText path = record.scannedPath();
  area.tag = tag.text;
  area.controlInTag = tag.control;
  area.path = path.text;
  area.controlInPath = path.control;
  area.description = record.scannedOrderText().text;
  area.type = record.type();
  area.storage = record.storage();
  area.aka = record.akaIndex();
  area.group = record.orderKey();
  area.origin = record.originChoice();
  area.board = record.board();
  area.conference = record.conference();
}

}  // namespace

void loadRevision5(Source& in, Revision5File& file) {
  require(in.read(file.config) == file.config.size(), checks::kHeaderRead);
  const records5::Header config = file.header();
  require(config.revision() == layout5::header::kRevision, checks::kRevision);
  const std::uint32_t offset = config.offset();
  require(offset != 0, checks::kOffsetSet);

  file.junk = obtainBytes(static_cast<std::uint16_t>(offset));
  require(static_cast<bool>(file.junk), checks::kJunkGranted);
  // Never asks for more than the block holds: an offset above 65535 gets a
  // block of its low 16 bits and then fails the count.
  require(readBlock(in, file.junk) == offset, checks::kJunkRead);

  findAkas(file);
  require(file.hasAkas, checks::kAkasFound);

  const std::uint16_t nodeCnt = config.nodeCnt();
  file.nodes = obtainTable<std::uint8_t>(nodeCnt, layout5::node::kSize);
  require(static_cast<bool>(file.nodes), checks::kNodesGranted);
  require(readRecords(in, file.nodes, layout5::node::kSize) == nodeCnt, checks::kNodesRead);

  const std::uint16_t areaCnt = config.areaCnt();
  file.areas = obtainTable<std::uint8_t>(areaCnt, layout5::area::kSize);
  require(static_cast<bool>(file.areas), checks::kAreasGranted);
  require(readRecords(in, file.areas, layout5::area::kSize) == areaCnt, checks::kAreasRead);

  // The rest of the file. A length that cannot be held in 32 bits, or one
  // below the read position (not a plain file), counts as the largest, so it
  // fails the checks instead of wrapping to a small count.
  const std::uint64_t length = in.length();
  const std::uint64_t position = in.position();
  const std::uint64_t rest =
      length >= position ? length - position : std::numeric_limits<std::uint32_t>::max();
  file.trailingBytes = rest;
  file.left = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(rest, std::numeric_limits<std::uint32_t>::max()));
  if (file.left != 0) {
    file.tail = obtainBytes(static_cast<std::uint16_t>(file.left));
    require(static_cast<bool>(file.tail), checks::kTailGranted);
    require(readBlock(in, file.tail) == file.left, checks::kTailRead);
  }
}

void modelRevision5(ConfigImage& image, const LoadProgress& progress) {
  const Revision5File& file = *image.revision5File;
  const records5::Header config = file.header();
  image.revision = config.revision();
  image.writer = "FastEcho 1.41";
  image.converter = "tolvane";
  image.originsAt = "eight origin lines of 56 bytes from the start of the origin";
  image.packersAt = "in NoArcPath's field from offset 1308";
  image.mailerAt = "flags name";
  image.noArcInPackers = config.noArcPath().size() >=
                         layout5::header::packers.offset - layout5::header::noArcPath.offset;
  image.netmailPath = config.netmailPath();
  image.netFilePath = config.netFilePath();
  image.outboundPath = config.outboundPath();
  image.noArcPath = config.noArcPath();
  image.originText = config.originText();
  image.mailers = mailersOf(config.flags());
  image.headerAkaCount = config.akaCount();
  image.linkBits = layout5::node::areas.size * 8;
  image.originLines.clear();
  for (std::size_t k = 0; k < layout5::header::kOriginLines; ++k) {
    image.originLines.push_back(config.originLine(k));
  }
  image.packers.clear();
  for (std::size_t k = 0; k < layout5::header::kPackers; ++k) {
    image.packers.push_back(
        {config.packerName(k), config.packerCommand(k), config.packerListPrefix(k)});
  }
  image.akas.clear();
  image.cutAkaTable.reset();
  if (passed(progress, checks::kJunkRead) && file.hasAkas) {
    for (std::size_t i = 0; i < file.akaCount(); ++i) {
      image.akas.push_back({file.aka(i).address(), file.aka(i).domain()});
    }
    // A table whose length reaches past the extension data comes from a cut
    // or damaged file, however many of its records are there.
    if (file.akasBytes < file.akasLength) {
      image.cutAkaTable = ConfigImage::CutTable{file.akasBytes, file.akasLength};
    }
  }
  const std::size_t nodes = nodesRead(file, progress);
  image.nodes.clear();
  image.nodes.reserve(nodes);
  // The tables held apart: the model's records are no part of them.
  const std::span<const std::uint8_t> nodeTable = file.nodes.span();
  for (std::size_t r = 0; r < nodes; ++r) {
    fillNode(
        records5::Node(nodeTable.subspan(r * layout5::node::kSize).first<layout5::node::kSize>()),
        image.nodes.emplace_back());
  }
  const std::size_t areas = areasRead(file, progress);
  image.areas.clear();
  image.areas.reserve(areas);
  const std::span<const std::uint8_t> areaTable = file.areas.span();
  for (std::size_t i = 0; i < areas; ++i) {
    fillArea(
        records5::Area(areaTable.subspan(i * layout5::area::kSize).first<layout5::area::kSize>()),
        image.areas.emplace_back());
  }
}

}  // namespace tolvane
