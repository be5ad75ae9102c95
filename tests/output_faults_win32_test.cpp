// The faults of tests/output_faults_posix_test.cpp belong to a POSIX host:
// full file systems made with mount, flushes and renames failed through
// strace, POSIX signals, sticky folders, ACLs, hard links under another
// owner. Windows' own rows (read-only attribute, a file held open, Ctrl-C)
// are in tests/output_file_test.cpp.

#include <gtest/gtest.h>

namespace {

TEST(OutputFaults, PosixHostOnly) {
  GTEST_SKIP() << "mount, strace, POSIX signals, sticky folders and ACLs are POSIX faults; "
                  "Windows has its own rows in output_file_test.cpp";
}

}  // namespace
