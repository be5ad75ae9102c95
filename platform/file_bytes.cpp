// The files the programs read beside their input, on every host: plain
// files only, within a limit, and never a name another user may have put
// in a shared folder. Built on the host's InputFile and plantedAt.

#include <algorithm>

#include "platform/platform.h"

namespace tolvane::platform {

std::string Planted::why() const {
  switch (kind) {
    case Kind::OtherUser:
      return "it belongs to " + owner + " in a shared folder";
    case Kind::HardLinks:
      return "it has other hard links in a shared folder";
    case Kind::None:
      break;
  }
  return {};
}

FileBytes readPlainFile(const char* name, std::size_t mostBytes, Longer longer) {
  FileBytes found;
  if (const Planted planted = plantedAt(name)) {
    found.state = FileBytes::State::Planted;
    found.why = planted.why();
    return found;
  }
  InputFile file(name, InputFile::Kind::PlainFile);
  if (!file.isOpen()) {
    found.state = file.missing() ? FileBytes::State::Missing : FileBytes::State::Unreadable;
    found.why = file.failure();
    return found;
  }
  // One byte past the limit tells a file that is longer; a file that grows
  // while it is read is read on in pieces, up to that byte.
  const std::size_t wanted = mostBytes + 1;
  found.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.length() + 1, wanted)));
  std::size_t size = 0;
  for (;;) {
    if (size == found.bytes.size()) {
      if (size == wanted) {
        break;
      }
      found.bytes.resize(std::min(wanted, std::max<std::size_t>(2 * size, 4096)));
    }
    const std::size_t got = file.read(
        {reinterpret_cast<std::uint8_t*>(found.bytes.data()) + size, found.bytes.size() - size});
    size += got;
    if (got == 0 || file.readFailed()) {
      break;
    }
  }
  found.bytes.resize(size);
  if (file.readFailed()) {
    return {FileBytes::State::Unreadable, {}, file.failure()};
  }
  found.state = FileBytes::State::Read;
  if (size > mostBytes) {
    if (longer == Longer::TooLarge) {
      return {FileBytes::State::TooLarge, {}, {}};
    }
    found.bytes.resize(mostBytes);
  }
  return found;
}

}  // namespace tolvane::platform
