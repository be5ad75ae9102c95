#pragma once

// Files held in memory, looked up as the program looks them up beside the
// checked file: the tests' and the fuzzer's tree of files.

#include <string>
#include <utility>
#include <vector>

#include "check/squish_reading.h"

namespace tolvane::check {

class MemoryFiles : public FileLookup {
 public:
  // Each file: its name below the checked file's folder ("/" between
  // folders), and its bytes.
  using Files = std::vector<std::pair<std::string, std::string>>;
  explicit MemoryFiles(Files files) : files_(std::move(files)) {}

  FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                 std::size_t mostBytes) const override;

 private:
  Files files_;
};

}  // namespace tolvane::check
