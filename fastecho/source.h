#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/platform.h"

namespace tolvane {

// Where the loader reads FASTECHO.CFG from: a file opened for binary reading,
// or bytes already in memory (tests, fuzzer). Reads only move forward, and
// the length is learned without moving the read position.
class Source {
 public:
  virtual ~Source() = default;
  // Reads up to `into.size()` bytes; returns how many arrived.
  virtual std::size_t read(std::span<std::uint8_t> into) = 0;
  virtual std::uint64_t length() = 0;
  std::uint64_t position() const { return position_; }

 protected:
  std::uint64_t position_ = 0;
};

class FileSource final : public Source {
 public:
  // Opens `name` for binary reading (none when null); check isOpen().
  explicit FileSource(const char* name);

  bool isOpen() const { return file_.isOpen(); }
  std::size_t read(std::span<std::uint8_t> into) override;
  std::uint64_t length() override { return file_.length(); }
  void close() { file_.close(); }

 private:
  platform::InputFile file_;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t read(std::span<std::uint8_t> into) override;
  std::uint64_t length() override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace tolvane
