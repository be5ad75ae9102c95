/*
 * Finds the files a configuration names, in a tree held in memory or on disk, and tells what
 * stands at a path. namePartsOf splits a name first and gives no parts for one that is empty,
 * names a drive or starts at the root; the find methods then match those parts, an exact name
 * winning over one that differs in case. A file they reach carries a key by which the caller knows
 * it again. A part that matches nothing leaves the result Missing, with no name.
 */
#include "squishcfg/files.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/platform.h"
#include "squishcfg/squish_text.h"

namespace tolvane::squishcfg {
namespace {

namespace fs = std::filesystem;

// An entry of `dir` named `name`, exactly as Unix finds it, or with
// `anyCase` also one whose name differs only in the case of its letters, as
// DOS finds it. The names are compared here, so the host's own rules do not
// count.
std::optional<fs::path> entryOf(const fs::path& dir, std::string_view name, bool anyCase) {
  // These two are taken without searching the listing, so they work even where it leaves them out.
  if (name == "." || name == "..") {
    return dir / std::string(name);
  }
  std::optional<fs::path> found;
  const std::optional<std::vector<std::string>> names = platform::folderNames(dir.string().c_str());
  if (!names) {
    return found;  // a folder that cannot be listed, or no folder, holds nothing to open
  }
  for (const std::string& entry : *names) {
    if (entry == name) {
      return dir / entry;
    }
    // The first match in another case is only kept in reserve, since an exact one may still come:
    // for AREAS.CFG, a listing of Areas.cfg and then AREAS.CFG gives the second.
    if (anyCase && !found && sameLetters(entry, name)) {
      found = dir / entry;
    }
  }
  return found;
}

FoundFile::Kind kindOf(platform::FileBytes::State state) {
  switch (state) {
    case platform::FileBytes::State::Read:
      return FoundFile::Kind::Found;
    case platform::FileBytes::State::Missing:
      return FoundFile::Kind::Missing;
    case platform::FileBytes::State::Planted:
      return FoundFile::Kind::Planted;
    case platform::FileBytes::State::Unreadable:
      return FoundFile::Kind::Unreadable;
    case platform::FileBytes::State::TooLarge:
      return FoundFile::Kind::TooLarge;
  }
  return FoundFile::Kind::Unreadable;
}

// A path as the tree in memory names it: without "./" before it and "/"
// after it.
std::string_view treePath(std::string_view path) {
  while (path.starts_with("./")) {
    path.remove_prefix(2);
  }
  // The size test keeps the root: "//" becomes "/" and not an empty path.
  while (path.size() > 1 && path.ends_with('/')) {
    path.remove_suffix(1);
  }
  return path;
}

}  // namespace

NameParts namePartsOf(std::string_view name) {
  NameParts out;
  if (name.empty() || hasDrive(name) || name[0] == '\\' || name[0] == '/') {
    return out;
  }
  // The name does not begin with a separator here, so at least one part follows.
  out.lookedUp = true;
  std::size_t at = 0;
  while (at <= name.size()) {
    // After the last separator the search gives npos, which min brings down to the end of the
    // name. Empty stretches are skipped: net//sub\a.cfg gives net, sub and a.cfg. The parts are
    // views of the name, which must outlive them.
    const std::size_t end = std::min(name.find_first_of("/\\", at), name.size());
    if (end > at) {
      out.parts.push_back(name.substr(at, end - at));
    }
    at = end + 1;
  }
  return out;
}

FoundFile MemoryFiles::find(const std::vector<std::string_view>& parts, bool anyCase,
                            std::size_t mostBytes) const {
  FoundFile found;
  // Part by part, as a directory is searched: an exact name first, then on
  // DOS one that differs only in case.
  auto matches = [&](std::string_view name, bool& exact) {
    const NameParts own = namePartsOf(name);
    if (own.parts.size() != parts.size()) {
      return false;
    }
    // Stays true only if every part is spelled alike; it means nothing when the function returns
    // false.
    exact = true;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      exact = exact && own.parts[i] == parts[i];
      if (own.parts[i] != parts[i] && !(anyCase && sameLetters(own.parts[i], parts[i]))) {
        return false;
      }
    }
    return true;
  };
  const std::string* bestName = nullptr;
  const std::string* bestBytes = nullptr;
  const Refused* bestRefused = nullptr;
  bool bestExact = false;
  auto consider = [&](const std::string& name, const std::string* bytes, const Refused* refused) {
    bool exact = false;
    // A match in another case gives way to an exact one, and an exact one stays. Files are offered
    // before refused names, so a file wins over a refused name spelled the same.
    if (matches(name, exact) && (bestName == nullptr || (exact && !bestExact))) {
      bestName = &name;
      bestBytes = bytes;
      bestRefused = refused;
      bestExact = exact;
    }
  };
  for (const auto& file : files_) {
    consider(file.first, &file.second, nullptr);
  }
  for (const Refused& refused : refused_) {
    consider(refused.name, nullptr, &refused);
  }
  if (bestName == nullptr) {
    return found;
  }
  found.name = *bestName;
  // The stored spelling is the key, so two spellings that reach the same entry on DOS count as one
  // file.
  found.key = *bestName;
  // This test must come first, because bestBytes is null for a refused name.
  if (bestRefused != nullptr) {
    found.kind = bestRefused->kind;
    found.why = bestRefused->why;
  } else if (bestBytes->size() > mostBytes) {
    found.kind = FoundFile::Kind::TooLarge;
  } else {
    found.kind = FoundFile::Kind::Found;
    found.bytes = *bestBytes;
  }
  return found;
}

