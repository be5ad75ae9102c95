// tolvane-check's memory on large files, measured as the resident set of the
// program's own process (POSIX only: the peak comes from wait4). Sanitizer
// builds keep shadow memory of their own, so there the bound does not hold.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "sandbox.h"

extern char** environ;

namespace {

// The peak resident set of one run of tolvane-check, in KiB, and its status.
long peakKiB(const support::TempDir& dir, const std::string& file, int& status) {
  const std::string program = support::checkProgram();
  std::vector<std::string> args = {"tolvane-check", (dir / file).string()};
  std::vector<char*> argv;
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  EXPECT_EQ(spawned, 0);
  int wstatus = 0;
  struct rusage usage {};
  EXPECT_EQ(wait4(pid, &wstatus, 0, &usage), pid);
  status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return usage.ru_maxrss;
}

// Why the peak measured here would not be tolvane-check's own, if it would
// not: sanitizer builds keep shadow memory of their own, and under an
// emulator the process measured is the emulator.
std::string whyNotMeasured() {
#ifdef TOLVANE_SANITIZED
  return "sanitizer builds keep shadow memory of their own";
#endif
  if (!support::emulatorWords().empty()) {
    return "under an emulator the peak measured is the emulator's own";
  }
  return "";
}

// tolvane-check on dir/SQUISH.CFG finds what it finds (status 1) within
// 64 MiB of peak memory.
void expectWithin64MiB(const support::TempDir& dir) {
  int status = -1;
  const long kib = peakKiB(dir, "SQUISH.CFG", status);
  EXPECT_EQ(status, 1);
  EXPECT_LT(kib, 64 * 1024);
}

// 2 MiB of empty lines: at most 24 bytes a line beyond the file itself.
TEST(CheckMemory, EmptyLinesFitIn64MiB) {
  if (const std::string why = whyNotMeasured(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", std::string(2u << 20, '\n'));
  expectWithin64MiB(dir);
}

// Every file of the limits full of empty lines, included from the checked
// one: 8 MiB read in all within the same bound.
TEST(CheckMemory, IncludesUpToTheLimitsFitIn64MiB) {
  if (const std::string why = whyNotMeasured(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  support::TempDir dir;
  std::string includes;
  for (int i = 1; i < 64; ++i) {
    const std::string name = "PART" + std::to_string(i) + ".CFG";
    support::writeFile(dir / name, std::string(130u << 10, '\n'));
    includes += "Include " + name + "\n";
  }
  support::writeFile(dir / "SQUISH.CFG", includes);
  expectWithin64MiB(dir);
}

// Memory that runs out (an address-space limit of 8 MB on 2 MiB of empty
// lines, which need far more) ends with a message and status 2, never an
// abort or the library's own words.
TEST(CheckMemory, RunningOutEndsWithAMessageAndStatus2) {
#ifdef TOLVANE_SANITIZED
  GTEST_SKIP() << "sanitizer builds reserve more address space than the limit lets";
#endif
  if (!support::emulatorWords().empty()) {
    GTEST_SKIP() << "an emulator reserves more address space than the limit lets";
  }
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", std::string(2u << 20, '\n'));
  support::Invocation invocation;
  invocation.program = support::checkProgram();
  invocation.argv = {"tolvane-check", "SQUISH.CFG"};
  invocation.cwd = dir.path();
  invocation.addressSpaceLimit = std::uint64_t{8} << 20;
  const support::Outcome outcome = support::runTolvane(invocation);
  EXPECT_EQ(outcome.err, "tolvane-check: out of memory\n");
  EXPECT_EQ(outcome.status, 2);
}

}  // namespace
