#include <gtest/gtest.h>

#include <cstdlib>

#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the binary for one test, so no toolkit state is forked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Test discovery runs the binary without ctest's environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  tk::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
