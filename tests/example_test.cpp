// Keeps the bundled example in step: its FASTECHO.CFG is what its
// description lays out, converting it gives the committed SQUISH.CFG files
// in both modes, and the walk of `make run` holds on every host; its
// revision-6 form is the same system as FastEcho 1.46 lays it out.

#include <gtest/gtest.h>

#include "description/description.h"
#include "description/image_builder.h"
#include "sandbox.h"

namespace {

const std::filesystem::path kExamples = std::filesystem::path(TOLVANE_SOURCE_DIR) / "examples";

TEST(Example, ImageIsWhatItsDescriptionLaysOut) {
  const fixture::Bytes bytes = fixture::Image{tolvane::description::readDescription(
                                                  support::readFile(kExamples / "FASTECHO.txt"))}
                                   .bytes();
  EXPECT_EQ(support::readFile(kExamples / "FASTECHO.CFG"), std::string(bytes.begin(), bytes.end()))
      << "run: mkimage examples/FASTECHO.txt examples/FASTECHO.CFG";
}

TEST(Example, Revision6ImageIsWhatItsDescriptionLaysOut) {
  const fixture::Bytes bytes = fixture::Image6{tolvane::description::readDescription6(
                                                   support::readFile(kExamples / "FASTECHO6.txt"))}
                                   .bytes();
  EXPECT_EQ(support::readFile(kExamples / "FASTECHO6.CFG"), std::string(bytes.begin(), bytes.end()))
      << "run: mkimage examples/FASTECHO6.txt examples/FASTECHO6.CFG";
}

TEST(Example, Revision6IsTheTwinOfRevision5) {
  const tolvane::description::Image6 twin = fixture::twinOf(
      tolvane::description::readDescription(support::readFile(kExamples / "FASTECHO.txt")));
  EXPECT_EQ(tolvane::description::readDescription6(support::readFile(kExamples / "FASTECHO6.txt")),
            twin)
      << tolvane::description::printDescription(twin);
}

TEST(Example, ConvertsToTheCommittedOutputs) {
  for (const char* mode : {"-5d", "-4d"}) {
    support::TempDir work;
    support::Invocation invocation;
    invocation.argv = {"tolvane", mode};
    invocation.fe = kExamples.string();
    invocation.cwd = work.path();
    const support::Outcome outcome = support::runTolvane(invocation);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(support::readFile(work / "SQUISH.CFG"),
              support::readFile(kExamples / (std::string("SQUISH") + mode + ".CFG")))
        << mode;
  }
}

// `make run`'s five-part walk: tolvane, then tolvane-nodes beside its
// SQUISH.CFG, which gains only the Include; a second tolvane-nodes changes
// no byte of the three files.
TEST(Example, NodesAddOnlyTheIncludeAndRunAgainToTheSameBytes) {
  support::TempDir work;
  support::Invocation convert;
  convert.argv = {"tolvane", "-5d"};
  convert.fe = kExamples.string();
  convert.cwd = work.path();
  ASSERT_EQ(support::runTolvane(convert).status, 0);
  const std::string converted = support::readFile(work / "SQUISH.CFG");

  support::Invocation nodes = convert;
  nodes.program = support::nodesProgram();
  nodes.argv = {"tolvane-nodes"};
  const support::Outcome first = support::runTolvane(nodes);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(support::readFile(work / "SQUISH.CFG"), converted + "Include NODES.CFG\r\n");
  const std::string route = support::readFile(work / "ROUTE.CFG");
  const std::string nodesText = support::readFile(work / "NODES.CFG");
  EXPECT_TRUE(route.starts_with("; ROUTE.CFG written by tolvane-nodes\r\n"));
  EXPECT_TRUE(nodesText.starts_with("; NODES.CFG written by tolvane-nodes\r\n"));

  const support::Outcome second = support::runTolvane(nodes);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, first.err);
  EXPECT_EQ(support::readFile(work / "SQUISH.CFG"), converted + "Include NODES.CFG\r\n");
  EXPECT_EQ(support::readFile(work / "ROUTE.CFG"), route);
  EXPECT_EQ(support::readFile(work / "NODES.CFG"), nodesText);
}

}  // namespace
