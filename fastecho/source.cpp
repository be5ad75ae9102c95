#include "fastecho/source.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

namespace tolvane {

FileSource::FileSource(const char* name)
    : file_(name != nullptr ? std::fopen(name, "rb") : nullptr) {
  // A directory opens on this host but never could on DOS: it is no file to
  // read, and the sysop is better told to correct FE.
  struct stat info {};
  if (file_ != nullptr && fstat(fileno(file_), &info) == 0 && S_ISDIR(info.st_mode)) {
    close();
  }
}

FileSource::~FileSource() {
  close();
}

void FileSource::close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

std::size_t FileSource::read(std::span<std::uint8_t> into) {
  if (into.empty()) {
    return 0;
  }
  const std::size_t got = std::fread(into.data(), 1, into.size(), file_);
  position_ += got;
  return got;
}

std::uint64_t FileSource::length() {
  struct stat info {};
  if (fstat(fileno(file_), &info) != 0 || info.st_size < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

std::size_t MemorySource::read(std::span<std::uint8_t> into) {
  const std::size_t start =
      static_cast<std::size_t>(std::min<std::uint64_t>(position_, bytes_.size()));
  const std::size_t got = std::min(into.size(), bytes_.size() - start);
  if (got != 0) {
    std::memcpy(into.data(), bytes_.data() + start, got);
  }
  position_ += got;
  return got;
}

}  // namespace tolvane
