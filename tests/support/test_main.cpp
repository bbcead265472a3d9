#include <gtest/gtest.h>

#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Death tests re-run the binary for one test, so no toolkit state is forked.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  pelto::tk::testing::ChooseTestPlatform();
  pelto::tk::Application app(argc, argv);
  return RUN_ALL_TESTS();
}
