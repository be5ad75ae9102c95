#pragma once

// What the console handler (process_win32.cpp), which Windows runs in a
// thread of its own, must know of a replacement under way
// (replace_file_win32.cpp). Windows hosts only.

#include <windows.h>

#include <string>

namespace tolvane::platform::win32 {

// The lock is held while a temporary is made, while it is closed and put in
// place, and for a whole write in place: an interruption then waits for that
// step, so it leaves the old file or the whole new one, and never a
// temporary.
struct Replacement {
  SRWLOCK lock = SRWLOCK_INIT;
  HANDLE temporary = INVALID_HANDLE_VALUE;  // while a temporary is written
  std::wstring temporaryName;
  volatile LONG interrupted = 0;
};

extern Replacement replacement;

// Holds the replacement's lock for one step; an interruption that came
// meanwhile ends the run as soon as the step is over.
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

}  // namespace tolvane::platform::win32
