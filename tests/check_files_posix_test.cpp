// tolvane-check on the files a POSIX host can put where it looks: FIFOs,
// devices and folders in place of the checked file or the files beside it,
// names another user planted in a shared sticky folder, and files that are
// no Squish configuration at all, such as a password file reached through
// "..". Nothing of them is waited on, read or quoted. Cases that need the
// other user's files need root and are skipped without it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "messages.h"
#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using support::Outcome;
using support::check::cannotRead;
using support::check::summary;

// A user that is neither root nor the one the unprivileged runs use.
constexpr uid_t kThirdUser = 4242;

Outcome check(const fs::path& cwd, const std::vector<std::string>& args) {
  return support::runCheck(cwd, args);
}

// Lets a run go on that waits to read `fifo`: for up to 20 seconds, or
// until it ends, a writer comes and goes at once whenever a reader waits,
// so that a reader that would wait for good reads an empty file instead.
class FifoWriter {
 public:
  explicit FifoWriter(fs::path fifo)
      : thread_([this, fifo = std::move(fifo)] {
          const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!done_ && std::chrono::steady_clock::now() < until) {
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
              ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  ~FifoWriter() {
    done_ = true;
    thread_.join();
  }
  FifoWriter(const FifoWriter&) = delete;
  FifoWriter& operator=(const FifoWriter&) = delete;

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

void makeFifo(const fs::path& at) {
  ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
}

// A folder that anyone may write, with the sticky bit, as /tmp.
fs::path sharedFolder(const support::TempDir& dir) {
  const fs::path shared = dir / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  return shared;
}

const std::string kSystem =
    "Address 2:201/329.0\nBadArea BAD /ftn/bad\nDupeArea DUPES /ftn/dupes\n";
const std::string kRoutes = "Send Crash 2:201/330\n";
const std::string kShadow =
    "root:$6$Jk8fQ2pX$Zq0v1Ww9yYtTrR7sS6uUiI5oOpP4aAsSdDfFgGhHjJkKlL:19500:0:99999:7:::\n";

std::string missing(const std::string& file, int line, const std::string& name,
                    const std::string& why) {
  return file + ":" + std::to_string(line) + ": warning: Squish opens \"" + name +
         "\" from its current directory at start and stops when it is missing: the one beside " +
         file + " cannot be read (" + why + ")\n";
}

std::string planted(const std::string& file, int line, const std::string& name,
                    const std::string& why) {
  return file + ":" + std::to_string(line) + ": error: Squish opens \"" + name + "\", but " + why +
         ": another user may have put it there, and tolvane-check does not read it\n";
}

TEST(CheckFiles, CheckedFifoIsNeverWaitedOn) {
  support::TempDir dir;
  makeFifo(dir / "SQUISH.CFG");
  const FifoWriter writer(dir / "SQUISH.CFG");
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, cannotRead("SQUISH.CFG", "not a plain file"));
  EXPECT_EQ(outcome.status, 2);
}

TEST(CheckFiles, CheckedDeviceIsNotRead) {
  support::TempDir dir;
  const Outcome outcome = check(dir.path(), {"/dev/zero"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, cannotRead("/dev/zero", "not a plain file"));
  EXPECT_EQ(outcome.status, 2);
}

// A FIFO, a folder and an endless device as the files Squish opens beside
// it: each is a finding of its own, and the run goes on.
TEST(CheckFiles, FifoFolderAndDeviceBesideItAreFindings) {
  support::TempDir dir;
  support::writeFile(dir / "SQUISH.CFG", kSystem +
                                             "Include areas.cfg\nRouting ROUTES\nCompress "
                                             "compress.cfg\n");
  makeFifo(dir / "areas.cfg");
  fs::create_directory(dir / "ROUTES");
  fs::create_symlink("/dev/zero", dir / "compress.cfg");
  const FifoWriter writer(dir / "areas.cfg");
  const Outcome outcome = check(dir.path(), {});
  EXPECT_EQ(outcome.out, missing("SQUISH.CFG", 4, "areas.cfg", "not a plain file") +
                             missing("SQUISH.CFG", 5, "ROUTES", "Is a directory") +
                             missing("SQUISH.CFG", 6, "compress.cfg", "not a plain file") +
                             summary("SQUISH.CFG", 0, 3, 0));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

// Another user's file, or one with other hard links, in a shared folder:
// the checked file is refused as a file that cannot be read.
TEST(CheckFiles, CheckedFilePlantedInASharedFolderIsNotRead) {
  support::TempDir dir;
  const fs::path shared = sharedFolder(dir);
  support::writeFile(shared / "linked.cfg", kSystem);
  fs::create_hard_link(shared / "linked.cfg", dir / "elsewhere.cfg");
  Outcome outcome = check(dir.path(), {"shared/linked.cfg"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            cannotRead("shared/linked.cfg", "it has other hard links in a shared folder"));
  EXPECT_EQ(outcome.status, 2);

  if (::geteuid() != 0) {
    GTEST_SKIP() << "the other user's files need root to be made";
  }
  support::writeFile(shared / "SQUISH.CFG", kSystem);
  ASSERT_EQ(::chown((shared / "SQUISH.CFG").c_str(), kThirdUser, kThirdUser), 0);
  outcome = check(dir.path(), {"shared/SQUISH.CFG"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, cannotRead("shared/SQUISH.CFG", "it belongs to 4242 in a shared folder"));
  EXPECT_EQ(outcome.status, 2);
}

// Beside a file of one's own in a shared folder, another user's include,
// routing file (a link to a password file), Compress file and folder on
// the way are findings, and nothing of them is read.
TEST(CheckFiles, PlantedFilesBesideItAreNotRead) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the other user's files need root to be made";
  }
  support::TempDir dir;
  const fs::path shared = sharedFolder(dir);
  support::writeFile(dir / "shadow", kShadow);
  support::writeFile(shared / "SQUISH.CFG",
                     kSystem +
                         "Include AREAS.CFG\nInclude evil/x.cfg\nRouting ROUTE.CFG\n"
                         "Compress compress.cfg\n");
  support::writeFile(shared / "AREAS.CFG", "Secure\nPassword 2:201/330 SECRETPW\n");
  fs::create_directory(shared / "evil");
  support::writeFile(shared / "evil" / "x.cfg", "Secure\n");
  fs::create_symlink(dir / "shadow", shared / "ROUTE.CFG");
  support::writeFile(shared / "compress.cfg", "Archiver ZIP\n");
  for (const char* name : {"AREAS.CFG", "evil", "ROUTE.CFG", "compress.cfg"}) {
    ASSERT_EQ(::lchown((shared / name).c_str(), kThirdUser, kThirdUser), 0) << name;
  }
  const std::string why = "it belongs to 4242 in a shared folder";
  const std::string file = "shared/SQUISH.CFG";
  const Outcome outcome = check(dir.path(), {file});
  EXPECT_EQ(outcome.out, planted(file, 4, "AREAS.CFG", why) + planted(file, 5, "evil/x.cfg", why) +
                             planted(file, 6, "ROUTE.CFG", why) +
                             planted(file, 7, "compress.cfg", why) + summary(file, 4, 0, 0));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

// A name that leads out of the folder to a password file, as an include,
// or a link to one as the routing file: each is said to be no Squish
// configuration, and none of its words is shown.
TEST(CheckFiles, PasswordFileReachedByANameIsNotQuoted) {
  support::TempDir dir;
  fs::create_directories(dir / "etc");
  fs::create_directories(dir / "ftn" / "squish");
  support::writeFile(dir / "etc" / "shadow", kShadow);
  support::writeFile(dir / "etc" / "master.passwd", kShadow);
  fs::create_symlink("../../etc/master.passwd", dir / "ftn" / "squish" / "route.cfg");
  support::writeFile(dir / "ftn" / "squish" / "SQUISH.CFG",
                     kSystem + "Include ..\\..\\etc\\shadow\nRouting route.cfg\n");
  const std::string file = "ftn/squish/SQUISH.CFG";
  const Outcome outcome = check(dir.path(), {file});
  const std::string notSquish =
      ": it is not a Squish configuration file, and no other rule looks at it\n";
  EXPECT_EQ(outcome.out,
            "ftn/squish/../../etc/shadow:1: error: ftn/squish/../../etc/shadow holds no line that "
            "begins with a keyword Squish knows" +
                notSquish +
                "ftn/squish/route.cfg:1: error: ftn/squish/route.cfg holds no line that begins "
                "with a verb of the routing file" +
                notSquish + summary(file, 2, 0, 0));
  EXPECT_EQ(outcome.out.find("$6$"), std::string::npos);
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
