#include "fastecho/loader.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/stop.h"
#include "fastecho/checks.h"
#include "fastecho/extension_chain.h"

namespace tolvane {
namespace {

// Finds the AKA table: of several type-7 blocks the last one visited wins.
void findAkas(ConfigImage& image) {
  const std::span<const std::uint8_t> junk = image.junk.span();
  walkExtensionBlocks(junk, [&image, &junk](const ExtensionHead& head) {
    if (head.type == layout::extension::kAkaTable) {
      image.hasAkas = true;
      image.akas = head.body();
      image.akasLength = head.length;
      image.akasBytes = std::min<std::size_t>(head.length, junk.size() - head.body());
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

}  // namespace

void loadImage(Source& in, ConfigImage& image) {
  require(in.read(image.config) == image.config.size(), checks::kHeaderRead);
  Header config = image.header();
  require(config.revision() == layout::header::kRevision, checks::kRevision);
  const std::uint32_t offset = config.offset();
  require(offset != 0, checks::kOffsetSet);

  image.junk = obtainBytes(static_cast<std::uint16_t>(offset));
  require(static_cast<bool>(image.junk), checks::kJunkGranted);
  // Never asks for more than the block holds: an offset above 65535 gets a
  // block of its low 16 bits and then fails the count.
  require(readBlock(in, image.junk) == offset, checks::kJunkRead);

  findAkas(image);
  require(image.hasAkas, checks::kAkasFound);

  const std::uint16_t nodeCnt = config.nodeCnt();
  image.nodes = obtainTable<std::uint8_t>(nodeCnt, layout::node::kSize);
  require(static_cast<bool>(image.nodes), checks::kNodesGranted);
  require(readRecords(in, image.nodes, layout::node::kSize) == nodeCnt, checks::kNodesRead);

  const std::uint16_t areaCnt = config.areaCnt();
  image.areas = obtainTable<std::uint8_t>(areaCnt, layout::area::kSize);
  require(static_cast<bool>(image.areas), checks::kAreasGranted);
  require(readRecords(in, image.areas, layout::area::kSize) == areaCnt, checks::kAreasRead);

  // The rest of the file. A length that cannot be held in 32 bits, or one
  // below the read position (not a plain file), counts as the largest, so it
  // fails the checks instead of wrapping to a small count.
  const std::uint64_t length = in.length();
  const std::uint64_t position = in.position();
  const std::uint64_t rest =
      length >= position ? length - position : std::numeric_limits<std::uint32_t>::max();
  image.trailingBytes = rest;
  image.left = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(rest, std::numeric_limits<std::uint32_t>::max()));
  if (image.left != 0) {
    image.tail = obtainBytes(static_cast<std::uint16_t>(image.left));
    require(static_cast<bool>(image.tail), checks::kTailGranted);
    require(readBlock(in, image.tail) == image.left, checks::kTailRead);
  }
}

void loadConfiguration(std::string_view argv0, const char* fe, PathBuffer& pathBuffer,
                       ConfigImage& image) {
  std::string name = fe != nullptr ? fe : "(null)";
  name += "/FASTECHO.CFG";

  // A name too long for the buffer is never shortened and opened: it fails
  // like a name that cannot be opened, and the message shows all of it.
  FileSource in(pathBuffer.assign(name) ? pathBuffer.c_str() : nullptr);
  if (!in.isOpen()) {
    std::string message(argv0);
    message += ": Cannot open ";
    message += name;
    message += ", exiting.\nCorrect your FE environment variable setting.\n";
    throw Stop::openFailure(std::move(message));
  }
  loadImage(in, image);
  in.close();
}

}  // namespace tolvane
