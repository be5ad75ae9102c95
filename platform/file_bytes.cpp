// The files the programs read beside their input, on every host: plain
// files only, within a limit, and never a name another user may have put
// in a shared folder. Built on the host's InputFile and plantedAt.

#include <algorithm>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

// How often a name that changed between its judgement and its opening is
// looked at afresh before the read gives up.
constexpr int kAttempts = 100;

// Reads the open `file` within the limit.
FileBytes readWithin(InputFile& file, std::size_t mostBytes, Longer longer) {
  const std::uint64_t length = file.length();
  if (longer == Longer::TooLarge && length > mostBytes) {
    return {FileBytes::State::TooLarge, {}, {}};
  }
  // One byte more than its length, so that the read that finds its end
  // needs no larger buffer; a file that grows while it is read is read on
  // into a larger one, up to the limit.
  FileBytes found{FileBytes::State::Read, {}, {}};
  found.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length + 1, mostBytes)));
  std::size_t size = 0;
  for (;;) {
    if (size == found.bytes.size()) {
      if (size == mostBytes) {
        break;
      }
      found.bytes.resize(std::min(mostBytes, std::max<std::size_t>(2 * size, 4096)));
    }
    const std::size_t got = file.read(
        {reinterpret_cast<std::uint8_t*>(found.bytes.data()) + size, found.bytes.size() - size});
    size += got;
    if (got == 0 || file.readFailed()) {
      break;
    }
  }
  found.bytes.resize(size);
  // A file that reached the limit and has a byte more grew past it.
  std::uint8_t more = 0;
  if (!file.readFailed() && size == mostBytes && longer == Longer::TooLarge &&
      file.read({&more, 1}) == 1) {
    return {FileBytes::State::TooLarge, {}, {}};
  }
  if (file.readFailed()) {
    return {FileBytes::State::Unreadable, {}, file.failure()};
  }
  return found;
}

}  // namespace

std::string Planted::why() const {
  switch (kind) {
    case Kind::OtherUser:
      return "it belongs to " + owner + " in a shared folder";
    case Kind::HardLinks:
      return "it has other hard links in a shared folder";
    case Kind::Changed:
      return "it changed while it was opened";
    case Kind::None:
      break;
  }
  return {};
}

FileBytes readPlainFile(const char* name, std::size_t mostBytes, Longer longer) {
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Judged before it is opened, so that a planted FIFO or device is never
    // opened, and again once it is open, so that the file read is the one
    // judged.
    if (const Planted planted = plantedAt(name)) {
      return {FileBytes::State::Planted, {}, planted.why()};
    }
    InputFile file(name, InputFile::Kind::PlainFile);
    if (!file.isOpen()) {
      return {file.missing() ? FileBytes::State::Missing : FileBytes::State::Unreadable,
              {},
              file.failure()};
    }
    const Planted opened = plantedAt(name, &file);
    if (opened.kind == Planted::Kind::Changed) {
      continue;
    }
    if (opened) {
      return {FileBytes::State::Planted, {}, opened.why()};
    }
    return readWithin(file, mostBytes, longer);
  }
  return {FileBytes::State::Unreadable, {}, Planted{Planted::Kind::Changed, {}}.why()};
}

}  // namespace tolvane::platform
