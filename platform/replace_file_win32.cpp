// Putting SQUISH.CFG in place on Windows: through a temporary moved in or
// swapped in by ReplaceFileW, or written in place where that would change
// what the name stands for.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

#include "platform/platform.h"
#include "platform/replacement_win32.h"

namespace tolvane::platform {
namespace {

using win32::Held;
using win32::replacement;

// The name in the current directory as a full path: Windows' ReplaceFileW
// (Wine's at least) refuses a bare file name.
std::wstring fullPath(const char* name) {
  const int length = ::MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  if (length <= 0) {
    return {};
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, name, -1, wide.data(), length);
  const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) {
    return {};
  }
  std::wstring full(needed, L'\0');
  const DWORD got = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) {
    return {};
  }
  full.resize(got);
  return full;
}

bool writeAll(HANDLE file, std::string_view text) {
  while (!text.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, text.data(), chunk, &written, nullptr) || written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}

bool writeText(HANDLE file, FileText& text) {
  class Sink final : public TextSink {
   public:
    explicit Sink(HANDLE file) : file_(file) {}
    bool write(std::string_view piece) override { return writeAll(file_, piece); }

   private:
    HANDLE file_;
  };
  Sink sink(file);
  return text.writeTo(sink);
}

bool rewind(HANDLE file) {
  LARGE_INTEGER start{};
  return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

bool seek(HANDLE file, std::uint64_t at) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(at);
  return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) != 0;
}

// Writes the text over the old bytes of an open disk file from its start,
// keeping only the old bytes it overwrites (at most as many as the new text
// has), flushes, and only then cuts the file to the new length. Until the
// cut, a failure puts the kept bytes back and the old length, so the old
// file is whole again.
class Overwriting final : public TextSink {
 public:
  Overwriting(HANDLE file, std::uint64_t oldLength) : file_(file), oldLength_(oldLength) {}

  bool write(std::string_view piece) override {
    if (at_ < oldLength_ && !keepOld(piece.size())) {
      return false;
    }
    if (!seek(file_, at_) || !writeAll(file_, piece)) {
      return false;
    }
    at_ += piece.size();
    return true;
  }

  bool finish() {
    if (!::FlushFileBuffers(file_)) {
      return false;
    }
    return at_ >= oldLength_ || (seek(file_, at_) && ::SetEndOfFile(file_));
  }

  void restore() {
    if (rewind(file_) && writeAll(file_, kept_) && seek(file_, oldLength_) &&
        ::SetEndOfFile(file_)) {
      ::FlushFileBuffers(file_);
    }
  }

  bool cut() const { return at_ < oldLength_; }

 private:
  // The old bytes under the next `size` bytes, kept before they are
  // overwritten.
  bool keepOld(std::size_t size) {
    const std::size_t under =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, oldLength_ - at_));
    const std::size_t start = kept_.size();
    kept_.resize(start + under);
    std::size_t got = 0;
    if (!seek(file_, at_)) {
      kept_.resize(start);
      return false;
    }
    while (got < under) {
      DWORD n = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(under - got, 1u << 30));
      if (!::ReadFile(file_, kept_.data() + start + got, chunk, &n, nullptr) || n == 0) {
        break;
      }
      got += n;
    }
    kept_.resize(start + got);
    return true;
  }

  HANDLE file_;
  std::uint64_t oldLength_;
  std::uint64_t at_ = 0;
  std::string kept_;
};

// Writes the file itself: what a symbolic link or junction gets (written
// through to its target), a file of several names, and a file in a folder
// where no new file may be made. A failure before the new text is whole
// puts the overwritten bytes back; only if that fails too is the file left
// damaged.
bool writeInPlace(const std::wstring& path, FileText& text) {
  const Held held;
  // Other programs may go on reading, none may write meanwhile: a second run
  // gets a sharing violation instead of mixing its text into this one.
  const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER size{};
  bool written = false;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    // A device keeps no old bytes to put back.
    written = writeText(file, text);
  } else if (::GetFileInformationByHandle(file, &info) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0 &&
             ::GetFileSizeEx(file, &size) && size.QuadPart >= 0) {
    Overwriting sink(file, static_cast<std::uint64_t>(size.QuadPart));
    bool outOfMemory = false;
    try {
      written = text.writeTo(sink) && sink.finish();
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    if (!written) {
      sink.restore();
    } else if (sink.cut() && !::FlushFileBuffers(file)) {
      // The whole new text is in place; the failed flush is told.
      written = false;
    }
    if (outOfMemory) {
      ::CloseHandle(file);
      throw std::bad_alloc();
    }
  }
  const bool closed = ::CloseHandle(file) != 0;
  return written && closed;
}

