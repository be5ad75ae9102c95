// tolvane-nodes --unix --create-folders on a POSIX host: the folders Squish
// does not make itself are made, 0755 less the umask; one that cannot be
// made, or would be made through another user's entry in a shared sticky
// folder, is a warning and the run goes on. Cases that need the other
// user's entry need root and are skipped without it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "sandbox.h"

namespace {

namespace fs = std::filesystem;
using support::Sandbox;

// A user that is neither root nor the one the unprivileged runs use.
constexpr uid_t kThirdUser = 4242;

// The base system with its inbound and outbound, converted by tolvane, then
// its folders on drive C: mapped under `root`.
support::Outcome runCreating(const Sandbox& box, const fs::path& root, unsigned umask) {
  fixture::Image image = support::baseImage();
  image.netFilePath = "C:\\FD\\IN";
  image.outboundPath = "C:\\FD\\OUT";
  image.nodes = 0;
  image.nodeRecords = {fixture::Node{2, 240, 5, 0, 0xF000, "", {0}, {}}};
  box.input(image);
  if (box.run({"tolvane", "-4d"}).status != 0) {
    return {};
  }
  support::Invocation invocation =
      box.invocation({"tolvane-nodes", "--unix", "C:\\=" + root.string(), "--create-folders"});
  invocation.program = support::nodesProgram();
  invocation.umask = umask;
  return support::runTolvane(invocation);
}

unsigned modeOf(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions());
}

TEST(NodesFolders, AreMadeWithTheModeTheUmaskLeaves) {
  for (const unsigned umask : {022u, 077u}) {
    Sandbox box;
    const fs::path root = box.workDir() / "ftn";
    const support::Outcome run = runCreating(box, root, umask);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The inbound, the folder of the outbound and netmail area, the areas'.
    EXPECT_TRUE(run.out.ends_with("made these folders, which Squish does not make itself:\n" +
                                  (root / "FD" / "IN").string() + "\n" + (root / "FD").string() +
                                  "\n" + (root / "MSG").string() + "\n"))
        << run.out;
    for (const fs::path& made : {root, root / "FD", root / "FD" / "IN", root / "MSG"}) {
      EXPECT_EQ(modeOf(made), 0755 & ~umask) << made << ", umask " << umask;
    }
    // The outbound's last folder is the Unix port's to make.
    EXPECT_FALSE(fs::exists(root / "FD" / "OUT"));
  }
}

TEST(NodesFolders, OneThatCannotBeMadeIsAWarning) {
  Sandbox box;
  const fs::path root = box.workDir() / "ftn";
  fs::create_directory(root);
  support::writeFile(root / "FD", "a file where a folder goes");
  const support::Outcome run = runCreating(box, root, 022);
  EXPECT_EQ(run.status, 0);
  const std::string fd = (root / "FD").string();
  const std::string notMade = ": " + fd + ": Not a directory\n";
  EXPECT_EQ(run.err, "tolvane-nodes: warning: cannot make the folder " + fd + "/IN" + notMade +
                         "tolvane-nodes: warning: cannot make the folder " + fd + notMade);
  EXPECT_TRUE(run.out.ends_with("made these folders, which Squish does not make itself:\n" +
                                (root / "MSG").string() + "\n"))
      << run.out;
  EXPECT_TRUE(fs::is_directory(root / "MSG"));
}

TEST(NodesFolders, NoneIsMadeThroughAnotherUsersEntryInASharedFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the other user's folder needs root to be made";
  }
  Sandbox box;
  const fs::path shared = box.workDir() / "shared";
  fs::create_directory(shared);
  ::chmod(shared.c_str(), 01777);
  const fs::path root = shared / "ftn";
  fs::create_directory(root);
  ASSERT_EQ(::chown(root.c_str(), kThirdUser, kThirdUser), 0);
  const support::Outcome run = runCreating(box, root, 022);
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("tolvane-nodes: warning: cannot make the folder " +
                         (root / "FD" / "IN").string() + ": " + root.string() +
                         ": it belongs to 4242 in a shared folder\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(root / "FD"));
  EXPECT_FALSE(fs::exists(root / "MSG"));
}

}  // namespace
