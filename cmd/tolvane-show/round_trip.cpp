/*
 * Checks that a configuration image keeps its meaning when it is shown as text, read back and laid
 * out again. roundTripDifference shows the bytes, builds a second image from that text, and
 * compares the two by what the converter makes of each in both address modes, then by how each is
 * shown. The first difference found ends the check and is returned in words. A stop counts as a
 * result like any other, so two images that stop alike still match.
 */
#include "cmd/tolvane-show/round_trip.h"

#include "base/stop.h"
#include "cmd/tolvane-show/show.h"
#include "description/description.h"
#include "description/image_builder.h"
#include "fastecho/bytes.h"
#include "fastecho/layout6.h"
#include "fastecho/loader.h"
#include "fastecho/revision6.h"
#include "fastecho/source.h"
#include "squish/address_text.h"
#include "squish/config_text.h"
#include "squish/ordering.h"
#include "squish/refusals.h"

namespace support {
namespace {

// The whole conversion in memory: SQUISH.CFG's text, or what the stop writes.
struct Conversion {
  std::string text;
  int status = 0;
  // Compares text and status, so the same words with another status count as a difference.
  bool operator==(const Conversion&) const = default;
};

// The name the in-process runs give the input.
constexpr std::string_view kName = "FASTECHO.CFG";

// tolvane for revision 5, tolvane6 for a file whose revision word is 6.
Conversion convert(std::span<const std::uint8_t> bytes, tolvane::AddressMode mode) {
  namespace header = tolvane::layout6::header;
  // The size is tested first, so the word is never read from a file too short to hold it; such a
  // file takes the revision 5 path.
  const bool revision6 = bytes.size() >= header::revision.size &&
                         tolvane::read16le(bytes, header::revision.offset) == header::kRevision;
  const std::string_view argv0 = revision6 ? "tolvane6" : "tolvane";
  tolvane::ConfigImage image;
  try {
    tolvane::MemorySource source(bytes);
    if (revision6) {
      tolvane::readRevision6(source, {argv0, kName}, image);
    } else {
      tolvane::loadImage(source, image);
    }
    tolvane::refuseUnconvertible(image, argv0);
    const tolvane::AreaList alist = tolvane::orderAreas(image);
    tolvane::AddressText addrText;
    return {tolvane::squishText(image, alist, addrText, mode), 0};
  } catch (const tolvane::Stop& stop) {
    return {stop.errorText(), stop.status()};
  }
}

tolvane::Shown show(std::span<const std::uint8_t> bytes) {
  tolvane::MemorySource source(bytes);
  return tolvane::showConfiguration(source, kName);
}

// The first line where two texts differ, both ways.
std::string firstDifference(const std::string& a, const std::string& b) {
  // One start serves both texts, since every line before it was equal and so equally long. "a\nb"
  // and "a\nc" match on the first line, start becomes 2, and "b" against "c" is returned. When
  // either text runs out the current lines are quoted even if they are equal, as happens when only
  // the statuses differ.
  std::size_t start = 0;
  while (true) {
    const std::size_t endA = std::min(a.find('\n', start), a.size());
    const std::size_t endB = std::min(b.find('\n', start), b.size());
    if (a.compare(start, endA - start, b, start, endB - start) != 0 || endA >= a.size() ||
        endB >= b.size()) {
      return "\n  first:  " + a.substr(start, endA - start) +
             "\n  again:  " + b.substr(start, endB - start);
    }
    start = endA + 1;
  }
}

}  // namespace

std::string roundTripDifference(std::span<const std::uint8_t> bytes) {
  const tolvane::Shown first = show(bytes);
  fixture::Bytes again;
  try {
    again = fixture::layOut(tolvane::description::readAnyDescription(first.text));
  } catch (const tolvane::description::DescriptionError& error) {
    return std::string("the description does not read back: ") + error.what();
  }
  for (const auto mode : {tolvane::AddressMode::FourD, tolvane::AddressMode::FiveD}) {
    const Conversion was = convert(bytes, mode);
    const Conversion is = convert(again, mode);
    if (was != is) {
      return std::string("the image laid out again converts differently in ") +
             (mode == tolvane::AddressMode::FourD ? "-4d" : "-5d") +
             firstDifference(was.text, is.text);
    }
  }
  const tolvane::Shown second = show(again);
  if (second.text != first.text) {
    return "the image laid out again shows differently" + firstDifference(first.text, second.text);
  }
  // The texts can agree while the stops do not, so the check number and the words are compared
  // too.
  if (second.check != first.check || second.words != first.words) {
    return "the image laid out again stops differently: " + first.words + " / " + second.words;
  }
  return {};
}

}  // namespace support
