// The Windows side of the platform seam.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

// Ctrl-C, Ctrl-Break and closing the console end the run with the status a
// POSIX shell reports for an interrupted run. Windows' own 0xC000013A would
// read as no error to `if errorlevel 1` in a batch file.
constexpr UINT kInterruptedStatus = 130;

// What the console handler, which Windows runs in a thread of its own, must
// know of a replacement under way. The lock is held while a temporary is
// made, while it is closed and put in place, and for a whole write in place:
// an interruption then waits for that step, so it leaves the old file or the
// whole new one, and never a temporary.
struct Replacement {
  SRWLOCK lock = SRWLOCK_INIT;
  HANDLE temporary = INVALID_HANDLE_VALUE;  // while a temporary is written
  std::wstring temporaryName;
  volatile LONG interrupted = 0;
};

Replacement replacement;

class Held {
 public:
  Held() { ::AcquireSRWLockExclusive(&replacement.lock); }
  ~Held() {
    ::ReleaseSRWLockExclusive(&replacement.lock);
    // The handler waited for this step and now ends the run; this thread
    // must not get there first with a status of its own.
    if (replacement.interrupted != 0) {
      ::Sleep(INFINITE);
    }
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};

// Marks the open file for removal when its last handle closes. Safe from the
// handler's thread while the main thread still writes through the handle.
bool removeOnClose(HANDLE file) {
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  return ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose) != 0;
}

BOOL WINAPI onConsoleEvent(DWORD) {
  ::InterlockedExchange(&replacement.interrupted, 1);
  ::AcquireSRWLockExclusive(&replacement.lock);
  if (replacement.temporary != INVALID_HANDLE_VALUE && !removeOnClose(replacement.temporary)) {
    ::CloseHandle(replacement.temporary);
    ::DeleteFileW(replacement.temporaryName.c_str());
  }
  // Ends every thread where it stands and closes every handle, which removes
  // the temporary; nothing else runs, so no lock the main thread holds matters.
  ::TerminateProcess(::GetCurrentProcess(), kInterruptedStatus);
  return TRUE;
}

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

// The whole content of an open disk file, read from its start.
bool readAll(HANDLE file, std::string& into) {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(file, &size) || size.QuadPart < 0 || !rewind(file)) {
    return false;
  }
  into.resize(static_cast<std::size_t>(size.QuadPart));
  std::size_t got = 0;
  while (got < into.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(file, into.data() + got, chunk, &n, nullptr) || n == 0) {
      return false;
    }
    got += n;
  }
  return true;
}

// Makes the open file hold exactly what `write` writes from its start,
// flushed to the disk.
template <typename Write>
bool overwrite(HANDLE file, Write write) {
  return rewind(file) && write() && ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

// Writes the file itself: what a symbolic link or junction gets (written
// through to its target), a file of several names, and a file in a folder
// where no new file may be made. The old bytes are read first and written back if the new text
// cannot be written whole; only if that fails too is the file left damaged.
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
  bool written = false;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    // A device keeps no old bytes to put back.
    written = writeText(file, text);
  } else if (::GetFileInformationByHandle(file, &info) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) == 0) {
    std::string old;
    if (readAll(file, old)) {
      written = overwrite(file, [&] { return writeText(file, text); });
      if (!written) {
        overwrite(file, [&] { return writeAll(file, old); });
      }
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

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

void setUpProcess() {
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // The start of the run is also where an interruption is first taken over:
  // from here on it ends the run with status 130.
  ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

void exitAtOnce(int status) {
  ::_exit(status);
}

InputFile::InputFile(const char* name) {
  if (name == nullptr) {
    return;
  }
  // FastEcho may be running and hold its file open. A directory does not
  // open this way, which is what the sysop should be told about FE.
  const HANDLE file =
      ::CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    handle_ = reinterpret_cast<std::intptr_t>(file);
  }
}

InputFile::~InputFile() {
  close();
}

void InputFile::close() {
  if (handle_ != kClosed) {
    ::CloseHandle(handleOf(handle_));
    handle_ = kClosed;
  }
}

std::size_t InputFile::read(std::span<std::uint8_t> into) {
  std::size_t got = 0;
  while (got < into.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(into.size() - got, 1u << 30));
    DWORD n = 0;
    if (!::ReadFile(handleOf(handle_), into.data() + got, chunk, &n, nullptr) || n == 0) {
      break;
    }
    got += n;
  }
  return got;
}

std::uint64_t InputFile::length() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handleOf(handle_), &size) || size.QuadPart < 0) {
    return 0;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

// Windows: a new file inherits the folder's permissions like any file, so
// the mode is not used.
bool replaceFile(const char* name, FileText& text, std::uint32_t /*newFileMode*/) {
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
  if (!writeText(replacement.temporary, text) || !::FlushFileBuffers(replacement.temporary)) {
    discardTemporary();
    return false;
  }
  return putInPlace(target, replacing);
}

bool exactFileNames() {
  return false;
}

}  // namespace tolvane::platform
