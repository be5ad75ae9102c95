// Putting SQUISH.CFG on disk: what a failed run leaves, permission bits and
// attributes, files other programs hold open, links, interruptions, and the
// "Cannot write to" stop with its status.

#include <gtest/gtest.h>

#include "messages.h"
#include "output_cases.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using output_cases::expectedText;
using output_cases::image;
using output_cases::kOld;
using support::cannotWrite;
using support::Outcome;
using support::Sandbox;

unsigned modeOf(const fs::path& path) {
  return static_cast<unsigned>(fs::symlink_status(path).permissions());
}

void setMode(const fs::path& path, unsigned mode) {
  fs::permissions(path, static_cast<fs::perms>(mode));
}

// Why a case cannot run on Windows, said once for each kind.
constexpr const char* kNoUmask = "Windows has no umask and no permission bits";
constexpr const char* kNoFileSizeLimit = "Windows has no file-size limit";
constexpr const char* kNoFolderModes =
    "a Windows folder is closed to new files by its ACL, which Wine does not have";

TEST(OutputFile, NewFileGetsThePlainCreationModeAndNothingElseIsLeft) {
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoUmask;
  }
  for (const unsigned mask : {022u, 077u, 0u}) {
    Sandbox box;
    box.input(image());
    support::Invocation invocation = box.invocation({"tolvane", "-5d"});
    invocation.umask = mask;
    const Outcome outcome = box.run(invocation);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    // Never one that its group or others may write, whatever the umask.
    EXPECT_EQ(modeOf(box.output()), 0644 & ~mask) << "umask " << mask;
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

// A new file is moved in, an old one replaced: each whole, nothing beside it.
TEST(OutputFile, NewOrOldFileEndsAsTheWholeTextAlone) {
  const std::string expected = expectedText();
  for (const bool old : {false, true}) {
    Sandbox box;
    box.input(image());
    if (old) {
      support::writeFile(box.output(), kOld);
    }
    const Outcome outcome = box.run({"tolvane", "-5d"});
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(box.squish(), expected) << (old ? "replacing" : "new");
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

TEST(OutputFile, ExistingFileKeepsItsPermissionBits) {
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoUmask << "; the attributes, ACL and creation time that ReplaceFileW keeps "
                 << "show only on real Windows";
  }
  for (const unsigned mode : {0600u, 0640u, 0664u, 0666u, 0755u}) {
    Sandbox box;
    box.input(image());
    support::writeFile(box.output(), kOld);
    setMode(box.output(), mode);
    support::Invocation invocation = box.invocation({"tolvane", "-5d"});
    invocation.umask = 077;
    const Outcome outcome = box.run(invocation);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "") << "tolvane warns of no mode";
    EXPECT_EQ(box.squish(), expectedText());
    EXPECT_EQ(modeOf(box.output()), mode);
    EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
  }
}

// A write that fails part-way (here: the file size limit) keeps the old
// file byte for byte and leaves no temporary file behind.
TEST(OutputFile, FailedWriteKeepsTheOldFile) {
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoFileSizeLimit;
  }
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
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoFileSizeLimit;
  }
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
  fs::create_directory(box.output());
  const std::string argv0(217, 'n');
  const Outcome outcome = box.run({argv0, "-4d"});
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
  setMode(box.output(), 0444);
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
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoFolderModes;
  }
  Sandbox box;
  box.input(image());
  support::writeFile(box.output(), kOld);
  support::giveToUnprivilegedUser(box.output());
  setMode(box.output(), 0640);
  setMode(box.workDir(), 0555);
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.unprivileged = true;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.squish(), expectedText());
  EXPECT_EQ(modeOf(box.output()), 0640u);
}

TEST(OutputFile, ClosedFolderWithoutFileIsRefused) {
  if (support::windowsHost()) {
    GTEST_SKIP() << kNoFolderModes;
  }
  Sandbox box;
  box.input(image());
  setMode(box.workDir(), 0555);
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.unprivileged = true;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.err, cannotWrite("tolvane"));
  EXPECT_EQ(outcome.status, 46);
  EXPECT_TRUE(support::listDir(box.workDir()).empty());
}