// How an existing SQUISH.CFG is written.
enum class Way { Refused, Replaced, InPlace };

// It may be replaced only when this run could open it to write and to delete
// while every other program keeps it open as it does: a read-only file (whose
// attribute even an administrator's write would pass over under Wine) or one
// that a running Squish holds without sharing is refused here and stays as
// it is. A file with more names than this one keeps them all by being
// written in place, as a symbolic link or junction does.
Way wayFor(const std::wstring& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Way::InPlace;
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
    return Way::Refused;
  }
  const HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    return Way::Refused;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool linked = ::GetFileInformationByHandle(probe, &info) && info.nNumberOfLinks > 1;
  ::CloseHandle(probe);
  return linked ? Way::InPlace : Way::Replaced;
}

// Makes a new file beside `target`, named after it with six more characters,
// that only this run can open. The handler knows of it from then on. Returns
// the error that kept it from being made, or 0.
DWORD createTemporary(const std::wstring& target) {
  const Held held;
  std::wstring& name = replacement.temporaryName;
  static const wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
  unsigned long long seed = ::GetTickCount64() * 2654435761u ^ ::GetCurrentProcessId();
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + L'.';
    for (int i = 0; i < 6; ++i) {
      seed = seed * 6364136223846793005u + 1442695040888963407u;
      name += kDigits[(seed >> 33) % 36];
    }
    replacement.temporary = ::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (replacement.temporary != INVALID_HANDLE_VALUE) {
      return 0;
    }
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      return error;
    }
  }
  return ERROR_FILE_EXISTS;
}

// Closes the written temporary and puts it in place of `target`. ReplaceFileW
// keeps the old file's attributes, ACL and creation time; a new file is moved
// in and the move written through to the disk before it returns.
bool putInPlace(const std::wstring& target, bool replacing) {
  const Held held;
  const std::wstring& temporary = replacement.temporaryName;
  const bool closed = ::CloseHandle(replacement.temporary) != 0;
  replacement.temporary = INVALID_HANDLE_VALUE;
  if (closed) {
    if (!replacing) {
      if (::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
      }
    } else if (::ReplaceFileW(target.c_str(), temporary.c_str(), nullptr, 0, nullptr, nullptr)) {
      return true;
    } else if (::GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // The old file was taken away but the new one not moved in: the new
      // text is all there is now, so it goes in under the name.
      return ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
    }
  }
  ::DeleteFileW(temporary.c_str());
  return false;
}

// Removes a temporary that could not be written whole.
void discardTemporary() {
  const Held held;
  ::CloseHandle(replacement.temporary);
  replacement.temporary = INVALID_HANDLE_VALUE;
  ::DeleteFileW(replacement.temporaryName.c_str());
}

}  // namespace

// A new file takes the folder's permissions, as any file made on Windows.
bool replaceFile(const char* name, FileText& text, std::uint32_t) {
  const std::wstring target = fullPath(name);
  if (target.empty()) {
    return false;
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
  if (!replacing && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
    return false;
  }
  if (replacing) {
    const Way way = wayFor(target, attributes);
    if (way != Way::Replaced) {
      return way == Way::InPlace && writeInPlace(target, text);
    }
  }

  const DWORD error = createTemporary(target);
  if (error != 0) {
    // A folder that lets this user change SQUISH.CFG but make no new file in
    // it; any other failure (a full disk above all) keeps the old file.
    return replacing && error == ERROR_ACCESS_DENIED && writeInPlace(target, text);
  }
  bool written = false;
  try {
    written = writeText(replacement.temporary, text) && ::FlushFileBuffers(replacement.temporary);
  } catch (const std::bad_alloc&) {
    // No memory to make the text: the temporary goes before the run ends.
    discardTemporary();
    throw;
  }
  if (!written) {
    discardTemporary();
    return false;
  }
  return putInPlace(target, replacing);
}

}  // namespace tolvane::platform
