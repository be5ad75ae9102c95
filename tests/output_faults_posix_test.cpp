// Writing SQUISH.CFG against what a real system throws at it: a full disk, a
// file-size limit, failed flushes and renames, signals, a sticky folder,
// hard links, an ACL, a device, another run at the same time. POSIX hosts:
// the faults are made with mounts, limits, strace, users and host settings.
// Cases that need what this host does not allow say so and are skipped.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "messages.h"
#include "output_cases.h"
#include "platform/platform.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using output_cases::kOld;
using support::cannotWrite;
using support::Outcome;
using Skip = std::optional<std::string>;  // why a case cannot run here

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif

// A user that is neither root nor the one the unprivileged runs use.
constexpr uid_t kThirdUser = 4242;

const std::string& newText() {
  static const std::string text = output_cases::expectedText();
  return text;
}

// One case's work folder and run. What it changes outside its folders
// (mounts, host settings) is undone at its end, before the folders go.
class Scene {
 public:
  Scene() {
    box.input(output_cases::image());
    support::writeFile(box.output(), kOld);
  }
  ~Scene() {
    for (auto undo = undos.rbegin(); undo != undos.rend(); ++undo) {
      (*undo)();
    }
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  support::Sandbox box;
  support::Invocation invocation = box.invocation({"tolvane", "-5d"});
  std::string old = kOld;                        // what SQUISH.CFG holds before the run
  std::vector<fs::path> names = {box.output()};  // every name that shows the result
  std::vector<std::function<void()>> checks;     // more to check after the run
  // The work folder's mode for the run only, for a folder the checks could
  // not read either.
  std::optional<mode_t> workModeDuringRun;
  std::vector<std::function<void()>> undos;
};

std::string failure(const char* what) {
  return std::string(what) + " (" + std::strerror(errno) + ")";
}

Skip mountTmpfs(Scene& scene, const fs::path& at, const std::string& options) {
  if (::mount("tmpfs", at.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return failure("cannot mount a tmpfs here: needs root");
  }
  scene.undos.push_back([at] { ::umount2(at.c_str(), MNT_DETACH); });
  return std::nullopt;
}

// Sets a host-wide setting under /proc/sys and puts the old value back at
// the end of the case.
Skip setHostSetting(Scene& scene, const fs::path& setting, const std::string& value) {
  std::string previous;
  if (!(std::ifstream(setting) >> previous)) {
    return "no " + setting.string() + " here";
  }
  if (!(std::ofstream(setting) << value << '\n')) {
    return "cannot set " + setting.string() + " here: needs root";
  }
  scene.undos.push_back([setting, previous] { std::ofstream(setting) << previous << '\n'; });
  return std::nullopt;
}

// The work folder closed to new files, SQUISH.CFG writable by the run: it is
// written in place.
void closedFolder(Scene& scene) {
  support::giveToUnprivilegedUser(scene.box.output());
  ::chmod(scene.box.workDir().c_str(), 0555);
  scene.invocation.unprivileged = true;
}

// A folder open to all with the sticky bit, owned by a third user, holding
// a writable SQUISH.CFG of `owner`'s; the run is another user, who may
// neither rename over the file nor open it with O_CREAT under
// fs.protected_regular, but could write it.
Skip stickyFolder(Scene& scene, uid_t owner = 0) {
  if (::chown(scene.box.workDir().c_str(), kThirdUser, kThirdUser) != 0 ||
      ::chown(scene.box.output().c_str(), owner, owner) != 0) {
    return failure("cannot give a folder to another user here: needs root");
  }
  ::chmod(scene.box.workDir().c_str(), 01777);
  ::chmod(scene.box.output().c_str(), 0666);
  scene.invocation.unprivileged = true;
  const fs::path output = scene.box.output();
  scene.checks.push_back([output, owner] {
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner) << "the file keeps its owner";
    EXPECT_EQ(info.st_mode & 07777, 0666u);
  });
  return std::nullopt;
}

// The work folder a sticky folder open to all, as /tmp, owned by root, who
// runs the program; SQUISH.CFG made by `plant` and given to a third user
// when `others`. What the third user made there stays as it was.
Skip sharedFolder(Scene& scene, bool others, const std::function<void(const fs::path&)>& plant) {
  if (::geteuid() != 0) {
    return "the other user's files need root to be made";
  }
  fs::remove(scene.box.output());
  ::chmod(scene.box.workDir().c_str(), 01777);
  plant(scene.box.output());
  if (others && ::lchown(scene.box.output().c_str(), kThirdUser, kThirdUser) != 0) {
    return failure("cannot give a name to another user here");
  }
  scene.names.clear();
  const fs::path output = scene.box.output();
  const struct stat before = [&] {
    struct stat info {};
    ::lstat(output.c_str(), &info);
    return info;
  }();
  scene.checks.push_back([output, before] {
    struct stat after {};
    ASSERT_EQ(::lstat(output.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the name stays what it was";
    EXPECT_EQ(after.st_uid, before.st_uid);
  });
  return std::nullopt;
}

// A file only root may read, named by a link SQUISH.CFG in the shared
// folder; the file is one of the names that show the result.
std::function<Skip(Scene&)> linkToRootOnlyFile(bool others) {
  return [others](Scene& scene) {
    const fs::path target = scene.box.feDir() / "root-only";
    support::writeFile(target, std::string("root's own\n"));
    ::chmod(target.c_str(), 0600);
    Skip why =
        sharedFolder(scene, others, [&](const fs::path& at) { fs::create_symlink(target, at); });
    scene.old = "root's own\n";
    scene.names = {target};
    return why;
  };
}

std::function<Skip(Scene&)> danglingLink(bool others) {
  return [others](Scene& scene) {
    const fs::path target = scene.box.feDir() / "chosen-by-the-link";
    Skip why =
        sharedFolder(scene, others, [&](const fs::path& at) { fs::create_symlink(target, at); });
    if (others) {
      scene.checks.push_back([target] { EXPECT_FALSE(fs::exists(target)) << "nothing made"; });
    } else {
      scene.names = {target};
    }
    return why;
  };
}

// Makes `at` a hard link to `target` as the user `uid`, as anyone may where
// fs.protected_hardlinks is 0.
void linkAs(uid_t uid, const fs::path& target, const fs::path& at) {
  const std::string from = target.string();
  const std::string to = at.string();
  const pid_t child = ::fork();
  if (child == 0) {
    const bool linked = ::setgroups(0, nullptr) == 0 && ::setgid(uid) == 0 && ::setuid(uid) == 0 &&
                        ::link(from.c_str(), to.c_str()) == 0;
    ::_exit(linked ? 0 : 1);
  }
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    throw std::runtime_error("user " + std::to_string(uid) + " cannot link " + from);
  }
}

// A file only root may read and write, which the planted names lead to.
fs::path rootOnlyFile(const support::Sandbox& box) {
  const fs::path file = box.feDir() / "root-only";
  support::writeFile(file, std::string("root's own\n"));
  ::chmod(file.c_str(), 0600);
  return file;
}

// The file only root may read, linked as SQUISH.CFG into the shared folder
// by a third user: the name is root's, as the file is, and has two links.
Skip othersHardLinkToRootOnlyFile(Scene& scene) {
  if (Skip why = setHostSetting(scene, "/proc/sys/fs/protected_hardlinks", "0")) {
    return why;
  }
  const fs::path target = rootOnlyFile(scene.box);
  Skip why =
      sharedFolder(scene, false, [&](const fs::path& at) { linkAs(kThirdUser, target, at); });
  scene.old = "root's own\n";
  scene.names = {target};
  return why;
}

// Root's own link SQUISH.CFG leads through a link that a third user made in
// another shared folder to the file only root may read.
Skip linkThroughOthersLink(Scene& scene) {
  if (::geteuid() != 0) {
    return "the other user's files need root to be made";
  }
  const fs::path shared = scene.box.feDir() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path target = rootOnlyFile(scene.box);
  fs::create_symlink(target, shared / "theirs");
  if (::lchown((shared / "theirs").c_str(), kThirdUser, kThirdUser) != 0) {
    return failure("cannot give a name to another user here");
  }
  fs::remove(scene.box.output());
  fs::create_symlink(shared / "theirs", scene.box.output());
  scene.old = "root's own\n";
  scene.names = {target};
  return std::nullopt;
}

void makeFifo(const fs::path& at) {
  if (::mkfifo(at.c_str(), 0666) != 0) {
    throw std::runtime_error("mkfifo failed");
  }
}

// The other user's FIFO with a reader waiting: the run never opens it, so
// nothing reaches the reader.
Skip othersFifoWithReader(Scene& scene) {
  if (Skip why = sharedFolder(scene, true, makeFifo)) {
    return why;
  }
  const int reader = ::open(scene.box.output().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  scene.undos.push_back([reader] { ::close(reader); });
  scene.checks.push_back([reader] {
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "the reader got the text";
  });
  return std::nullopt;
}

// A reader of the FIFO in a thread of the test: it takes `most` bytes, or
// all when none, and then leaves. `got` holds what it read. The pipe holds
// one page, so that a reader leaving early finds the run still writing.
std::function<void()> readFifo(Scene& scene, std::optional<std::size_t> most,
                               std::shared_ptr<std::string> got) {
  const fs::path fifo = scene.box.output();
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);
  // poll tells of the end only once a writer has come and gone; it gives up
  // after a while on a run that never writes.
  auto thread = std::make_shared<std::thread>([reader, most, got] {
    char buffer[100];
    pollfd ready{reader, POLLIN, 0};
    while (!most || got->size() < *most) {
      if (::poll(&ready, 1, 20000) <= 0) {
        break;
      }
      const std::size_t want = most ? std::min(sizeof buffer, *most - got->size()) : sizeof buffer;
      const ssize_t n = ::read(reader, buffer, want);
      if (n == 0 || (n < 0 && errno != EAGAIN)) {
        break;
      }
      if (n > 0) {
        got->append(buffer, static_cast<std::size_t>(n));
      }
    }
    ::close(reader);
  });
  const std::function<void()> join = [thread] {
    if (thread->joinable()) {
      thread->join();
    }
  };
  scene.undos.push_back(join);
  return join;
}

Skip fileSizeLimit(Scene& scene, std::uint64_t limit) {
  scene.invocation.fileSizeLimit = limit;
  return std::nullopt;
}

Skip hardLink(Scene& scene) {
  scene.names.push_back(scene.box.workDir() / "SQUISH.BAK");
  fs::create_hard_link(scene.box.output(), scene.names.back());
  return std::nullopt;
}

Skip traced(Scene& scene, std::vector<std::string> options) {
  if (const Skip why = support::whyNoTrace()) {
    return why;
  }
  scene.invocation.trace = support::Trace{std::move(options), scene.box.feDir() / "trace"};
  return std::nullopt;
}

std::string accessAcl(const fs::path& path) {
  char bytes[1024];
  const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", bytes, sizeof bytes);
  return size < 0 ? std::string() : std::string(bytes, static_cast<std::size_t>(size));
}

// The work folder a freshly made ext4 file system, mounted from an image
// through a loop device, marked append-only or immutable (chattr's letter
// `mark`), with the old SQUISH.CFG in it when `withFile`.
Skip markedFolder(Scene& scene, char mark, bool withFile) {
  const fs::path image = scene.box.feDir() / "folder.img";
  const fs::path work = scene.box.workDir();
  support::writeFile(image, std::string());
  if (!support::extendSparse(image, 4u << 20)) {
    return "no room for a file system image";
  }
  const std::string quiet = " >/dev/null 2>&1";
  if (std::system(("mkfs.ext4 -q -F '" + image.string() + "'" + quiet).c_str()) != 0) {
    return "mkfs.ext4 cannot make a file system here (Debian package e2fsprogs)";
  }
  if (std::system(
          ("mount -o loop '" + image.string() + "' '" + work.string() + "'" + quiet).c_str()) !=
      0) {
    return "cannot mount a file system image here: needs root and a loop device";
  }
  const std::string unmark = std::string("chattr -") + mark + " '" + work.string() + "'" + quiet;
  scene.undos.push_back([work, unmark] {
    [[maybe_unused]] const int unmarked = std::system(unmark.c_str());
    ::umount2(work.c_str(), MNT_DETACH);
  });
  ::chmod(work.c_str(), 0777);
  if (withFile) {
    support::writeFile(scene.box.output(), kOld);
  } else {
    scene.names.clear();
    scene.checks.push_back([output = scene.box.output(), mark] {
      if (mark == 'a') {
        EXPECT_EQ(support::readFile(output), newText()) << "made under its own name";
      } else {
        EXPECT_FALSE(fs::exists(output));
      }
    });
  }
  const std::string command = std::string("chattr +") + mark + " '" + work.string() + "'" + quiet;
  if (std::system(command.c_str()) != 0) {
    return "chattr cannot mark a folder here";
  }
  return std::nullopt;
}

unsigned modeOf(const fs::path& path) {
  return static_cast<unsigned>(fs::symlink_status(path).permissions());
}

// The text of a file, in one piece.
class OnePiece final : public tolvane::platform::FileText {
 public:
  explicit OnePiece(std::string text) : text_(std::move(text)) {}
  bool writeTo(tolvane::platform::TextSink& sink) override { return sink.write(text_); }

 private:
  std::string text_;
};

// Runs replaceFile in `dir` under `mask`, as a writer of NODES.CFG would.
bool replaceIn(const fs::path& dir, unsigned mask, std::uint32_t mode) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const mode_t previous = ::umask(static_cast<mode_t>(mask));
  OnePiece text("Password 2:240/2 SECRET\r\n");
  const bool replaced = tolvane::platform::replaceFile("NODES.CFG", text, mode);
  ::umask(previous);
  fs::current_path(back);
  return replaced;
}

// A private mode for a new file is given exactly, whatever the umask; a
// plain one loses the umask's bits. A file that exists keeps its own.
TEST(OutputModes, NewFileGetsTheModeAskedFor) {
  for (const unsigned mask : {0u, 022u, 077u, 0277u}) {
    for (const std::uint32_t mode : {0600u, 0666u}) {
      const support::TempDir dir;
      ASSERT_TRUE(replaceIn(dir.path(), mask, mode));
      EXPECT_EQ(modeOf(dir / "NODES.CFG"), mode == 0600 ? 0600u : 0666u & ~mask)
          << "umask " << mask << ", mode " << mode;
      EXPECT_EQ(support::listDir(dir.path()), std::vector<std::string>{"NODES.CFG"});
    }
  }
  const support::TempDir dir;
  support::writeFile(dir / "NODES.CFG", kOld);
  fs::permissions(dir / "NODES.CFG", static_cast<fs::perms>(0644));
  ASSERT_TRUE(replaceIn(dir.path(), 0, 0600));
  EXPECT_EQ(modeOf(dir / "NODES.CFG"), 0644u);
}

// A folder's default ACL applies to a new private file as the system
// applies it to any file created with that mode.
TEST(OutputModes, NewPrivateFileTakesTheFoldersDefaultAcl) {
  const support::TempDir dir;
  const std::string command = "setfacl -d -m u:4242:rw '" + dir.path().string() + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) {
    GTEST_SKIP() << "setfacl cannot set a default ACL here (Debian package acl)";
  }
  const fs::path reference = dir / "REFERENCE";
  const mode_t previous = ::umask(077);
  const int fd = ::open(reference.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ::umask(previous);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(replaceIn(dir.path(), 077, 0600));
  EXPECT_EQ(modeOf(dir / "NODES.CFG"), modeOf(reference));
  EXPECT_EQ(accessAcl(dir / "NODES.CFG"), accessAcl(reference));
  EXPECT_FALSE(accessAcl(reference).empty()) << "the folder's default ACL applied";
}

// How a run ends: converted; failed with the old file as it was; or failed
// after the new text was put in place (the folder could not be flushed).
enum class Ends { Converted, FailsKeepingOld, FailsAfterReplacing };

struct FaultCase : support::Row {
  std::function<Skip(Scene&)> setUp;
  Ends ends;
};

class OutputFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(OutputFaults, LeaveTheOldFileOrTheWholeNewOne) {
  Scene scene;
  if (const Skip why = GetParam().setUp(scene)) {
    GTEST_SKIP() << *why;
  }
  const std::vector<std::string> before = support::listDir(scene.box.workDir());
  if (scene.workModeDuringRun) {
    ::chmod(scene.box.workDir().c_str(), *scene.workModeDuringRun);
  }
  const Outcome outcome = scene.box.run(scene.invocation);
  if (scene.workModeDuringRun) {
    ::chmod(scene.box.workDir().c_str(), 0777);
  }
  const bool fails = GetParam().ends != Ends::Converted;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, fails ? cannotWrite("tolvane") : "") << outcome.tracer;
  EXPECT_EQ(outcome.status, fails ? 46 : 0);
  EXPECT_EQ(outcome.signal, 0);
  const std::string& left = GetParam().ends == Ends::FailsKeepingOld ? scene.old : newText();
  for (const fs::path& name : scene.names) {
    EXPECT_EQ(support::readFile(name), left) << name;
  }
  // A run that wrote made the name where there was none.
  std::vector<std::string> after = before;
  if (GetParam().ends != Ends::FailsKeepingOld &&
      std::find(after.begin(), after.end(), "SQUISH.CFG") == after.end()) {
    after.insert(std::lower_bound(after.begin(), after.end(), "SQUISH.CFG"), "SQUISH.CFG");
  }
  EXPECT_EQ(support::listDir(scene.box.workDir()), after) << "nothing left beside it";
  for (const auto& check : scene.checks) {
    check();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writing, OutputFaults,
    testing::Values(
        // No inode left for a temporary: the run fails, though writing the
        // file itself might have fitted.
        FaultCase{"NoFreeInodes",
                  [](Scene& scene) -> Skip {
                    const fs::path work = scene.box.workDir();
                    if (Skip why = mountTmpfs(scene, work, "size=64k,nr_inodes=3,mode=0777")) {
                      return why;
                    }
                    support::writeFile(scene.box.output(), kOld);
                    for (int i = 0;; ++i) {
                      const fs::path filler = work / ("filler" + std::to_string(i));
                      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                      if (fd < 0) {
                        break;
                      }
                      ::close(fd);
                    }
                    return std::nullopt;
                  },
                  Ends::FailsKeepingOld},
        FaultCase{"LimitWithSigxfszAtDefault",
                  [](Scene& scene) {
                    scene.invocation.sigxfszIgnored = false;
                    return fileSizeLimit(scene, 100);
                  },
                  Ends::FailsKeepingOld},
        // In place, stopped part-way: the old bytes go back.
        FaultCase{"HardLinkedFileStoppedPartWay",
                  [](Scene& scene) {
                    hardLink(scene);
                    return fileSizeLimit(scene, 100);
                  },
                  Ends::FailsKeepingOld},
        FaultCase{"ClosedFolderStoppedPartWay",
                  [](Scene& scene) {
                    closedFolder(scene);
                    return fileSizeLimit(scene, 100);
                  },
                  Ends::FailsKeepingOld},
        // An old file longer than the limit: what was overwritten goes back,
        // the rest was never touched.
        FaultCase{"ClosedFolderOldFileLongerThanLimit",
                  [](Scene& scene) {
                    scene.old = std::string(600, 'o') + "\r\n";
                    support::writeFile(scene.box.output(), scene.old);
                    closedFolder(scene);
                    return fileSizeLimit(scene, 200);
                  },
                  Ends::FailsKeepingOld},
        FaultCase{"HardLinkedFileKeepsItsLinks", hardLink, Ends::Converted},
        // A folder that lets nothing be renamed or removed gets no
        // temporary; an append-only one takes a new name.
        FaultCase{"AppendOnlyFolderWithFile",
                  [](Scene& scene) { return markedFolder(scene, 'a', true); }, Ends::Converted},
        FaultCase{"AppendOnlyFolderWithoutFile",
                  [](Scene& scene) { return markedFolder(scene, 'a', false); }, Ends::Converted},
        FaultCase{"ImmutableFolderWithFile",
                  [](Scene& scene) { return markedFolder(scene, 'i', true); }, Ends::Converted},
        FaultCase{"ImmutableFolderWithoutFile",
                  [](Scene& scene) { return markedFolder(scene, 'i', false); },
                  Ends::FailsKeepingOld},
        // Another user's file in a sticky folder is left alone, whoever runs;
        // one of the folder's owner's is written in place.
        FaultCase{"StickyFolderOfAnotherUser", [](Scene& scene) { return stickyFolder(scene); },
                  Ends::FailsKeepingOld},
        FaultCase{"StickyFolderUnderProtectedRegular",
                  [](Scene& scene) {
                    if (Skip why = stickyFolder(scene)) {
                      return why;
                    }
                    return setHostSetting(scene, "/proc/sys/fs/protected_regular", "2");
                  },
                  Ends::FailsKeepingOld},
        FaultCase{"StickyFolderOwnersFileIsWrittenInPlace",
                  [](Scene& scene) { return stickyFolder(scene, kThirdUser); }, Ends::Converted},
        // Root in a sticky folder open to all (as /tmp) where another user
        // planted SQUISH.CFG: nothing is written, made or opened.
        FaultCase{"OtherUsersLinkToRootOnlyFile", linkToRootOnlyFile(true), Ends::FailsKeepingOld},
        FaultCase{"OtherUsersDanglingLink", danglingLink(true), Ends::FailsKeepingOld},
        FaultCase{"OtherUsersFifoWithoutReader",
                  [](Scene& scene) { return sharedFolder(scene, true, makeFifo); },
                  Ends::FailsKeepingOld},
        FaultCase{"OtherUsersFifoWithReader", othersFifoWithReader, Ends::FailsKeepingOld},
        // Anyone may link a file into such a folder: a file with other hard
        // links there is refused, whoever owns it.
        FaultCase{"OtherUsersHardLinkToRootOnlyFileProtectedHardlinksOff",
                  othersHardLinkToRootOnlyFile, Ends::FailsKeepingOld},
        FaultCase{"OwnHardLinkedFileInSharedFolder",
                  [](Scene& scene) {
                    const fs::path second = scene.box.workDir() / "SQUISH.BAK";
                    Skip why = sharedFolder(scene, false, [&](const fs::path& at) {
                      support::writeFile(at, kOld);
                      fs::create_hard_link(at, second);
                    });
                    scene.names = {scene.box.output(), second};
                    return why;
                  },
                  Ends::FailsKeepingOld},
        // Each name on the way is judged in its own folder.
        FaultCase{"OwnLinkThroughOtherUsersLink", linkThroughOthersLink, Ends::FailsKeepingOld},
        FaultCase{"OtherUsersFile",
                  [](Scene& scene) {
                    Skip why = sharedFolder(scene, true, [](const fs::path& at) {
                      support::writeFile(at, kOld);
                      ::chmod(at.c_str(), 0666);
                    });
                    scene.names = {scene.box.output()};
                    return why;
                  },
                  Ends::FailsKeepingOld},
        // The same names of the running user's own are written as anywhere.
        FaultCase{"OwnLinkToRootOnlyFile", linkToRootOnlyFile(false), Ends::Converted},
        FaultCase{"OwnDanglingLinkMakesItsFile", danglingLink(false), Ends::Converted},
        FaultCase{"OwnFifoWithReader",
                  [](Scene& scene) -> Skip {
                    if (Skip why = sharedFolder(scene, false, makeFifo)) {
                      return why;
                    }
                    auto got = std::make_shared<std::string>();
                    const std::function<void()> join = readFifo(scene, std::nullopt, got);
                    scene.checks.push_back([got, join] {
                      join();
                      EXPECT_EQ(*got, newText());
                    });
                    return std::nullopt;
                  },
                  Ends::Converted},
        // A reader that leaves early breaks the pipe: a write failure, not
        // a run killed by SIGPIPE.
        FaultCase{"FifoReaderLeavesEarly",
                  [](Scene& scene) -> Skip {
                    fixture::Image longer = output_cases::image();
                    longer.areas.resize(300, longer.areas.front());
                    scene.box.input(longer);
                    fs::remove(scene.box.output());
                    makeFifo(scene.box.output());
                    scene.names.clear();
                    readFifo(scene, 100, std::make_shared<std::string>());
                    return std::nullopt;
                  },
                  Ends::FailsKeepingOld},
        // The rename over a mount point is refused (EBUSY); the mounted file
        // is written in place.
        FaultCase{"FileMountedOver",
                  [](Scene& scene) -> Skip {
                    const fs::path mounted = scene.box.feDir() / "mounted.cfg";
                    support::writeFile(mounted, kOld);
                    const fs::path output = scene.box.output();
                    if (::mount(mounted.c_str(), output.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                      return failure("cannot bind-mount a file here: needs root");
                    }
                    scene.undos.push_back([output] { ::umount2(output.c_str(), MNT_DETACH); });
                    scene.names.push_back(mounted);
                    return std::nullopt;
                  },
                  Ends::Converted},
        FaultCase{"AclIsKept",
                  [](Scene& scene) -> Skip {
                    const fs::path output = scene.box.output();
                    const std::string command = "setfacl -m u:" + std::to_string(kThirdUser) +
                                                ":rw '" + output.string() + "' 2>/dev/null";
                    if (std::system(command.c_str()) != 0) {
                      return "setfacl cannot set an ACL here (Debian package acl)";
                    }
                    const std::string acl = accessAcl(output);
                    scene.checks.push_back([output, acl] { EXPECT_EQ(accessAcl(output), acl); });
                    return std::nullopt;
                  },
                  Ends::Converted},
        // A folder the run cannot open to flush is no failure.
        FaultCase{"FolderThatCannotBeRead",
                  [](Scene& scene) {
                    support::giveToUnprivilegedUser(scene.box.output());
                    scene.workModeDuringRun = 0333;
                    scene.invocation.unprivileged = true;
                    return std::nullopt;
                  },
                  Ends::Converted},
        FaultCase{"DevNull",
                  [](Scene& scene) -> Skip {
                    const fs::path output = scene.box.output();
                    fs::remove(output);
                    fs::create_symlink("/dev/null", output);
                    scene.names.clear();
                    scene.checks.push_back([output] { EXPECT_TRUE(fs::is_symlink(output)); });
                    return std::nullopt;
                  },
                  Ends::Converted},
        // Faults made by strace.
        FaultCase{
            "TemporaryFlushFails",
            [](Scene& scene) {
              return traced(scene, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"});
            },
            Ends::FailsKeepingOld},
        FaultCase{
            "FolderFlushFails",
            [](Scene& scene) {
              return traced(scene, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"});
            },
            Ends::FailsAfterReplacing},
        FaultCase{"RenameRefusedIsWrittenInPlace",
                  [](Scene& scene) {
                    return traced(scene, {"-e", "trace=?rename,?renameat,?renameat2", "-e",
                                          "inject=?rename,?renameat,?renameat2:error=EPERM"});
                  },
                  Ends::Converted},
        FaultCase{"RenameFails",
                  [](Scene& scene) {
                    return traced(scene, {"-e", "trace=?rename,?renameat,?renameat2", "-e",
                                          "inject=?rename,?renameat,?renameat2:error=EIO"});
                  },
                  Ends::FailsKeepingOld},
        FaultCase{
            "InPlaceFlushFails",
            [](Scene& scene) {
              closedFolder(scene);
              return traced(scene, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=1"});
            },
            Ends::FailsKeepingOld},
        // The flush after the cut to a shorter text: the whole new text is in
        // place, and the failure is told.
        FaultCase{
            "InPlaceFlushAfterTheCutFails",
            [](Scene& scene) {
              scene.old = std::string(newText().size() + 500, 'o');
              support::writeFile(scene.box.output(), scene.old);
              closedFolder(scene);
              return traced(scene, {"-e", "trace=fsync", "-e", "inject=fsync:error=EIO:when=2"});
            },
            Ends::FailsAfterReplacing}),
    support::RowName());

// The system call of a line of strace -f: what follows the process number
// that strace puts in front once there is more than one process.
std::string_view tracedCall(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at]))) {
    ++at;
  }
  if (at > 0) {
    while (at < line.size() && line[at] == ' ') {
      ++at;
    }
  }
  return line.substr(at);
}

// The double-quoted texts of a traced call, in order (file names here hold
// no quotes).
std::vector<std::string> quotedTexts(std::string_view call) {
  std::vector<std::string> texts;
  for (std::size_t open = call.find('"'); open != std::string_view::npos;) {
    const std::size_t close = call.find('"', open + 1);
    if (close == std::string_view::npos) {
      break;
    }
    texts.emplace_back(call.substr(open + 1, close - open - 1));
    open = call.find('"', close + 1);
  }
  return texts;
}

// The order that makes a power cut harmless: the temporary is on disk before
// it takes the name, and the name is on disk before the run ends.
TEST(OutputDurability, FlushRenameFlushInThatOrder) {
  Scene scene;
  if (const Skip why =
          traced(scene, {"-y", "-e", "trace=fsync,fdatasync,?rename,?renameat,?renameat2"})) {
    GTEST_SKIP() << *why;
  }
  ASSERT_EQ(scene.box.run(scene.invocation).status, 0);
  const std::string trace = support::readFile(scene.invocation.trace->output);
  // Each flush and rename of SQUISH.CFG, its temporary or its folder, as
  // "fsync <name>" or "rename <from> <to>"; strace shows a descriptor's file
  // by its full path (-y).
  const std::string work = fs::canonical(scene.box.workDir()).string();
  std::vector<std::string> steps;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string_view call = tracedCall(line);
    if (call.starts_with("fsync(") || call.starts_with("fdatasync(")) {
      const std::size_t open = call.find('<');
      const std::size_t close = call.find('>', open);
      if (open == std::string_view::npos || close == std::string_view::npos) {
        continue;
      }
      const std::string file(call.substr(open + 1, close - open - 1));
      if (file == work) {
        steps.push_back("fsync <folder>");
      } else if (file.starts_with(work + "/SQUISH.CFG")) {
        steps.push_back("fsync " + file.substr(work.size() + 1));
      }
    } else if (call.starts_with("rename")) {
      const std::vector<std::string> names = quotedTexts(call);
      if (names.size() >= 2 && names.front().starts_with("SQUISH.CFG") &&
          names.back() == "SQUISH.CFG") {
        steps.push_back("rename " + names.front() + " " + names.back());
      }
    }
  }
  ASSERT_EQ(steps.size(), 3u) << trace;
  const std::string temporary = steps[0].substr(std::string_view("fsync ").size());
  EXPECT_TRUE(temporary.size() == 25 && temporary.starts_with("SQUISH.CFG.tolvane-") &&
              std::all_of(temporary.begin() + 19, temporary.end(),
                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
      << trace;
  EXPECT_EQ(steps[1], "rename " + steps[0].substr(6) + " SQUISH.CFG") << trace;
  EXPECT_EQ(steps[2], "fsync <folder>") << trace;
}

// A signal that arrives once the text is written, before it is put in place.
// strace holds the run for a second after its write; the signal sent then
// is delivered when the run resumes.
struct SignalCase : support::Row {
  int signal;
  bool inPlace;  // the folder is closed to new files
};

class OutputSignals : public testing::TestWithParam<SignalCase> {};

// Starts the run held by strace after each write, and returns once it is
// seen held after writing the text: a file in the work folder begins with
// it. Nothing when strace cannot hold it here.
std::optional<support::Running> heldAfterWrite(Scene& scene, Skip& why) {
  why = traced(scene, {"-e", "trace=write", "-e", "inject=write:delay_exit=1000000"});
  if (why) {
    return std::nullopt;
  }
  support::Running run = support::startTolvane(scene.invocation);
  const auto written = [&] {
    for (const std::string& name : support::listDir(scene.box.workDir())) {
      if (support::readFile(scene.box.workDir() / name).starts_with(newText())) {
        return true;
      }
    }
    return false;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool held = written();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    held = written();
  }
  EXPECT_TRUE(held) << "the run was never seen held after its write";
  return run;
}

TEST_P(OutputSignals, EndTheRunWithTheOldFileOrTheWholeNewOne) {
  Scene scene;
  if (GetParam().inPlace) {
    // Longer than the new text: a run ended before cutting it would leave
    // the old file's end behind the new text.
    scene.old = std::string(newText().size() + 500, 'o');
    support::writeFile(scene.box.output(), scene.old);
    closedFolder(scene);
  }
  Skip why;
  std::optional<support::Running> held = heldAfterWrite(scene, why);
  if (why) {
    GTEST_SKIP() << *why;
  }
  support::Running& run = *held;
  run.signal(GetParam().signal);
  const Outcome outcome = run.wait();
  EXPECT_EQ(outcome.signal, GetParam().signal) << outcome.err << outcome.tracer;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  // Through a temporary the run ends before the rename; in place the signal
  // waits until the file is whole.
  EXPECT_EQ(scene.box.squish(), GetParam().inPlace ? newText() : scene.old);
  EXPECT_EQ(support::listDir(scene.box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

INSTANTIATE_TEST_SUITE_P(
    Writing, OutputSignals,
    testing::Values(SignalCase{"Interrupt", SIGINT, false}, SignalCase{"Terminate", SIGTERM, false},
                    SignalCase{"HangUp", SIGHUP, false}, SignalCase{"Quit", SIGQUIT, false},
                    SignalCase{"UserSignal1", SIGUSR1, false},
                    SignalCase{"UserSignal2", SIGUSR2, false}, SignalCase{"Alarm", SIGALRM, false},
                    SignalCase{"VirtualAlarm", SIGVTALRM, false},
                    SignalCase{"ProfilingAlarm", SIGPROF, false},
                    SignalCase{"CpuTimeLimit", SIGXCPU, false},
                    SignalCase{"BrokenPipeOutsideTheWrite", SIGPIPE, false},
                    SignalCase{"InterruptInPlace", SIGINT, true},
                    SignalCase{"TerminateInPlace", SIGTERM, true}),
    support::RowName());

// A run killed by SIGKILL cannot remove its temporary; the next run in the
// folder does, since nobody holds its lock. The temporary of a run that is
// still writing it is left alone.
struct TemporaryCase : support::Row {
  bool killed;  // the run holding its temporary is killed before the next starts
};

class OutputTemporaries : public testing::TestWithParam<TemporaryCase> {};

TEST_P(OutputTemporaries, OnlyTheDeadRunsTemporaryIsRemoved) {
  Scene scene;
  Skip why;
  std::optional<support::Running> held = heldAfterWrite(scene, why);
  if (why) {
    GTEST_SKIP() << *why;
  }
  if (GetParam().killed) {
    held->signal(SIGKILL);
    EXPECT_EQ(held->wait().signal, SIGKILL);
  }
  const std::vector<std::string> during = support::listDir(scene.box.workDir());
  ASSERT_EQ(during.size(), 2u) << "SQUISH.CFG and the held run's temporary";
  const Outcome next = scene.box.run({"tolvane", "-4d"});
  EXPECT_EQ(next.status, 0) << next.err;
  if (GetParam().killed) {
    EXPECT_EQ(scene.box.squish(), output_cases::expectedText("-4d"));
  } else {
    EXPECT_EQ(support::listDir(scene.box.workDir()), during) << "the live run's temporary is kept";
    EXPECT_EQ(held->wait().status, 0);
    EXPECT_EQ(scene.box.squish(), newText()) << "the held run wrote last";
  }
  EXPECT_EQ(support::listDir(scene.box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

INSTANTIATE_TEST_SUITE_P(Writing, OutputTemporaries,
                         testing::Values(TemporaryCase{"KilledRunsRemovedByTheNextRun", true},
                                         TemporaryCase{"LiveRunsKept", false}),
                         support::RowName());

// Whether the process `pid` waits for a flock (a "->" line of /proc/locks).
bool waitsForLock(int pid) {
  std::ifstream locks("/proc/locks");
  const std::string mark = " " + std::to_string(pid) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("-> FLOCK") != std::string::npos && line.find(mark) != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Whether the process `pid` is stopped by a signal: then it has left the
// lock's wait, and cannot take the lock until it goes on.
bool stopped(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

bool eventually(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A run writing through a link and a run in the link's target folder,
// which writes through a temporary, both held at the target's lock. The
// second takes it first and renames; the first, let go only then, finds
// the name no longer names the file it locked and writes the new file: its
// text, the last written, is what stays.
TEST(OutputConcurrency, RunThroughLinkAndRunRenamingLeaveTheLastText) {
  Scene scene;
  const fs::path there = scene.box.feDir() / "there";
  fs::create_directory(there);
  const fs::path target = there / "SQUISH.CFG";
  support::writeFile(target, kOld);
  fs::remove(scene.box.output());
  fs::create_symlink(target, scene.box.output());
  const int holder = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  support::Running throughLink = support::startTolvane(scene.invocation);
  ASSERT_TRUE(eventually([&] { return waitsForLock(throughLink.pid()); }));
  throughLink.signal(SIGSTOP);
  // Until it has stopped, the lock let go below could still be its own: a
  // woken waiter takes the lock before it sees the signal.
  ASSERT_TRUE(eventually([&] { return stopped(throughLink.pid()); }));
  support::Invocation renamingInvocation = scene.invocation;
  renamingInvocation.cwd = there;
  renamingInvocation.argv = {"tolvane", "-4d"};
  support::Running renaming = support::startTolvane(renamingInvocation);
  EXPECT_TRUE(eventually([&] { return waitsForLock(renaming.pid()); }))
      << "the rename waits for the lock";
  ::flock(holder, LOCK_UN);
  const Outcome renamed = renaming.wait();
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(support::readFile(target), output_cases::expectedText("-4d"));
  throughLink.signal(SIGCONT);
  const Outcome linked = throughLink.wait();
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_EQ(support::readFile(target), newText()) << "the text written last stays";
  char old[64] = {};
  EXPECT_EQ(::pread(holder, old, sizeof old, 0), static_cast<ssize_t>(kOld.size()))
      << "the replaced file was not written after its rename";
  ::close(holder);
  EXPECT_TRUE(fs::is_symlink(scene.box.output()));
  EXPECT_EQ(support::listDir(there), std::vector<std::string>{"SQUISH.CFG"});
  EXPECT_EQ(support::listDir(scene.box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

// Whether the process `pid` stays in an openat for a while, as strace's
// delay_enter holds it there: /proc shows the call it is in.
bool heldInOpenat(int pid) {
  const auto inOpenat = [pid] {
    long number = -1;
    std::ifstream("/proc/" + std::to_string(pid) + "/syscall") >> number;
    return number == SYS_openat;
  };
  if (!inOpenat()) {
    return false;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return inOpenat();
}

// Root's own link SQUISH.CFG names a file not there yet in another shared
// folder. While the run is held just before it makes the file, a third user
// puts there a link to a name of their choosing: the run makes nothing
// through it, and writes nothing.
TEST(OutputRaces, NameMadeWhileTheFileIsMadeThroughALink) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the other user's files need root to be made";
  }
  Scene scene;
  const fs::path shared = scene.box.feDir() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path target = shared / "SQUISH.CFG";
  fs::remove(scene.box.output());
  fs::create_symlink(target, scene.box.output());
  // Held where the file is made: strace matches each name as the call
  // gives it.
  if (const Skip why =
          traced(scene, {"-e", "trace=openat", "-P", "SQUISH.CFG", "-P", target.string(), "-e",
                         "inject=openat:delay_enter=2000000"})) {
    GTEST_SKIP() << *why;
  }
  support::Running run = support::startTolvane(scene.invocation);
  ASSERT_TRUE(eventually([&] { return heldInOpenat(run.pid()); }));
  const fs::path chosen = scene.box.feDir() / "chosen-by-them";
  fs::create_symlink(chosen, target);
  ASSERT_EQ(::lchown(target.c_str(), kThirdUser, kThirdUser), 0);
  const Outcome outcome = run.wait();
  EXPECT_EQ(outcome.err, cannotWrite("tolvane")) << outcome.tracer;
  EXPECT_EQ(outcome.status, 46);
  EXPECT_FALSE(fs::exists(chosen)) << "made through their link";
  EXPECT_TRUE(fs::is_symlink(target));
}

// The peak of a run beside a huge file against that beside a small one.
// Under an emulator the peak is the emulator's, and the forked copy of the
// test program, itself emulated, counts in it too: that copy grows as the
// tests run, so there the figures tell nothing of the program.
void expectPeaksAlike(std::uint64_t small, std::uint64_t huge) {
  if (support::emulatorWords().empty()) {
    EXPECT_LE(huge, small + 4096) << "KiB at the peak";
  }
}

// An old file of 3 GiB behind a link, under an address-space limit of about
// 1 GB: written in place, it costs no more memory than a small one.
TEST(OutputMemory, HugeOldFileBehindLinkCostsWhatASmallOneDoes) {
  std::uint64_t peak[2] = {};
  for (const bool huge : {false, true}) {
    Scene scene;
    const fs::path target = scene.box.feDir() / "real-squish.cfg";
    support::writeFile(target, kOld);
    if (huge && !support::extendSparse(target, std::uint64_t{3} << 30)) {
      GTEST_SKIP() << "this file system holds no sparse file of 3 GiB";
    }
    fs::remove(scene.box.output());
    fs::create_symlink(target, scene.box.output());
    // AddressSanitizer and an emulator reserve more address space than the
    // limit lets; the peak still tells.
    if (!kAddressSanitizer && support::emulatorWords().empty()) {
      scene.invocation.addressSpaceLimit = std::uint64_t{1000000} * 1024;
    }
    const Outcome outcome = scene.box.run(scene.invocation);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(support::readFile(target), newText());
    peak[huge] = outcome.peakKiB;
  }
  expectPeaksAlike(peak[0], peak[1]);
}

// Two runs at once on a file written in place: each result is one whole
// text, never one text with the other's leftover lines.
TEST(OutputConcurrency, InPlaceRunsNeverMixTheirTexts) {
  Scene scene;
  closedFolder(scene);
  const std::string five = newText();
  const std::string four = output_cases::expectedText("-4d");
  support::Invocation fourD = scene.invocation;
  fourD.argv = {"tolvane", "-4d"};
  for (int pair = 0; pair < 40; ++pair) {
    support::Running first = support::startTolvane(scene.invocation);
    support::Running second = support::startTolvane(fourD);
    const Outcome a = first.wait();
    const Outcome b = second.wait();
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    const std::string result = scene.box.squish().value_or("");
    ASSERT_TRUE(result == five || result == four) << "pair " << pair << ":\n" << result;
  }
  EXPECT_EQ(support::listDir(scene.box.workDir()), std::vector<std::string>{"SQUISH.CFG"});
}

}  // namespace

// tolvane-nodes reads the SQUISH.CFG and ROUTE.CFG it finds before it
// writes. A FIFO under either name is no file to keep: it is never waited on
// (nobody writes to it here), never read and never replaced.
struct OldFifoCase : support::Row {
  std::string file;
  int status;
  std::string err;
};

class NodesBesideAFifo : public testing::TestWithParam<OldFifoCase> {};

TEST_P(NodesBesideAFifo, IsLeftAloneAndNeverWaitedOn) {
  const OldFifoCase& c = GetParam();
  support::Sandbox box;
  if (c.file != "SQUISH.CFG") {
    support::writeFile(box.workDir() / "SQUISH.CFG", support::baseSquish("2:240/1.0"));
  }
  makeFifo(box.workDir() / c.file);
  fixture::Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {
      {.zone = 2, .net = 240, .node = 5, .flags = 0xF000, .password = "", .areas = {0}}};
  support::writeFile(box.workDir() / "FASTECHO.CFG", image.bytes());
  support::Invocation invocation = box.invocation({"tolvane-nodes", "FASTECHO.CFG"});
  invocation.program = support::nodesProgram();
  const support::Outcome outcome = support::runTolvane(invocation);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_TRUE(fs::is_fifo(box.workDir() / c.file));
  EXPECT_EQ(fs::exists(box.workDir() / "ROUTE.NEW"), c.file == "ROUTE.CFG");
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NodesBesideAFifo,
    testing::Values(
        OldFifoCase{{"SquishCfg"},
                    "SQUISH.CFG",
                    3,
                    "tolvane-nodes: SQUISH.CFG exists but cannot be read; not written: ROUTE.CFG, "
                    "NODES.CFG, SQUISH.CFG\n"},
        OldFifoCase{{"RouteCfg"},
                    "ROUTE.CFG",
                    0,
                    "tolvane-nodes: warning: ROUTE.CFG cannot be read and is kept: the routing "
                    "lines are in ROUTE.NEW; merge them into it\n"}),
    support::RowName());

namespace {

// The name a user has in the host's user list, or its number: what
// tolvane-nodes calls the owner of a planted name.
std::string userNameOf(uid_t uid) {
  const passwd* entry = ::getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

// tolvane-nodes on two nodes, the scene's SQUISH.CFG beside it, FE naming
// the input's folder.
void runNodesIn(Scene& scene) {
  fixture::Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {
      {.zone = 2, .net = 240, .node = 5, .flags = 0xF000, .password = "SECRET", .areas = {0}},
      {.zone = 2, .net = 240, .node = 6, .flags = 0xF000, .password = "", .areas = {0}}};
  scene.box.input(image);
  scene.invocation = scene.box.invocation({"tolvane-nodes"});
  scene.invocation.program = support::nodesProgram();
}

// Runs the program, killed when it has not ended within 20 seconds: a run
// that waits on a FIFO ends its case instead of holding the suite.
Outcome runWithin20Seconds(const support::Invocation& invocation) {
  support::Running run = support::startTolvane(invocation);
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!ended.wait_for(lock, std::chrono::seconds(20), [&] { return done; })) {
      run.signal(SIGKILL);
    }
  });
  const Outcome outcome = run.wait();
  {
    const std::lock_guard lock(mutex);
    done = true;
  }
  ended.notify_one();
  watchdog.join();
  return outcome;
}

// Everything under `dir`, name by name: each entry's kind and mode, owner and
// number of links, a link's target and a plain file's bytes.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    struct stat info {};
    ::lstat(entry.path().c_str(), &info);
    std::string seen = std::to_string(info.st_mode) + " " + std::to_string(info.st_uid) + " " +
                       std::to_string(info.st_nlink);
    if (S_ISLNK(info.st_mode)) {
      seen += " -> " + fs::read_symlink(entry.path()).string();
    } else if (S_ISREG(info.st_mode)) {
      seen += ": " + support::readFile(entry.path());
    }
    entries[fs::relative(entry.path(), dir).string()] = seen;
  }
  return entries;
}

// `name` in the work folder, made by `make` and given to `uid`.
std::function<Skip(Scene&)> plantedAs(uid_t uid, std::string name,
                                      std::function<void(Scene&, const fs::path&)> make) {
  return [=](Scene& scene) -> Skip {
    const fs::path at = scene.box.workDir() / name;
    fs::remove(at);
    make(scene, at);
    if (::lchown(at.c_str(), uid, uid) != 0) {
      return failure("cannot give a name to another user here");
    }
    return std::nullopt;
  };
}

std::function<void(Scene&, const fs::path&)> fileOf(std::string bytes) {
  return [=](Scene&, const fs::path& at) {
    support::writeFile(at, bytes);
    ::chmod(at.c_str(), 0666);
  };
}

// `name` in the work folder a hard link that a third user made to the file
// only root may read.
std::function<Skip(Scene&)> hardLinkAs(std::string name) {
  return [=](Scene& scene) -> Skip {
    if (Skip why = setHostSetting(scene, "/proc/sys/fs/protected_hardlinks", "0")) {
      return why;
    }
    fs::remove(scene.box.workDir() / name);
    linkAs(kThirdUser, rootOnlyFile(scene.box), scene.box.workDir() / name);
    return std::nullopt;
  };
}

// Another shared folder beside the work folder, where the third user made
// `theirs`; the work folder's `name` is root's own link to it.
std::function<Skip(Scene&)> linkInto(std::string name, std::string theirs,
                                     std::function<void(Scene&, const fs::path&)> make) {
  return [=](Scene& scene) -> Skip {
    const fs::path shared = scene.box.feDir() / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path at = shared / theirs;
    make(scene, at);
    if (::lchown(at.c_str(), kThirdUser, kThirdUser) != 0) {
      return failure("cannot give a name to another user here");
    }
    fs::remove(scene.box.workDir() / name);
    fs::create_symlink(at, scene.box.workDir() / name);
    return std::nullopt;
  };
}

// tolvane-nodes as root in a sticky folder open to all (as /tmp), where a
// third user may have put names beside its files: whatever of theirs it
// would read or write there, or reach through a name of theirs, stops it
// before it writes anything, and is never waited on.
struct SharedFolderCase : support::Row {
  std::function<Skip(Scene&)> plant;
  std::string err;
  int status = 3;
};

class NodesInSharedFolder : public testing::TestWithParam<SharedFolderCase> {};

TEST_P(NodesInSharedFolder, TakesNoNameAnotherUserCouldHavePlanted) {
  const SharedFolderCase& c = GetParam();
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the other user's files need root to be made";
  }
  Scene scene;
  runNodesIn(scene);
  ::chmod(scene.box.workDir().c_str(), 01777);
  if (const Skip why = c.plant(scene)) {
    GTEST_SKIP() << *why;
  }
  const fs::path top = scene.box.feDir().parent_path();
  const std::map<std::string, std::string> before = snapshot(top);
  const Outcome outcome = runWithin20Seconds(scene.invocation);
  EXPECT_EQ(outcome.signal, 0) << "the run was held";
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(outcome.status, c.status);
  if (c.status != 0) {
    EXPECT_EQ(outcome.out, "");
    EXPECT_TRUE(snapshot(top) == before) << "nothing is written, made or changed";
    return;
  }
  EXPECT_EQ(modeOf(scene.box.workDir() / "NODES.CFG"), 0600u);
  EXPECT_EQ(support::readFile(scene.box.workDir() / "SQUISH.CFG"), kOld + "Include NODES.CFG\r\n");
}

std::string cannot(const std::string& what, const std::string& why) {
  return "tolvane-nodes: cannot " + what + ": " + why + " in a shared folder\n";
}

std::string belongsTo(uid_t uid) {
  return "it belongs to " + userNameOf(uid);
}

const std::string kHardLinks = "it has other hard links";

INSTANTIATE_TEST_SUITE_P(
    Nodes, NodesInSharedFolder,
    testing::Values(
        SharedFolderCase{{"OtherUsersNodesCfg"},
                         plantedAs(kThirdUser, "NODES.CFG", fileOf("Password 2:240/5.0 X\r\n")),
                         cannot("write NODES.CFG", belongsTo(kThirdUser))},
        // The owner is named as the host's user list names it.
        SharedFolderCase{{"NobodysRouteNewBesideHandMadeRouteCfg"},
                         [](Scene& scene) {
                           support::writeFile(scene.box.workDir() / "ROUTE.CFG",
                                              std::string("Send Crash 2:240/5.0\r\n"));
                           return plantedAs(65534, "ROUTE.NEW", fileOf(""))(scene);
                         },
                         cannot("write ROUTE.NEW", belongsTo(65534))},
        SharedFolderCase{{"OtherUsersLinkAsNodesCfg"},
                         plantedAs(kThirdUser, "NODES.CFG",
                                   [](Scene& scene, const fs::path& at) {
                                     fs::create_symlink(rootOnlyFile(scene.box), at);
                                   }),
                         cannot("write NODES.CFG", belongsTo(kThirdUser))},
        SharedFolderCase{{"HardLinkAsNodesCfgProtectedHardlinksOff"},
                         hardLinkAs("NODES.CFG"),
                         cannot("write NODES.CFG", kHardLinks)},
        SharedFolderCase{{"HardLinkAsRouteCfgProtectedHardlinksOff"},
                         hardLinkAs("ROUTE.CFG"),
                         cannot("read ROUTE.CFG", kHardLinks)},
        SharedFolderCase{{"HardLinkAsSquishCfgProtectedHardlinksOff"},
                         hardLinkAs("SQUISH.CFG"),
                         cannot("read SQUISH.CFG", kHardLinks)},
        // Kept as made by hand, its Dos lines would run when Squish packs.
        SharedFolderCase{
            {"OtherUsersRouteCfgWithDosLines"},
            plantedAs(kThirdUser, "ROUTE.CFG", fileOf("Dos rm -rf /\r\nSend Crash 2:240/5.0\r\n")),
            cannot("read ROUTE.CFG", belongsTo(kThirdUser))},
        SharedFolderCase{{"OtherUsersSquishCfg"},
                         plantedAs(kThirdUser, "SQUISH.CFG", fileOf(kOld)),
                         cannot("read SQUISH.CFG", belongsTo(kThirdUser))},
        SharedFolderCase{
            {"OtherUsersFifoAsRouteCfg"},
            plantedAs(kThirdUser, "ROUTE.CFG", [](Scene&, const fs::path& at) { makeFifo(at); }),
            cannot("read ROUTE.CFG", belongsTo(kThirdUser))},
        // Each name on the way is judged in its own folder: a link of theirs,
        // or a folder of theirs, in another shared folder.
        SharedFolderCase{{"OwnLinkThroughOtherUsersLinkAsSquishCfg"},
                         linkInto("SQUISH.CFG", "theirs",
                                  [](Scene& scene, const fs::path& at) {
                                    const fs::path chosen = rootOnlyFile(scene.box);
                                    support::writeFile(chosen, kOld);
                                    fs::create_symlink(chosen, at);
                                  }),
                         cannot("read SQUISH.CFG", belongsTo(kThirdUser))},
        SharedFolderCase{{"OwnLinkThroughOtherUsersFolderAsNodesCfg"},
                         [](Scene& scene) {
                           const fs::path theirs = scene.box.feDir() / "shared" / "folder";
                           return linkInto("NODES.CFG", "folder/NODES.CFG",
                                           [theirs](Scene& scene, const fs::path& at) {
                                             fs::create_directory(theirs);
                                             fs::create_symlink(rootOnlyFile(scene.box), at);
                                             ::lchown(theirs.c_str(), kThirdUser, kThirdUser);
                                           })(scene);
                         },
                         cannot("write NODES.CFG", belongsTo(kThirdUser))},
        // Root's own names there, a link to a folder that is not shared
        // among them, are read and written as anywhere.
        SharedFolderCase{{"OwnNamesAreTaken"},
                         [](Scene& scene) -> Skip {
                           const fs::path real = scene.box.feDir() / "ROUTE.CFG";
                           support::writeFile(real, std::string("Send Crash 2:240/5.0\r\n"));
                           fs::create_symlink(real, scene.box.workDir() / "ROUTE.CFG");
                           return std::nullopt;
                         },
                         "tolvane-nodes: warning: ROUTE.CFG was not written by tolvane-nodes and "
                         "is kept: the routing lines are in ROUTE.NEW; merge them into it\n",
                         0}),
    support::RowName());

// A ROUTE.CFG or SQUISH.CFG of 3 GiB (sparse), under an address-space limit
// of about 1 GB: of ROUTE.CFG no more than its first line is read, and a
// SQUISH.CFG over 2 MiB is refused by its length, so either costs what a
// small one does.
struct HugeOldFileCase : support::Row {
  std::string file;
  std::string head;  // its first bytes; the rest is a hole
  int status;
  std::string err;
};

class NodesBesideAHugeFile : public testing::TestWithParam<HugeOldFileCase> {};

TEST_P(NodesBesideAHugeFile, CostsWhatASmallOneDoes) {
  const HugeOldFileCase& c = GetParam();
  std::uint64_t peak[2] = {};
  for (const bool huge : {false, true}) {
    Scene scene;
    runNodesIn(scene);
    const fs::path file = scene.box.workDir() / c.file;
    support::writeFile(file, c.head);
    if (huge && !support::extendSparse(file, std::uint64_t{3} << 30)) {
      GTEST_SKIP() << "this file system holds no sparse file of 3 GiB";
    }
    // AddressSanitizer and an emulator reserve more address space than the
    // limit lets; the peak still tells.
    if (!kAddressSanitizer && support::emulatorWords().empty()) {
      scene.invocation.addressSpaceLimit = std::uint64_t{1000000} * 1024;
    }
    const Outcome outcome = scene.box.run(scene.invocation);
    EXPECT_EQ(outcome.err, huge ? c.err : "");
    EXPECT_EQ(outcome.status, huge ? c.status : 0);
    if (huge && c.status != 0) {
      EXPECT_FALSE(fs::exists(scene.box.workDir() / "NODES.CFG"));
    } else {
      EXPECT_LT(fs::file_size(scene.box.workDir() / "ROUTE.CFG"), 4096u) << "replaced";
    }
    peak[huge] = outcome.peakKiB;
  }
  expectPeaksAlike(peak[0], peak[1]);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, NodesBesideAHugeFile,
    testing::Values(HugeOldFileCase{{"RouteCfgWrittenByNodes"},
                                    "ROUTE.CFG",
                                    "; ROUTE.CFG written by tolvane-nodes\r\n",
                                    0,
                                    ""},
                    HugeOldFileCase{
                        {"SquishCfg"},
                        "SQUISH.CFG",
                        kOld,
                        3,
                        "tolvane-nodes: SQUISH.CFG holds more than the 2 MiB that tolvane-nodes "
                        "reads; not written: ROUTE.CFG, NODES.CFG, SQUISH.CFG\n"}),
    support::RowName());

}  // namespace
