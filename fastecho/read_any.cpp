/*
 * Reads one header's length of bytes to learn the revision, then gives the chosen reader a source
 * that plays those bytes again before going on with the rest. A failed check or a layout failure
 * is turned into part of the returned outcome, while a Stop of any other kind goes on to the
 * caller.
 */
#include "fastecho/read_any.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/stop.h"
#include "fastecho/layout5.h"
#include "fastecho/revision5.h"
#include "fastecho/revision6.h"

namespace tolvane {
namespace {

// The header already read, then the rest of the source: the reader chosen
// reads the file from its start.
class Replayed final : public Source {
 public:
  Replayed(std::span<const std::uint8_t> start, Source& rest) : start_(start), rest_(rest) {}

  std::size_t read(std::span<std::uint8_t> into) override {
    std::size_t got = 0;
    if (position_ < start_.size()) {
      got = std::min(into.size(), start_.size() - static_cast<std::size_t>(position_));
      std::memcpy(into.data(), start_.data() + position_, got);
    }
    // Both parts are joined in one call because loadRevision5 counts a short header read as a
    // failed check. With 100 bytes kept and 150 asked for, 100 come from the start and 50 from the
    // source.
    if (got < into.size()) {
      got += rest_.read(into.subspan(got));
    }
    position_ += got;
    return got;
  }
  std::uint64_t length() override { return rest_.length(); }

 private:
  std::span<const std::uint8_t> start_;
  Source& rest_;
};

}  // namespace

ReadOutcome readAnyRevision(Source& in, std::string_view program, std::string_view name,
                            ConfigImage& image) {
  std::array<std::uint8_t, layout5::header::kSize> header{};
  const std::size_t got = in.read(header);
  Replayed replayed(std::span<const std::uint8_t>(header).first(got), in);
  ReadOutcome outcome;
  if (got >= 2 && read16le(header, 0) == 6) {
    try {
      readRevision6(replayed, {program, name}, image);
    } catch (const Stop& stop) {
      if (stop.kind() != Stop::Kind::Layout) {
        throw;
      }
      outcome.layoutStop = stop.reason();
    }
    return outcome;
  }
  // Handed to the image before loading, so after a failed check modelRevision5 still finds what
  // was read.
  image.revision5File = std::make_unique<Revision5File>();
  try {
    loadRevision5(replayed, *image.revision5File);
  } catch (const Stop& stop) {
    if (stop.kind() != Stop::Kind::Assertion) {
      throw;
    }
    outcome.check = stop.assertionLine();
    outcome.progress.stoppedAt = outcome.check;
  }
  outcome.progress.bytesRead = replayed.position();
  modelRevision5(image, outcome.progress);
  return outcome;
}

}  // namespace tolvane
