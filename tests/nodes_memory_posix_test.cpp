// tolvane-nodes when memory runs out, in-process: every allocation of a run
// is made to fail in turn, and from then on every one after it, as on a
// system with no memory left. Each such run ends with "out of memory" and
// status 3, never an abort, and leaves each file old and whole or new and
// whole, with no temporary beside them. A test program of its own, since
// it takes over operator new for the whole process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cmd/tolvane-nodes/run.h"
#include "program_run.h"
#include "sandbox.h"

namespace {

// Allocations left before they fail; negative: none fails.
long allocationsLeft = -1;

void* allocate(std::size_t size) {
  if (allocationsLeft == 0) {
    throw std::bad_alloc();
  }
  if (allocationsLeft > 0) {
    --allocationsLeft;
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

namespace fs = std::filesystem;

struct Ended {
  int status = -1;
  std::string err;
};

// runNodes in `dir` with allocation `failAt` and all after it failing (none
// when negative), standard output and error caught in files.
Ended runIn(const fs::path& dir, long failAt) {
  const fs::path before = fs::current_path();
  fs::current_path(dir);
  std::fflush(stdout);
  std::fflush(stderr);
  const int out = ::dup(1);
  const int err = ::dup(2);
  const int outFile = ::open("../out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int errFile = ::open("../err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(outFile, 1);
  ::dup2(errFile, 2);
  const char* const argv[] = {"tolvane-nodes", "FASTECHO.CFG", nullptr};
  allocationsLeft = failAt;
  const int status = tolvane::runNodes(2, argv, nullptr);
  allocationsLeft = -1;
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(out, 1);
  ::dup2(err, 2);
  for (const int fd : {out, err, outFile, errFile}) {
    ::close(fd);
  }
  fs::current_path(before);
  return {status, support::readFile(dir / ".." / "err")};
}

std::optional<std::string> contents(const fs::path& path) {
  return fs::exists(path) ? std::optional(support::readFile(path)) : std::nullopt;
}

// Two nodes with a password, linked to the base system's area.
fixture::Image twoNodes() {
  fixture::Image image = support::baseImage();
  image.nodes = 0;
  image.nodeRecords = {fixture::Node{2, 240, 5, 0, 0xF008, "SECRET", {0}},
                       fixture::Node{2, 240, 6, 0, 0xF000, "", {0}}};
  return image;
}

TEST(NodesMemory, EveryAllocationFailingEndsWithAMessageAndStatus3) {
  support::TempDir top;
  const fs::path dir = top / "work";
  fs::create_directory(dir);
  const std::string squish = support::baseSquish(support::kBaseFourD);
  const auto fresh = [&] {
    for (const char* name : {"ROUTE.CFG", "NODES.CFG"}) {
      fs::remove(dir / name);
    }
    support::writeFile(dir / "FASTECHO.CFG", twoNodes().bytes());
    support::writeFile(dir / "SQUISH.CFG", squish);
  };
  fresh();
  ASSERT_EQ(runIn(dir, -1).status, 0);
  const std::string route = support::readFile(dir / "ROUTE.CFG");
  const std::string nodes = support::readFile(dir / "NODES.CFG");
  const std::string included = support::readFile(dir / "SQUISH.CFG");

  long failAt = 0;
  for (;; ++failAt) {
    ASSERT_LT(failAt, 100000) << "a run that never ends its allocations";
    fresh();
    const Ended run = runIn(dir, failAt);
    if (run.status == 0) {
      break;
    }
    SCOPED_TRACE("allocation " + std::to_string(failAt));
    ASSERT_EQ(run.status, 3);
    ASSERT_TRUE(run.err.ends_with("tolvane-nodes: out of memory\n")) << run.err;
    const auto r = contents(dir / "ROUTE.CFG");
    const auto n = contents(dir / "NODES.CFG");
    const auto s = contents(dir / "SQUISH.CFG");
    ASSERT_TRUE(!r || *r == route);
    ASSERT_TRUE(!n || *n == nodes);
    ASSERT_TRUE(s == squish || s == included);
    // In the order written: no NODES.CFG without ROUTE.CFG, no Include
    // without NODES.CFG.
    ASSERT_TRUE(r || !n);
    ASSERT_TRUE(n || s == squish);
    ASSERT_EQ(support::listDir(dir).size(), 1u + (r ? 1u : 0u) + (n ? 1u : 0u) + (s ? 1u : 0u))
        << "a temporary is left";
  }
  EXPECT_GT(failAt, 10) << "the run allocates";
}

}  // namespace
