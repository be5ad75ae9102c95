/*
 * Checks a name before copying, so a refusal leaves the old text.
 */
#include "base/path_buffer.h"

#include <algorithm>

namespace tolvane {

bool PathBuffer::assign(std::string_view name) {
  // An inner NUL would end c_str() early.
  if (name.size() >= kCapacity || name.find('\0') != std::string_view::npos) {
    return false;
  }
  std::copy(name.begin(), name.end(), text_.begin());
  text_[name.size()] = '\0';
  return true;
}

}  // namespace tolvane
