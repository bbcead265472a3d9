// The desktop's units and changes as the toolkit reports them.
#include <gtest/gtest.h>

#include "toolkit/common/backend_contract.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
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

// Wherever the panels are, the work area's height is what GetSystemMetrics
// gives (less a caption bar, as Windows counts it) and its top is where the
// toolkit says it starts; each new work area is a change of the desktop.
TEST(Desktop, TheWorkAreaIsWhereverThePanelsLeaveIt) {
  const float tpp = tk::TwipsPerPixelY();
  const int w = static_cast<int>(tk::ScreenWidth() / tk::TwipsPerPixelX());
  const int h = static_cast<int>(tk::ScreenHeight() / tpp);
  const tk::testing::PixelRect rows[] = {
      {0, 0, w, h - 30},   // a panel at the bottom
      {0, 30, w, h - 30},  // at the top
      {0, 30, w, h - 60},  // one at the top and one at the bottom
      {48, 0, w - 48, h},  // a taskbar at the left
      {0, 0, w - 48, h},   // at the right
      {0, 0, w, h},        // none
  };
  for (const tk::testing::PixelRect& area : rows) {
    SCOPED_TRACE(testing::Message()
                 << area.x << "," << area.y << " " << area.width << "x" << area.height);
    const std::uint64_t changes = tk::DesktopChanges();
    tk::testing::FakeWorkArea(area);
    EXPECT_EQ(tk::DesktopChanges(), changes + 1);
    EXPECT_EQ(tk::gdi::GetSystemMetrics(tk::gdi::SM_CYFULLSCREEN) +
                  tk::gdi::GetSystemMetrics(tk::gdi::SM_CYCAPTION),
              area.height);
    EXPECT_EQ(tk::WorkAreaTop(), static_cast<float>(area.y) * tpp);
  }
  tk::testing::FakeWorkArea(std::nullopt);
  const tk::detail::PixelArea own = tk::backend::PlatformWorkArea();
  EXPECT_EQ(tk::WorkAreaTop(), static_cast<float>(own.y) * tpp);
  EXPECT_EQ(tk::gdi::GetSystemMetrics(tk::gdi::SM_CYFULLSCREEN) +
                tk::gdi::GetSystemMetrics(tk::gdi::SM_CYCAPTION),
            own.height);
}

}  // namespace

}  // namespace pelto
