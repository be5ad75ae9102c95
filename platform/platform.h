#pragma once

// What tolvane needs from the host system, declared once. Each host has one
// file a job behind this, chosen by the build: process_*.cpp (setUpProcess,
// exitAtOnce), input_file_*.cpp (InputFile), planted_*.cpp (plantedAt),
// permission_bits_*.cpp (permissionBits), folders_*.cpp (makeFolders,
// folderNames) and replace_file_*.cpp (replaceFile), for posix (Linux and the other POSIX systems)
// and win32 (Windows); file_bytes.cpp (readPlainFile) builds on them for every host. Nothing else
// in the program talks to the system directly.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane::platform {

// Called once at the start of the process, before any stage runs. Standard
// output and error take the bytes as they are: no host turns the LF of a
// message into CR LF, nor the CR LF of the check stop into CR CR LF. A host
// whose interruptions must be taken over for the whole run (Windows' console
// handler, which ends it with status 130) sets that up here too.
void setUpProcess();

// Ends the process at once with `status`, flushing nothing: what a failed
// check does.
[[noreturn]] void exitAtOnce(int status);

struct Planted;

// A file opened for binary reading. Reads only move forward; the length is
// learned without moving the read position, in 64 bits on every host.
class InputFile {
 public:
  // What a name may stand for to be read. FASTECHO.CFG may come from a pipe
  // or a device; an old output file read back (SQUISH.CFG, ROUTE.CFG) must
  // be a plain file: a FIFO that nobody writes would hold the run for good,
  // and its bytes are no file to keep.
  enum class Kind { Any, PlainFile };

  // Opens `name` (none when null). A name that cannot be opened, that names
  // a directory, or (with PlainFile) anything but a plain file, gives a file
  // that is not open; a FIFO is then never waited on.
  explicit InputFile(const char* name, Kind kind = Kind::Any);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return handle_ != kClosed; }
  // For a file that did not open: whether nothing at all stands under the
  // name (no file, folder or link), as against something that stands there
  // and cannot be read (no permission, a folder, a link to nowhere). Only a
  // missing file may be made anew: one that cannot be read is still the
  // sysop's.
  bool missing() const { return missing_; }
  // Reads up to `into.size()` bytes; returns how many arrived. Fewer than
  // asked for at the end of the file, or when the host fails the read.
  std::size_t read(std::span<std::uint8_t> into);
  // Whether a read failed, so that what arrived is not the whole file.
  bool readFailed() const { return readFailed_; }
  // For a file that did not open or whose read failed: why, in the host's
  // words ("Permission denied", "Is a directory", "not a plain file").
  const std::string& failure() const { return failure_; }
  std::uint64_t length();
  void close();

 private:
  // Judges the file as it is open.
  friend Planted plantedAt(const char* name, const InputFile* opened);

  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
  bool missing_ = false;
  bool readFailed_ = false;
  std::string failure_;
};

// A name that someone else may have put where the programs look. In a
// sticky folder that its group or everyone may write (such as /tmp), anyone
// may make a name: a file or link there that belongs neither to the user
// running the program nor to the folder's owner could lead a read or a
// write wherever that other user pleases, and so could a regular file with
// other hard links, whoever owns it, since anyone may link a file there.
// Such a name is neither read nor written: the kernel's protected_symlinks,
// protected_fifos, protected_regular=2 and protected_hardlinks refuse about
// as much, but only where they are set. POSIX hosts only: Windows has no
// such folder.
struct Planted {
  // Changed: the name no longer stands for the file the caller opened (it
  // was replaced meanwhile), to be looked at afresh.
  enum class Kind : std::uint8_t { None, OtherUser, HardLinks, Changed };
  Kind kind = Kind::None;
  std::string owner;  // OtherUser: the owner's user name, or its number when it has none

  explicit operator bool() const { return kind != Kind::None; }
  // "it belongs to USER in a shared folder", "it has other hard links in a
  // shared folder" or "it changed while it was opened".
  std::string why() const;
};
// The one judgement of a name, for reading and for writing alike. Each name
// on the way is judged in its own folder, as the system resolves it: the
// folders of a path, then each link, whose target is followed and judged in
// its folder too, up to the file. `opened`, when given, is the file the
// caller opened under `name` after a first judgement without it: then the
// name must still stand for that file (Changed otherwise), and the file is
// judged as it is open, not only as the name looked before.
Planted plantedAt(const char* name, const InputFile* opened = nullptr);