// A symbolic link (on Windows a reparse point) is written through, as
// before: the link stays a link.
TEST(OutputFile, LinkIsWrittenThrough) {
  Sandbox box;
  box.input(image());
  const fs::path target = box.feDir() / "real-squish.cfg";
  support::writeFile(target, kOld);
  std::error_code error;
  fs::create_symlink(target, box.output(), error);
  if (error) {
    GTEST_SKIP() << "this host makes no symbolic link here: " << error.message();
  }
  EXPECT_EQ(box.run({"tolvane", "-5d"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(box.output()));
  EXPECT_EQ(support::readFile(target), expectedText());
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

// A rename or ReplaceFileW gives SQUISH.CFG a new file of its own, which the
// file's other names would not share: a file of several names is written in
// place, on every host.
TEST(OutputFile, HardLinkedFileIsWrittenInPlace) {
  const std::string expected = expectedText();
  Sandbox box;
  box.input(image());
  support::writeFile(box.output(), kOld);
  const fs::path other = box.feDir() / "OTHER.CFG";
  fs::create_hard_link(box.output(), other);
  const Outcome outcome = box.run({"tolvane", "-5d"});
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.squish(), expected);
  EXPECT_EQ(support::readFile(other), expected);
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

TEST(OutputFile, WriteErrorThroughLinkIsReported) {
  if (support::windowsHost()) {
    GTEST_SKIP() << "Windows has no device that is always full";
  }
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

// Another program holding SQUISH.CFG open: Squish, say, while it runs. On
// POSIX a reader never stands in the way. On Windows a file may be replaced
// only when every program holding it shares deleting it; otherwise the run
// fails (a sharing violation) and the old file stays.
struct HoldCase : support::Row {
  support::Sharing sharing;
  bool replacedOnWindows;
};

class HeldByAnother : public testing::TestWithParam<HoldCase> {};

TEST_P(HeldByAnother, IsReplacedOnlyWhereTheHolderAllows) {
  const HoldCase& c = GetParam();
  const std::string expected = expectedText();
  Sandbox box;
  box.input(image());
  support::writeFile(box.output(), kOld);
  Outcome outcome;
  {
    const support::HeldOpen held(box.output(), c.sharing);
    outcome = box.run({"C:\\FE2SQ\\FE.EXE", "-5d"});
  }
  if (!support::windowsHost() || c.replacedOnWindows) {
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(box.squish(), expected);
  } else {
    EXPECT_EQ(outcome.err, cannotWrite("C:\\FE2SQ\\FE.EXE"));
    EXPECT_EQ(outcome.status, 54);
    EXPECT_EQ(box.squish(), kOld);
  }
  EXPECT_EQ(support::listDir(box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

INSTANTIATE_TEST_SUITE_P(OutputFile, HeldByAnother,
                         testing::Values(HoldCase{"SharingNothing", support::kShareNothing, false},
                                         HoldCase{"SharingReading", support::kShareRead, false},
                                         // What a C runtime's fopen shares.
                                         HoldCase{"SharingReadingAndWriting",
                                                  support::kShareReadWrite, false},
                                         HoldCase{"SharingEverything", support::kShareAll, true}),
                         support::RowName());

// Ctrl-C or Ctrl-Break at each step of a Windows run, the run held where it
// calls the named function: it ends with status 130 and leaves the old file
// or the whole new one, never a temporary.
struct InterruptCase : support::Row {
  support::Interruption interruption;
  bool old;       // an old SQUISH.CFG is there
  bool replaced;  // the run ends with the whole new text in place
};

class Interrupted : public testing::TestWithParam<InterruptCase> {};

TEST_P(Interrupted, EndsWith130AndLeavesNoTemporary) {
  if (!support::windowsHost()) {
    GTEST_SKIP() << "console control events are Windows'; a POSIX run is ended by a signal";
  }
  const InterruptCase& c = GetParam();
  const std::string expected = expectedText();
  Sandbox box;
  box.input(image());
  if (c.old) {
    support::writeFile(box.output(), kOld);
  }
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  invocation.interrupt = c.interruption;
  const Outcome outcome = box.run(invocation);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 130);
  if (c.replaced) {
    EXPECT_EQ(box.squish(), expected);
  } else if (c.old) {
    EXPECT_EQ(box.squish(), kOld);
  }
  const std::vector<std::string> left =
      c.old || c.replaced ? std::vector<std::string>{"SQUISH.CFG"} : std::vector<std::string>{};
  EXPECT_EQ(support::listDir(box.workDir()), left);
}

INSTANTIATE_TEST_SUITE_P(
    OutputFile, Interrupted,
    testing::Values(
        InterruptCase{"WhileLoading", {"ReadFile"}, true, false},
        InterruptCase{"BreakWhileLoading", {"ReadFile", false, true}, true, false},
        InterruptCase{"TemporaryWrittenOldFileThere", {"FlushFileBuffers"}, true, false},
        InterruptCase{"TemporaryWrittenNoOldFile", {"FlushFileBuffers"}, false, false},
        InterruptCase{"BreakTemporaryWritten", {"FlushFileBuffers", false, true}, true, false},
        // Once the new file is being put in place, that step ends first.
        InterruptCase{"ReplacingTheOldFile", {"ReplaceFileW", true}, true, true},
        InterruptCase{"MovingTheNewFileIn", {"MoveFileExW", true}, false, true}),
    support::RowName());

}  // namespace
