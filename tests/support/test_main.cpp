// The test program's entry: the host's set-up of its own process, then every
// case GoogleTest was asked for.

#include <gtest/gtest.h>

#include "program_run.h"

int main(int argc, char** argv) {
  support::prepareTestProcess();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
