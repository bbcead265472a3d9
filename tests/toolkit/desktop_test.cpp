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

// A desktop toy's window that someone else moves (a window manager's late
// answer to an older layout) goes back where the program laid it; any other
// window stays where the user or the window system put it. A window system
// that insists is given way to after a few put-backs, until the next layout.
TEST(Desktop, OnlyADesktopToysWindowGoesBackWhereTheProgramLaidIt) {
  const tk::detail::WindowBox laid{0, 0, 1280, 690}, older{0, 30, 1280, 660};
  const struct {
    tk::FormBorder border;
    bool in_taskbar;
    bool goes_back;
  } rows[] = {
      {tk::FormBorder::None, false, true},
      {tk::FormBorder::None, true, false},
      {tk::FormBorder::FixedDialog, false, false},
      {tk::FormBorder::Sizable, true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(row.border) << " " << row.in_taskbar);
    tk::detail::FormBase form;
    form.border = row.border;
    form.in_taskbar = row.in_taskbar;
    EXPECT_FALSE(tk::detail::GoesBack(form, older)) << "not laid out yet";
    tk::detail::NoteLaid(form, laid);
    EXPECT_FALSE(tk::detail::GoesBack(form, laid)) << "where it was laid";
    int put_backs = 0;
    while (put_backs < 100 && tk::detail::GoesBack(form, older)) ++put_backs;
    if (!row.goes_back) {
      EXPECT_EQ(put_backs, 0);
      continue;
    }
    EXPECT_GE(put_backs, 1);
    EXPECT_LE(put_backs, 10) << "a window system that insists is not fought for ever";
    tk::detail::NoteLaid(form, laid);
    EXPECT_TRUE(tk::detail::GoesBack(form, older)) << "a new layout counts afresh";
  }
}

}  // namespace

}  // namespace pelto
