// Window shapes and window placement.
#include <gtest/gtest.h>

#include <vector>

#include "support.h"
#include "support/topmost.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using tk::gdi::RECT;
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
  const tk::gdi::HRGN probe = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  const int kind = tk::gdi::GetWindowRgn(f.hwnd(), probe);
  if (pixels != nullptr) *pixels = RegionPixels(probe, kAround);
  tk::gdi::DeleteObject(probe);
  return kind;
}

TEST_F(WindowTest, TheShapeIsExactlyTheRegionAndTheWindowOwnsIt) {
  Shaped& f = ShownSurface();
  EXPECT_EQ(Shape(f, nullptr), tk::gdi::ERROR_RGN);
  const std::size_t live = tk::gdi::LiveObjectCount();

  const std::vector<RECT> ants = {{2, 20, 9, 27}, {5, 18, 7, 20}, {30, 22, 38, 29}};
  const tk::gdi::HRGN rgn = MakeRegion(ants);
  EXPECT_NE(tk::gdi::SetWindowRgn(f.hwnd(), rgn, tk::gdi::TRUE), 0);
  tktest::PixelSet shape;
  EXPECT_EQ(Shape(f, &shape), tk::gdi::COMPLEXREGION);
  EXPECT_EQ(shape, RectPixels(ants, kAround));
  EXPECT_EQ(tk::gdi::DeleteObject(rgn), tk::gdi::FALSE);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live + 1);

  // Each new shape releases the one before.
  for (int i = 0; i < 200; ++i) {
    tk::gdi::SetWindowRgn(f.hwnd(), tk::gdi::CreateRectRgn(i % 30, 0, i % 30 + 5, 5),
                          tk::gdi::TRUE);
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live + 1);
  EXPECT_EQ(Shape(f, &shape), tk::gdi::SIMPLEREGION);
  EXPECT_EQ(shape, RectPixels({{199 % 30, 0, 199 % 30 + 5, 5}}, kAround));

  // No shape: the whole window again.
  tk::gdi::SetWindowRgn(f.hwnd(), 0, tk::gdi::TRUE);
  EXPECT_EQ(Shape(f, nullptr), tk::gdi::ERROR_RGN);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);

  // The window's last shape goes with the window.
  tk::gdi::SetWindowRgn(f.hwnd(), MakeRegion(ants), tk::gdi::TRUE);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live + 1);
  tk::Unload(f);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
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
    const tk::gdi::HRGN rgn = MakeRegion(rects);
    ASSERT_NE(rgn, 0u);
    tk::gdi::SetWindowRgn(f.hwnd(), rgn, tk::gdi::TRUE);
    tk::DoEvents();
    tktest::PixelSet shape;
    EXPECT_EQ(Shape(f, &shape), tk::gdi::NULLREGION);
    EXPECT_TRUE(shape.empty());
    EXPECT_TRUE(f.Visible());
  }
}

TEST_F(WindowTest, AShapePartlyOutsideTheWindowShowsOnlyItsPartInside) {
  Shaped& f = ShownSurface();
  tk::gdi::SetWindowRgn(f.hwnd(), MakeRegion({{-5, 2, 3, 6}, {kW - 5, kH - 4, kW + 10, kH + 10}}),
                        tk::gdi::TRUE);
  tktest::PixelSet shape;
  EXPECT_EQ(Shape(f, &shape), tk::gdi::COMPLEXREGION);
  EXPECT_EQ(shape, RectPixels({{0, 2, 3, 6}, {kW - 5, kH - 4, kW, kH}}, kAround));
}

TEST_F(WindowTest, ARefusedShapeStaysWithTheCaller) {
  const tk::gdi::HRGN rgn = tk::gdi::CreateRectRgn(0, 0, 4, 4);
  EXPECT_EQ(tk::gdi::SetWindowRgn(0x7FFFFFF0u, rgn, tk::gdi::TRUE), 0);
  EXPECT_EQ(tk::gdi::DeleteObject(rgn), tk::gdi::TRUE);
}

TEST_F(WindowTest, TopmostShowsAHiddenFormWhereItIs) {
  test_support::ExpectTopmostShowsItWhereItIs(tk::Get<Shaped>(), [](tk::Form& f) {
    tk::gdi::SetWindowPos(f.hwnd(), tk::gdi::HWND_TOPMOST, 0, 0, 0, 0,
                          tk::gdi::SWP_SHOWWINDOW | tk::gdi::SWP_NOMOVE | tk::gdi::SWP_NOSIZE);
  });
}

}  // namespace

}  // namespace pelto
