#include "check/memory_files.h"

namespace tolvane::check {

FoundFile MemoryFiles::find(const std::vector<std::string_view>& parts, bool anyCase,
                            std::size_t mostBytes) const {
  FoundFile found;
  // Part by part, as a directory is searched: an exact name first, then on
  // DOS one that differs only in case.
  const std::pair<std::string, std::string>* best = nullptr;
  bool bestExact = false;
  for (const auto& file : files_) {
    const NameParts own = namePartsOf(file.first);
    if (own.parts.size() != parts.size()) {
      continue;
    }
    bool exact = true;
    bool same = true;
    for (std::size_t i = 0; i < parts.size() && same; ++i) {
      exact = exact && own.parts[i] == parts[i];
      same = own.parts[i] == parts[i] || (anyCase && sameLetters(own.parts[i], parts[i]));
    }
    if (same && (best == nullptr || (exact && !bestExact))) {
      best = &file;
      bestExact = exact;
    }
  }
  if (best == nullptr) {
    return found;
  }
  found.name = best->first;
  found.key = best->first;
  if (best->second.size() > mostBytes) {
    found.kind = FoundFile::Kind::TooLarge;
    return found;
  }
  found.kind = FoundFile::Kind::Found;
  found.bytes = best->second;
  return found;
}

}  // namespace tolvane::check
