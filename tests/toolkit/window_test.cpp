// Window shapes and window placement.
#include <gtest/gtest.h>

#include <vector>

#include "support.h"
#include "support/topmost.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace {

using gdi::RECT;
using tktest::Area;
using tktest::MakeRegion;
using tktest::Probe;
using tktest::RectPixels;
using tktest::RegionPixels;
using WindowTest = tktest::ToolkitTest;

using Shaped = Probe<40>;

constexpr int kW = 40;
constexpr int kH = 30;
constexpr Area kAround{-3, -3, kW + 3, kH + 3};

Shaped& ShownSurface() {
  Shaped& f = tk::Get<Shaped>();
  tktest::MakeSurface(f, kW, kH, 0x0000FF);
  f.Show();
  tk::DoEvents();
  return f;
}

// The window's current shape; ERROR_RGN when it has none.
int Shape(tk::Form& f, tktest::PixelSet* pixels) {
  const gdi::HRGN probe = gdi::CreateRectRgn(0, 0, 0, 0);
  const int kind = gdi::GetWindowRgn(f.hwnd(), probe);
  if (pixels != nullptr) *pixels = RegionPixels(probe, kAround);
  gdi::DeleteObject(probe);
  return kind;
}

TEST_F(WindowTest, TheShapeIsExactlyTheRegionAndTheWindowOwnsIt) {
  Shaped& f = ShownSurface();
  EXPECT_EQ(Shape(f, nullptr), gdi::ERROR_RGN);
  const std::size_t live = gdi::LiveObjectCount();

  const std::vector<RECT> ants = {{2, 20, 9, 27}, {5, 18, 7, 20}, {30, 22, 38, 29}};
  const gdi::HRGN rgn = MakeRegion(ants);
  EXPECT_NE(gdi::SetWindowRgn(f.hwnd(), rgn, gdi::TRUE), 0);
  tktest::PixelSet shape;
  EXPECT_EQ(Shape(f, &shape), gdi::COMPLEXREGION);
  EXPECT_EQ(shape, RectPixels(ants, kAround));
  EXPECT_EQ(gdi::DeleteObject(rgn), gdi::FALSE);
  EXPECT_EQ(gdi::LiveObjectCount(), live + 1);

  // Each new shape releases the one before.
  for (int i = 0; i < 200; ++i) {
    gdi::SetWindowRgn(f.hwnd(), gdi::CreateRectRgn(i % 30, 0, i % 30 + 5, 5), gdi::TRUE);
  }
  EXPECT_EQ(gdi::LiveObjectCount(), live + 1);
  EXPECT_EQ(Shape(f, &shape), gdi::SIMPLEREGION);
  EXPECT_EQ(shape, RectPixels({{199 % 30, 0, 199 % 30 + 5, 5}}, kAround));

  // No shape: the whole window again.
  gdi::SetWindowRgn(f.hwnd(), 0, gdi::TRUE);
  EXPECT_EQ(Shape(f, nullptr), gdi::ERROR_RGN);
  EXPECT_EQ(gdi::LiveObjectCount(), live);

  // The window's last shape goes with the window.
  gdi::SetWindowRgn(f.hwnd(), MakeRegion(ants), gdi::TRUE);
  EXPECT_EQ(gdi::LiveObjectCount(), live + 1);
  tk::Unload(f);
  EXPECT_EQ(gdi::LiveObjectCount(), live);
}

TEST_F(WindowTest, EmptyOrOutsideShapesLeaveNothingVisible) {
  Shaped& f = ShownSurface();
  const std::vector<std::pair<const char*, std::vector<RECT>>> cases = {
      {"empty", {}},
      {"right of and below the window", {{kW, kH, kW + 10, kH + 10}}},
      {"left of and above the window", {{-20, -20, -1, -1}}},
  };
  for (const auto& [what, rects] : cases) {
    SCOPED_TRACE(what);
    const gdi::HRGN rgn = MakeRegion(rects);
    ASSERT_NE(rgn, 0u);
    gdi::SetWindowRgn(f.hwnd(), rgn, gdi::TRUE);
    tk::DoEvents();
    tktest::PixelSet shape;
    EXPECT_EQ(Shape(f, &shape), gdi::NULLREGION);
    EXPECT_TRUE(shape.empty());
    EXPECT_TRUE(f.Visible());
  }
}

TEST_F(WindowTest, AShapePartlyOutsideTheWindowShowsOnlyItsPartInside) {
  Shaped& f = ShownSurface();
  gdi::SetWindowRgn(f.hwnd(), MakeRegion({{-5, 2, 3, 6}, {kW - 5, kH - 4, kW + 10, kH + 10}}),
                    gdi::TRUE);
  tktest::PixelSet shape;
  EXPECT_EQ(Shape(f, &shape), gdi::COMPLEXREGION);
  EXPECT_EQ(shape, RectPixels({{0, 2, 3, 6}, {kW - 5, kH - 4, kW, kH}}, kAround));
}

TEST_F(WindowTest, ARefusedShapeStaysWithTheCaller) {
  const gdi::HRGN rgn = gdi::CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(gdi::SetWindowRgn(0x7FFFFFF0u, rgn, gdi::TRUE), 0);
  EXPECT_EQ(gdi::DeleteObject(rgn), gdi::TRUE);
}

TEST_F(WindowTest, TopmostShowsAHiddenFormWhereItIs) {
  test_support::ExpectTopmostShowsItWhereItIs(tk::Get<Shaped>(), [](tk::Form& f) {
    gdi::SetWindowPos(f.hwnd(), gdi::HWND_TOPMOST, 0, 0, 0, 0,
                      gdi::SWP_SHOWWINDOW | gdi::SWP_NOMOVE | gdi::SWP_NOSIZE);
  });
}

}  // namespace
