/*
 * Works out how much of each piece of a revision-5 file was read, from one running byte count and
 * the sizes of the pieces, each starting where the one before it ends.
 */
#include "fastecho/load_progress.h"

#include <algorithm>

#include "fastecho/checks.h"

namespace tolvane {
namespace {

// Bytes read into a piece that starts at `at` in the file and holds `size`.
std::size_t readInto(const LoadProgress& progress, std::uint64_t at, std::size_t size) {
  // Tested first because the unsigned subtraction would wrap. A piece at 5000 with 5300 bytes read
  // has 300, or its size if smaller.
  return progress.bytesRead <= at
             ? 0
             : static_cast<std::size_t>(std::min<std::uint64_t>(progress.bytesRead - at, size));
}

std::uint64_t nodesAt(const Revision5File& image) {
  return layout5::header::kSize + image.junk.size();
}

std::uint64_t areasAt(const Revision5File& image) {
  return nodesAt(image) + image.nodes.size();
}

}  // namespace

bool passed(const LoadProgress& progress, const Assertion& check) {
  // Strictly greater: a stop at the check itself has not passed it.
  return !progress.stoppedAt || *progress.stoppedAt > check.line;
}

std::size_t junkRead(const Revision5File& image, const LoadProgress& progress) {
  if (!passed(progress, checks::kJunkGranted)) {
    return 0;
  }
  return readInto(progress, layout5::header::kSize, image.junk.size());
}

std::size_t nodesRead(const Revision5File& image, const LoadProgress& progress) {
  // The division drops a part-record: 700 bytes of nodes count as 2 records of 306.
  return readInto(progress, nodesAt(image), image.nodes.size()) / layout5::node::kSize;
}

std::size_t areasRead(const Revision5File& image, const LoadProgress& progress) {
  return readInto(progress, areasAt(image), image.areas.size()) / layout5::area::kSize;
}

std::size_t tailRead(const Revision5File& image, const LoadProgress& progress) {
  return readInto(progress, areasAt(image) + image.areas.size(), image.tail.size());
}

}  // namespace tolvane
