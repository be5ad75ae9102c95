#pragma once

// The files Squish opens by name from its current directory: the files a
// configuration includes, its routing file and its Compress file. They are
// looked up through one interface: on disk beside the file read, from plain
// files only (platform::readPlainFile), or in memory for the tests and the
// fuzzers. The same interface tells what stands at a path of the host, for
// the folders and programs the Unix port needs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane::squishcfg {

// What is read of the files of one configuration: each file up to 2 MiB,
// and at most 64 files and 8 MiB in all.
inline constexpr std::size_t kMostFileBytes = 2u << 20;
inline constexpr std::size_t kMostFiles = 64;
inline constexpr std::size_t kMostBytesInAll = 8u << 20;

struct FoundFile {
  enum class Kind : std::uint8_t { Found, Missing, Unreadable, Planted, TooLarge };
  Kind kind = Kind::Missing;
  std::string name;   // as messages name it
  std::string key;    // the same for one file however it was named
  std::string bytes;  // Found: the whole file
  std::string why;    // Unreadable: the reason; Planted: Planted::why()
};

// What stands at a path: nothing, a folder, a program (a plain file with an
// execute bit), another plain file, or something else; Unknown when the
// lookup cannot tell.
enum class Entry : std::uint8_t { Unknown, None, Folder, Program, File, Other };

class FileLookup {
 public:
  virtual ~FileLookup() = default;
  // The file at `parts` (folder parts, then its name) below the folder of
  // the file read, each part matched in any case when `anyCase` (DOS), else
  // exactly. A file of more than `mostBytes` is TooLarge.
  virtual FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                         std::size_t mostBytes) const = 0;
  // What stands at `path`, a Unix path taken exactly as written: from the
  // root when it starts with "/", else from the folder of the file read. A
  // lookup that knows no host tells nothing.
  virtual Entry entryAt(std::string_view /*path*/) const { return Entry::Unknown; }
};

// How a name Squish opens is looked up: by its parts, or not at all when it
// names a drive or starts at the root.
struct NameParts {
  bool lookedUp = false;
  std::vector<std::string_view> parts;
};
NameParts namePartsOf(std::string_view name);

// Files held in memory: the tests' and the fuzzers' tree of files.
class MemoryFiles : public FileLookup {
 public:
  // Each file: its name below the folder of the file read ("/" between
  // folders), and its bytes.
  using Files = std::vector<std::pair<std::string, std::string>>;
  // A name that is there but is not to be read: Unreadable or Planted, and
  // why.
  struct Refused {
    std::string name;
    FoundFile::Kind kind;
    std::string why;
  };
  // What stands at a path, from the root ("/...") or below the folder of
  // the file read: folders and programs that hold no file of the tree.
  using Entries = std::vector<std::pair<std::string, Entry>>;
  explicit MemoryFiles(Files files) : files_(std::move(files)) {}
  // Adds names that are not to be read.
  MemoryFiles& refuse(std::vector<Refused> refused) {
    refused_.insert(refused_.end(), refused.begin(), refused.end());
    return *this;
  }
  // Adds what stands at paths; the folders above each, and above each
  // file, are there too, and nothing else is.
  MemoryFiles& place(Entries entries) {
    entries_.insert(entries_.end(), entries.begin(), entries.end());
    return *this;
  }

  FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                 std::size_t mostBytes) const override;
  Entry entryAt(std::string_view path) const override;

 private:
  Files files_;
  std::vector<Refused> refused_;
  Entries entries_;
};

// Files on disk below `folder`, named with `shownFolder` ("" for the
// current directory) and "/" before their parts. Each folder part is
// looked for by name as Squish's host would find it: exactly, or on DOS in
// any case; a part that another user may have planted in a shared folder,
// and anything but a plain file at the end, is not read.
class DiskFiles : public FileLookup {
 public:
  DiskFiles(std::string folder, std::string shownFolder)
      : folder_(std::move(folder)), shownFolder_(std::move(shownFolder)) {}

  FoundFile find(const std::vector<std::string_view>& parts, bool anyCase,
                 std::size_t mostBytes) const override;
  // Follows symbolic links, as a program that opens the path does.
  Entry entryAt(std::string_view path) const override;

 private:
  std::string folder_;
  std::string shownFolder_;
};

}  // namespace tolvane::squishcfg
