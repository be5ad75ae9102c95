#pragma once

// What tolvane needs from the host system, declared once. Each host has one
// file behind this: platform_posix.cpp (Linux and the other POSIX systems,
// with replace_file_posix.cpp for replaceFile) and platform_win32.cpp
// (Windows), chosen by the build. Nothing else in the program talks to the
// system directly.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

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

// A file opened for binary reading. Reads only move forward; the length is
// learned without moving the read position, in 64 bits on every host.
class InputFile {
 public:
  // Opens `name` (none when null). A name that cannot be opened, or that
  // names a directory, gives a file that is not open.
  explicit InputFile(const char* name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return handle_ != kClosed; }
  // Reads up to `into.size()` bytes; returns how many arrived.
  std::size_t read(std::span<std::uint8_t> into);
  std::uint64_t length();
  void close();

 private:
  static constexpr std::intptr_t kClosed = -1;
  std::intptr_t handle_ = kClosed;
};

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
// new text may then be in place only when the folder could not be flushed
// after it). A file that did not exist is created with `newFileMode` (POSIX
// permission bits, under the umask; 0600 is set exactly, whatever the
// umask); one that exists keeps its mode, owner and ACL. Windows gives a new
// file the folder's permissions and ignores the mode.
bool replaceFile(const char* name, FileText& text, std::uint32_t newFileMode = 0666);

}  // namespace tolvane::platform
