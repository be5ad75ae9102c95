// Writing SQUISH.CFG against what a real system throws at it: a full disk, a
// file-size limit, failed flushes and renames, signals, a sticky folder,
// hard links, an ACL, a device, another run at the same time. POSIX hosts:
// the faults are made with mounts, limits, strace, users and host settings.
// Cases that need what this host does not allow say so and are skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "messages.h"
#include "output_cases.h"
#include "rows.h"
#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using output_cases::kOld;
using support::cannotWrite;
using support::Outcome;
using Skip = std::optional<std::string>;  // why a case cannot run here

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
// root's writable SQUISH.CFG; the run is another user, who may neither
// rename over the file nor open it with O_CREAT under
// fs.protected_regular, but may write it.
Skip stickyFolder(Scene& scene) {
  if (::chown(scene.box.workDir().c_str(), kThirdUser, kThirdUser) != 0) {
    return failure("cannot give a folder to another user here: needs root");
  }
  ::chmod(scene.box.workDir().c_str(), 01777);
  ::chmod(scene.box.output().c_str(), 0666);
  scene.invocation.unprivileged = true;
  const fs::path output = scene.box.output();
  scene.checks.push_back([output] {
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u) << "the file keeps its owner";
    EXPECT_EQ(info.st_mode & 07777, 0666u);
  });
  return std::nullopt;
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
  EXPECT_EQ(support::listDir(scene.box.workDir()), before) << "nothing left beside it";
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
        FaultCase{"StickyFolderOfAnotherUser", stickyFolder, Ends::Converted},
        FaultCase{"StickyFolderUnderProtectedRegular",
                  [](Scene& scene) {
                    if (Skip why = stickyFolder(scene)) {
                      return why;
                    }
                    return setHostSetting(scene, "/proc/sys/fs/protected_regular", "2");
                  },
                  Ends::Converted},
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
            Ends::FailsKeepingOld}),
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
  EXPECT_TRUE(temporary.size() == 17 && temporary.starts_with("SQUISH.CFG.") &&
              std::all_of(temporary.begin() + 11, temporary.end(),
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

TEST_P(OutputSignals, EndTheRunWithTheOldFileOrTheWholeNewOne) {
  Scene scene;
  if (GetParam().inPlace) {
    // Longer than the new text: a run ended before cutting it would leave
    // the old file's end behind the new text.
    scene.old = std::string(newText().size() + 500, 'o');
    support::writeFile(scene.box.output(), scene.old);
    closedFolder(scene);
  }
  if (const Skip why =
          traced(scene, {"-e", "trace=write", "-e", "inject=write:delay_exit=1000000"})) {
    GTEST_SKIP() << *why;
  }
  support::Running run = support::startTolvane(scene.invocation);
  // Held after its write: a file in the work folder begins with the text.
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

INSTANTIATE_TEST_SUITE_P(Writing, OutputSignals,
                         testing::Values(SignalCase{"Interrupt", SIGINT, false},
                                         SignalCase{"Terminate", SIGTERM, false},
                                         SignalCase{"HangUp", SIGHUP, false},
                                         SignalCase{"Quit", SIGQUIT, false},
                                         SignalCase{"InterruptInPlace", SIGINT, true},
                                         SignalCase{"TerminateInPlace", SIGTERM, true}),
                         support::RowName());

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
