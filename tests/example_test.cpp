// Keeps the bundled example in step: its FASTECHO.CFG is what its
// description lays out, and converting it gives the committed SQUISH.CFG
// files in both modes.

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

}  // namespace
