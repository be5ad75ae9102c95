// Setting up and ending the process on Windows: binary standard streams and
// the console handler that ends an interrupted run.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"
#include "platform/replacement_win32.h"

namespace tolvane::platform {
namespace win32 {

Replacement replacement;

}  // namespace win32

namespace {

using win32::replacement;

// Ctrl-C, Ctrl-Break and closing the console end the run with the status a
// POSIX shell reports for an interrupted run. Windows' own 0xC000013A would
// read as no error to `if errorlevel 1` in a batch file.
constexpr UINT kInterruptedStatus = 130;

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

}  // namespace tolvane::platform