// The whole of a file the programs read beside their input (SQUISH.CFG, the
// files it includes, ROUTE.CFG, compress.cfg), as bytes. Only a plain file
// is read, never one that plantedAt refuses, and never more than `mostBytes`
// of it: a FIFO, a device or a folder is never waited on nor read, a name
// planted in a shared folder is not even opened, and a huge or endless file
// costs no more than the limit. FASTECHO.CFG, which may come from a pipe, is
// read through InputFile instead.
struct FileBytes {
  enum class State : std::uint8_t { Read, Missing, Planted, Unreadable, TooLarge };
  State state = State::Missing;
  std::string bytes;  // Read: the file, or its first `mostBytes` when cut
  std::string why;    // Planted: Planted::why(); Unreadable: InputFile::failure()
};
// How a file longer than the limit is taken: refused (TooLarge, told by its
// length or by one byte more), or cut there, for a reader that needs only
// its start.
enum class Longer : std::uint8_t { TooLarge, Cut };
FileBytes readPlainFile(const char* name, std::size_t mostBytes, Longer longer = Longer::TooLarge);

// The permission bits (07777) of the plain file that `name` stands for,
// through links; none when no plain file stands there, and on Windows, which
// keeps no such bits.
std::optional<std::uint32_t> permissionBits(const char* name);

// Makes the folder `path` and every folder above it that is missing, as
// `mkdir -p` does, each with mode 0755 less the umask. A folder is never
// made through, or inside, another user's entry in a shared sticky folder
// (plantedAt). Empty when the folder stands there now; else why not, in
// words. POSIX hosts only: Windows makes none (foldersCanBeMade).
std::string makeFolders(const std::string& path);
bool foldersCanBeMade();

// The names of the entries of `folder` (without "." and ".."), in the order
// the host lists them; none when it cannot be listed. Written with the
// host's own calls: std::filesystem's listing ends the process when memory
// runs out inside it.
std::optional<std::vector<std::string>> folderNames(const char* folder);

// Takes the text of a file a piece at a time, in order.
class TextSink {
 public:
  // Writes `piece` after every piece before it; false when it could not.
  virtual bool write(std::string_view piece) = 0;

 protected:
  ~TextSink() = default;
};

// The whole text of a file, handed over a piece at a time from a buffer of
// a few pages, so that it is never held whole. It may be handed over more
// than once, and gives the same bytes each time.
class FileText {
 public:
  // Hands every piece to `sink`, in order; stops at the first piece the
  // sink refuses, and then gives false.
  virtual bool writeTo(TextSink& sink) = 0;

 protected:
  ~FileText() = default;
};

// Whether the host opens file names exactly as given, case included (POSIX;
// Windows and DOS ignore the case of letters).
bool exactFileNames();

// Puts `text` in place as the whole content of the file `name` in the
// current directory, keeping the old file byte for byte on every failure
// that the host lets a program notice. A run ended by Ctrl-C or a like
// signal meanwhile leaves the old file or the whole new one. False when the
// file could not be opened, written, flushed, closed or put in place (the
// new text may then be in place only when the file or its folder could not
// be flushed after it), and on POSIX when plantedAt refuses the name or the
// file it stands for: each file is judged once more as it is open, so that
// one swapped in meanwhile is never written.
//
// A file that did not exist is made with `newFileMode` on POSIX: a mode
// that gives its group and others nothing (0600, for packet passwords) is
// given exactly, whatever the umask; any other mode loses the umask's bits,
// as a plain new file does. Either way a folder's default ACL applies as the
// system applies it to a file created with that mode. A file that exists
// keeps its mode, owner and ACL. Windows ignores the mode: a new file takes
// the folder's permissions.
//
// Running out of memory while the text is made leaves the old file as it
// was and then throws std::bad_alloc.
bool replaceFile(const char* name, FileText& text, std::uint32_t newFileMode = 0644);

}  // namespace tolvane::platform
