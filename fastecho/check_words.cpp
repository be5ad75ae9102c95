#include "fastecho/check_words.h"

#include <algorithm>

#include "base/memory16.h"
#include "fastecho/checks.h"

namespace tolvane {
namespace {

std::string number(std::uint64_t value) {
  return std::to_string(value);
}

const std::string kDosBlocks = "the 64 KiB blocks of the DOS memory model";

// Checks 63 and 65: a table that cannot be held.
std::string tableWords(const char* table, const char* records, std::uint16_t count,
                       std::size_t recordSize) {
  if (count == 0) {
    return std::string("the ") + table + " is empty (0 " + records + ")";
  }
  const std::uint64_t most = kBlockLimit / recordSize;
  if (count > most) {
    return number(count) + " " + records + " do not fit " + kDosBlocks + " (at most " +
           number(most) + ")";
  }
  return std::string("there is no memory for the ") + table;
}

// Checks 64 and 66: a table the file ends inside.
std::string shortTableWords(const char* table, std::size_t read, std::uint16_t count) {
  return "the file ends inside the " + std::string(table) + ", after " + number(read) + " of its " +
         number(count) + " records";
}

// Checks 53 and 69 (no block granted) and 54 and 70 (bytes short): a piece
// of `size` bytes, of which `read` arrived.
std::string pieceWords(const char* piece, std::uint64_t size, std::uint64_t read, bool granted) {
  if (size > kBlockLimit || (size & 0xFFFF) == 0) {
    return number(size) + " bytes of " + piece + " do not fit " + kDosBlocks + " (at most 65535)";
  }
  if (!granted) {
    return std::string("there is no memory for the ") + piece;
  }
  return "the file ends inside the " + std::string(piece) + ", after " + number(read) + " of its " +
         number(size) + " bytes";
}

// Check 51: which revision the file gives, which FastEcho writes which, and
// whether the file is text rather than a configuration at all.
std::string revisionWords(const Revision5File& image) {
  std::string text = "its format revision is " + number(image.header().revision()) + ", not " +
                     number(layout5::header::kRevision) +
                     " (FastEcho 1.41 writes revision 5; 1.42 and later write 6, which tolvane "
                     "does not read)";
  // Revisions 5 and 6 begin the file with a control byte; a text file
  // begins with printable ones. The revision, Flags and the two counts are
  // looked at: the bytes before the first path.
  constexpr std::size_t kLook = layout5::header::areaCnt.offset + layout5::header::areaCnt.size;
  const bool printable = std::all_of(
      image.config.begin(), image.config.begin() + kLook,
      [](auto c) { return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r' || c == '\n'; });
  return printable ? text + "; its first bytes are text: it looks like a text file" : text;
}

}  // namespace

std::string checkWords(int line, const Revision5File& image, const LoadProgress& progress) {
  const records5::Header config = image.header();
  switch (line) {
    case checks::kHeaderRead.line:
      return "the file holds " + number(progress.bytesRead) + " bytes, less than its " +
             number(layout5::header::kSize) + "-byte header";
    case checks::kRevision.line:
      return revisionWords(image);
    case checks::kOffsetSet.line:
      return "its header gives the extension data no length (offset 0)";
    case checks::kJunkGranted.line:
    case checks::kJunkRead.line:
      return pieceWords("extension data", config.offset(), junkRead(image, progress),
                        line == checks::kJunkRead.line);
    case checks::kAkasFound.line:
      return "its extension data holds no AKA table (no block of type 7)";
    case checks::kNodesGranted.line:
      return tableWords("node table", "nodes", config.nodeCnt(), layout5::node::kSize);
    case checks::kNodesRead.line:
      return shortTableWords("node table", nodesRead(image, progress), config.nodeCnt());
    case checks::kAreasGranted.line:
      return tableWords("area table", "areas", config.areaCnt(), layout5::area::kSize);
    case checks::kAreasRead.line:
      return shortTableWords("area table", areasRead(image, progress), config.areaCnt());
    case checks::kTailGranted.line:
    case checks::kTailRead.line:
      return pieceWords("trailing data after the area table", image.trailingBytes,
                        tailRead(image, progress), line == checks::kTailRead.line);
    case checks::kListGranted.line:
      return "there is no memory for the list of areas to sort";
    default:
      return "check " + number(static_cast<std::uint64_t>(line)) + " failed";
  }
}

}  // namespace tolvane
