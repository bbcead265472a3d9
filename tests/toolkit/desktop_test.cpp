// The desktop's units and changes as the toolkit reports them.
#include <gtest/gtest.h>

#include "toolkit/common/backend_contract.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

// Twips per pixel are whole at every DPI, so that the program's
// twips-to-pixel division (by the factor rounded half to even) gives back
// every pixel of the screen.
TEST(Desktop, TwipsPerPixelAreWholeAtEveryDpi) {
  const struct {
    double dpi;
    float tpp;
  } rows[] = {
      {96, 15},   {120, 12}, {144, 10}, {168, 9},  // 8.57
      {192, 8},                                    // 7.5, half to even
      {216, 7},                                    // 6.67
      {240, 6},   {480, 3},  {2880, 1},            // 0.5 would be no pixel at all
      {95.9, 15}, {0, 15},   {-1, 15},             // no answer from the screen: 96 dpi
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.dpi);
    EXPECT_EQ(tk::detail::TwipsPerPixelAt(row.dpi), row.tpp);
  }
}

}  // namespace

}  // namespace pelto
