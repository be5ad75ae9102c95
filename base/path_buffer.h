#pragma once

#include <array>
#include <string_view>

namespace tolvane {

// The one area in which a file name is built: first the input name, later
// the output name. It holds 80 characters and the terminating NUL.
class PathBuffer {
 public:
  static constexpr std::size_t kCapacity = 81;

  // Puts `name` in the buffer; a name that does not fit is refused whole
  // (false), so no shortened name is ever opened.
  bool assign(std::string_view name);
  const char* c_str() const { return text_.data(); }

 private:
  std::array<char, kCapacity> text_{};
};

}  // namespace tolvane
