// Setting up and ending the process on a POSIX host.

#include <unistd.h>

#include "platform/platform.h"

namespace tolvane::platform {

void setUpProcess() {}

void exitAtOnce(int status) {
  ::_exit(status);
}

}  // namespace tolvane::platform
