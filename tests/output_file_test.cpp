// Putting SQUISH.CFG on disk: what a failed run leaves, permission bits,
// links, and the "Cannot write to" stop with its status.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "output_cases.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using output_cases::cannotWrite;
using output_cases::expectedText;
using output_cases::image;
using output_cases::kOld;
using support::Outcome;
using support::Sandbox;

mode_t modeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(OutputFile, NewFileGetsThePlainCreationModeAndNothingElseIsLeft) {
  for (const mode_t mask : {022, 077, 0}) {
    Sandbox box;
    box.input(image());
    support::Invocation invocation = box.invocation({"tolvane", "-5d"});
    invocation.umask = mask;
    const Outcome outcome = box.run(invocation);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(modeOf(box.output()), 0666 & ~mask) << "umask " << mask;
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

TEST(OutputFile, ExistingFileKeepsItsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0664, 0755}) {
    Sandbox box;
    box.input(image());
    support::writeFile(box.output(), kOld);
    ::chmod(box.output().c_str(), mode);
    support::Invocation invocation = box.invocation({"tolvane", "-5d"});
    invocation.umask = 077;
    EXPECT_EQ(box.run(invocation).status, 0);
    EXPECT_EQ(box.squish(), expectedText());
    EXPECT_EQ(modeOf(box.output()), mode);
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

// A write that fails part-way (here: the file size limit) keeps the old
// file byte for byte and leaves no temporary file behind.
TEST(OutputFile, FailedWriteKeepsTheOldFile) {
  for (const std::uint64_t limit : {0u, 1u, 100u, 1000u}) {
    Sandbox box;
    box.input(image());
    support::writeFile(box.output(), kOld);
    support::Invocation invocation = box.invocation({"C:\\FE2SQ\\FE.EXE", "-5d"});
    invocation.fileSizeLimit = limit;
    const Outcome outcome = box.run(invocation);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, cannotWrite("C:\\FE2SQ\\FE.EXE"));
    EXPECT_EQ(outcome.status, 54) << "39 + the length of argument 0";
    EXPECT_EQ(box.squish(), kOld) << "limit " << limit;
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

TEST(OutputFile, FailedWriteWithoutOldFileLeavesNothing) {
  Sandbox box;
  box.input(image());
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.fileSizeLimit = 100;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
  EXPECT_TRUE(support::listDir(box.workDir()).empty());
}

// 39 + 217 = 256: a status of 0 would read as success.
TEST(OutputFile, WriteFailureStatusNeverReadsAsSuccess) {
  Sandbox box;
  box.input(image());
  const std::string argv0(217, 'n');
  support::Invocation invocation = box.invocation({argv0, "-4d"});
  invocation.fileSizeLimit = 10;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, cannotWrite(argv0));
  EXPECT_EQ(outcome.status, 255);
}

TEST(OutputFile, DirectoryInTheWayIsRefusedAndKept) {
  Sandbox box;
  box.input(image());
  fs::create_directory(box.output());
  support::writeFile(box.output() / "inside", std::string("x"));
  const Outcome outcome = box.run({"tolvane", "-5d"});
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
  EXPECT_EQ(support::listDir(box.output()), std::vector<std::string>{"inside"});
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

// The rest needs permission bits to mean something: as root the tests run
// the program as an unprivileged user.
TEST(OutputFile, ReadOnlyFileIsRefusedAndKept) {
  Sandbox box;
  box.input(image());
  support::writeFile(box.output(), kOld);
  ::chmod(box.output().c_str(), 0444);
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.unprivileged = true;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
  EXPECT_EQ(box.squish(), kOld);
  EXPECT_EQ(modeOf(box.output()), 0444u);
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

// A folder closed to new files, holding a SQUISH.CFG that may be written:
// no temporary file can be made, so the file itself is rewritten.
TEST(OutputFile, ClosedFolderWithWritableFileIsWrittenInPlace) {
  Sandbox box;
  box.input(image());
  support::writeFile(box.output(), kOld);
  ::chown(box.output().c_str(), support::unprivilegedUid(), static_cast<gid_t>(-1));
  ::chmod(box.output().c_str(), 0640);
  ::chmod(box.workDir().c_str(), 0555);
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.unprivileged = true;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.squish(), expectedText());
  EXPECT_EQ(modeOf(box.output()), 0640u);
}

TEST(OutputFile, ClosedFolderWithoutFileIsRefused) {
  Sandbox box;
  box.input(image());
  ::chmod(box.workDir().c_str(), 0555);
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.unprivileged = true;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
  EXPECT_TRUE(support::listDir(box.workDir()).empty());
}

// A symbolic link is written through, as before: the link stays a link.
TEST(OutputFile, LinkIsWrittenThrough) {
  Sandbox box;
  box.input(image());
  const fs::path target = box.feDir() / "real-squish.cfg";
  support::writeFile(target, kOld);
  fs::create_symlink(target, box.output());
  EXPECT_EQ(box.run({"tolvane", "-5d"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(box.output()));
  EXPECT_EQ(support::readFile(target), expectedText());
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

TEST(OutputFile, WriteErrorThroughLinkIsReported) {
  if (!fs::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  Sandbox box;
  box.input(image());
  fs::create_symlink("/dev/full", box.output());
  const Outcome outcome = box.run({"tolvane", "-4d"});
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
}

}  // namespace