Entry MemoryFiles::entryAt(std::string_view path) const {
  const std::string_view wanted = treePath(path);
  if (wanted.empty() || wanted == "." || wanted == "/") {
    return Entry::Folder;
  }
  // Placed entries go before the files, so a file of the tree can also be placed as a Program and
  // is then reported as one.
  for (const auto& [name, entry] : entries_) {
    if (treePath(name) == wanted) {
      return entry;
    }
  }
  for (const auto& file : files_) {
    if (file.first == wanted) {
      return Entry::File;
    }
  }
  // A folder above something of the tree.
  auto holds = [wanted](std::string_view name) {
    name = treePath(name);
    // The slash must follow directly: net is a folder above net/a.cfg but not above network/a.cfg.
    return name.size() > wanted.size() && name.starts_with(wanted) && name[wanted.size()] == '/';
  };
  const bool folder =
      std::any_of(entries_.begin(), entries_.end(),
                  [&](const auto& e) { return holds(e.first); }) ||
      std::any_of(files_.begin(), files_.end(), [&](const auto& f) { return holds(f.first); });
  return folder ? Entry::Folder : Entry::None;
}

FoundFile DiskFiles::find(const std::vector<std::string_view>& parts, bool anyCase,
                          std::size_t mostBytes) const {
  FoundFile found;
  fs::path at = folder_.empty() ? fs::path(".") : fs::path(folder_);
  std::string shown = shownFolder_;
  std::error_code error;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<fs::path> entry = entryOf(at, parts[i], anyCase);
    if (!entry) {
      return found;
    }
    at = *entry;
    if (!shown.empty()) {
      shown += '/';
    }
    // Uses the name found on disk, so messages show its own spelling and not the one asked for.
    shown += entry->filename().string();
    // The last part skips the folder checks below; readPlainFile judges it and can itself answer
    // Planted.
    if (i + 1 == parts.size()) {
      break;
    }
    // A folder on the way that another user may have put there leads
    // wherever they please.
    const platform::Planted planted = parts[i] == "." || parts[i] == ".."
                                          ? platform::Planted{}
                                          : platform::plantedAt(at.string().c_str());
    if (planted) {
      found.kind = FoundFile::Kind::Planted;
      found.name = shown;
      found.why = planted.why();
      return found;
    }
    if (!fs::is_directory(at, error)) {
      return found;
    }
  }
  // Name and key are set before the file is read, so one that is then refused still has both.
  // Configuration::load relies on this when it asks for a key with a limit of 0 bytes.
  found.name = shown;
  // Resolves links and dot parts, so ./a.cfg and a.cfg share one key; if that fails, the path as
  // built has to serve.
  found.key = fs::weakly_canonical(at, error).string();
  if (error) {
    found.key = at.string();
  }
  platform::FileBytes bytes = platform::readPlainFile(at.string().c_str(), mostBytes);
  found.kind = kindOf(bytes.state);
  found.why = std::move(bytes.why);
  if (found.kind == FoundFile::Kind::Found) {
    found.bytes = std::move(bytes.bytes);
  }
  return found;
}

Entry DiskFiles::entryAt(std::string_view path) const {
  const std::string at = path.starts_with('/') ? std::string(path)
                                               : (folder_.empty() ? std::string(".") : folder_) +
                                                     "/" + std::string(path);
  std::error_code error;
  const fs::file_status status = fs::status(fs::path(at), error);
  // Tested before the error, because a missing path may set the error too and would then come out
  // as Unknown instead of None.
  if (status.type() == fs::file_type::not_found) {
    return Entry::None;
  }
  if (error) {
    return Entry::Unknown;
  }
  switch (status.type()) {
    case fs::file_type::directory:
      return Entry::Folder;
    case fs::file_type::regular: {
      // Windows keeps no execute bits, so it cannot tell.
      const std::optional<std::uint32_t> bits = platform::permissionBits(at.c_str());
      // One execute bit is enough, whether the owner's, the group's or the others': 0744 & 0111
      // leaves 0100, a Program, while 0644 leaves 0, a File.
      return !bits ? Entry::Unknown : (*bits & 0111) != 0 ? Entry::Program : Entry::File;
    }
    default:
      return Entry::Other;
  }
}

}  // namespace tolvane::squishcfg
