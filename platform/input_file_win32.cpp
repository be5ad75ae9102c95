// Reading FASTECHO.CFG on Windows.

#include <windows.h>

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

HANDLE handleOf(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// The system's own words for an error, without the line end it adds.
std::string describeError(DWORD error) {
  char text[256] = {};
  const DWORD size = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  std::string words(text, size);
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.')) {
    words.pop_back();
  }
  return words.empty() ? "error " + std::to_string(error) : words;
}

// Why a name did not open, in the words a POSIX host gives for the same
// cases, so that the messages read alike on both; the system's own words
// for the rest.
std::string openFailure(DWORD error, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "Is a directory";
  }
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Permission denied";
    default:
      return describeError(error);
  }
}

}  // namespace

InputFile::InputFile(const char* name, Kind kind) {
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
    if (kind == Kind::PlainFile && ::GetFileType(file) != FILE_TYPE_DISK) {
      failure_ = "not a plain file";
      close();
    }
    return;
  }
  // A link to nowhere is not found either, but its own attributes show that
  // it stands there.
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesA(name);
  failure_ = openFailure(error, attributes);
  missing_ = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
             attributes == INVALID_FILE_ATTRIBUTES;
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
    if (!::ReadFile(handleOf(handle_), into.data() + got, chunk, &n, nullptr)) {
      readFailed_ = true;
      failure_ = describeError(::GetLastError());
      break;
    }
    if (n == 0) {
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

// Windows opens a name in any case of its letters.
bool exactFileNames() {
  return false;
}

}  // namespace tolvane::platform
