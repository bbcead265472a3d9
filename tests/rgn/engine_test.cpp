// The region sprite engine: the window takes the exact shape of the sprites,
// and shows exactly their pixels inside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/arith.h"
#include "engine_support.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "toolkit/common/backend_contract.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using mod_RGN_UserFunction::RGN_Init;
using mod_RGN_UserFunction::RGN_Put;
using mod_RGN_UserFunction::RGN_Update;
using rgntest::Canvas;
using rgntest::Draw;
using rgntest::ExpectCanvasShows;
using rgntest::Grid;
using rgntest::PreparedCanvas;
using rgntest::Sprite;
using rgntest::Tx;
using rgntest::Ty;
using EngineTest = rgntest::EngineTest;
using EngineDeathTest = rgntest::EngineTest;

TEST_F(EngineTest, InitMakesTheFormAScreenWideCanvasWithOneHiddenWorkPicture) {
  Canvas& c = tk::Get<Canvas>();
  c.SetLeft(300);
  c.SetTop(450);
  RGN_Init(c, 1);
  EXPECT_EQ(c.Tag, "0,1");
  EXPECT_FLOAT_EQ(c.Left(), 0);
  EXPECT_FLOAT_EQ(c.Top(), 0);
  EXPECT_FLOAT_EQ(c.Width(), tk::ScreenWidth());
  EXPECT_FLOAT_EQ(c.Height(), static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  EXPECT_TRUE(c.AutoRedraw());
  ASSERT_EQ(c.Controls().Count(), 1u);
  auto* work = dynamic_cast<tk::PictureBox*>(&c.Controls()[0]);
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->Name(), "WorkPicture");
  EXPECT_FLOAT_EQ(work->Width(), tk::ScreenWidth());
  EXPECT_FLOAT_EQ(work->Height(), static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  EXPECT_FLOAT_EQ(work->Left(), -work->Width());
  EXPECT_TRUE(work->AutoRedraw());
  EXPECT_EQ(work->BorderStyle(), 0);
  EXPECT_EQ(work->Appearance(), 0);
  EXPECT_EQ(work->BackColor(), rgntest::kBlack);
  EXPECT_TRUE(work->Visible());
  EXPECT_TRUE(mod_RGN_Proc::RgnLoaded);
}

TEST_F(EngineTest, InitAgainReusesTheWorkPictureResizesAndClearsButKeepsTheTable) {
  Canvas& c = PreparedCanvas();
  Draw(c, {{0, 40, 50}});
  // A mark in a field that filling the table writes.
  tk::gdi::RECT& marked = mod_RGN_Proc::RgnTable[11].rects[0];
  const tk::gdi::RECT saved = marked;
  marked.left = 7777;
  c.SetWidth(Tx(100));
  c.SetHeight(Ty(60));

  RGN_Init(c, 1);
  const bool kept = marked.left == 7777;
  marked = saved;
  EXPECT_TRUE(kept) << "the region table was filled again";
  EXPECT_TRUE(mod_RGN_Proc::RgnLoaded);
  EXPECT_EQ(c.Controls().Count(), 1u);
  EXPECT_TRUE(c.Controls().Contains("WorkPicture"));
  EXPECT_EQ(c.Tag, "0,1");
  EXPECT_FLOAT_EQ(c.Width(), tk::ScreenWidth());
  EXPECT_FLOAT_EQ(c.Height(), static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  // Both surfaces were cleared to their own background.
  EXPECT_EQ(tk::gdi::GetPixel(c.hdc(), 40 + 13, 50 + 26), rgntest::kCanvasBack);
  EXPECT_EQ(tk::gdi::GetPixel(rgntest::WorkPicture(c).hdc(), 40 + 13, 50 + 26), rgntest::kBlack);
  rgntest::WorkPicture(c).SetBackColor(rgntest::kWorkBack);
  EXPECT_EQ(tk::gdi::GetPixel(rgntest::WorkPicture(c).hdc(), 40 + 13, 50 + 26), rgntest::kWorkBack);
}

TEST_F(EngineTest, InitWritesTheModeIntoTheIdleState) {
  const std::vector<std::pair<double, std::string>> cases = {{1, "0,1"}, {2, "0,2"}, {0, "0,0"}};
  for (const auto& [mode, tag] : cases) {
    Canvas& c = tk::Get<Canvas>();
    RGN_Init(c, mode);
    EXPECT_EQ(c.Tag, tag);
    tk::Unload(c);
  }
}

// Walking ants: overlapping pairs where one's white box covers the other's
// black, and sprites cut by every edge of the canvas.
std::vector<Sprite> Colony(int step) {
  const int w = rgntest::CanvasWidthPx(), h = rgntest::CanvasHeightPx();
  return {
      {0, 100 - step, 200},       {3, 112 + step, 200},        {1, 300 - step, 300},
      {7, 310 - step, 302},       {2, -6 - step, 100},         {5, w - 14 + step, 150},
      {4, 400 + step, h - 30},    {9, 500 + step, -29},        {11, -20, h - 28},
      {8, 200 + 2 * step, h / 2}, {10, 600 - step, h / 2 + 1},
  };
}

TEST_F(EngineTest, TheWindowShapeIsTheUnionOfTheSpritesAndShowsOnlyTheirPixels) {
  Canvas& c = PreparedCanvas();
  // The first pair meets as intended: frame 3's white lies over frame 0's black.
  const auto& left = rgntest::Picture(0);
  const auto& right = rgntest::Picture(3);
  ASSERT_TRUE(rgntest::IsBlack(left.argb[26 * 27 + 13]));
  ASSERT_FALSE(rgntest::IsBlack(right.argb[26 * 27 + 1]));

  // Each frame's box covers where the frame before drew: a stale pixel
  // in the work picture would show up in the copy.
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE("frame " + std::to_string(step));
    const std::vector<Sprite> sprites = Colony(step);
    Draw(c, sprites);
    EXPECT_EQ(c.Tag, "0,1");
    ExpectCanvasShows(c, sprites);
  }
  // Where the later sprite's white box lies over the earlier one's black,
  // the black stays: each picture is painted in its own shape only.
  EXPECT_EQ(tk::gdi::GetPixel(c.hdc(), 100 - 2 + 13, 200 + 26), rgntest::kBlack);
}

TEST_F(EngineTest, PositionsInTwipsMoveByWholePixelsAndFramesRoundHalfToEven) {
  ASSERT_FLOAT_EQ(tk::TwipsPerPixelX(), 15);
  ASSERT_FLOAT_EQ(tk::TwipsPerPixelY(), 15);
  struct Case {
    double frame, x, y;
    Sprite shows;
  };
  const std::vector<Case> cases = {
      {0, 0, 300, {0, 0, 20}},      {0, -22, 300, {0, -1, 20}},  // truncated toward zero
      {0, 22.5, 300, {0, 1, 20}},                                // 22.5 goes to 22 first
      {0, 44, 37.5, {0, 2, 2}},                                  // 37.5 goes to 38 first
      {2.5, 150, 150, {2, 10, 10}}, {3.5, 150, 150, {4, 10, 10}},
  };
  Canvas& c = PreparedCanvas();
  for (const Case& k : cases) {
    SCOPED_TRACE("frame " + std::to_string(k.frame) + " at " + std::to_string(k.x) + ", " +
                 std::to_string(k.y));
    RGN_Put(k.frame, c, k.x, k.y);
    RGN_Update(c);
    ExpectCanvasShows(c, {k.shows});
  }
}

TEST_F(EngineTest, ThousandsOfFramesLeaveOnlyTheWindowsOwnRegion) {
  Canvas& c = PreparedCanvas();
  const std::size_t before = tk::gdi::LiveObjectCount();
  const int w = rgntest::CanvasWidthPx();
  auto frame = [&](int tick) {
    for (int ant = 0; ant < 30; ++ant)
      RGN_Put((tick + ant) % 6, c, Tx((ant * 37 + tick * (ant % 2 ? 1 : -1)) % w), Ty(400));
    RGN_Update(c);
  };
  frame(0);
  const std::size_t after_first = tk::gdi::LiveObjectCount();
  EXPECT_EQ(after_first, before + 1);
  for (int tick = 1; tick < 3000; ++tick) frame(tick);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), after_first);
  EXPECT_EQ(c.Tag, "0,1");
}

TEST_F(EngineTest, AFrameWithNothingPutShowsTheWholeCanvasInItsBackground) {
  Canvas& c = PreparedCanvas();
  Draw(c, Colony(0));
  const std::size_t live = tk::gdi::LiveObjectCount();
  RGN_Update(c);
  EXPECT_EQ(c.Tag, "0,1");
  Grid<char> shape(1, 1, false);
  EXPECT_FALSE(rgntest::WindowShape(c, shape)) << "the window kept a shape";
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live - 1);  // the last shape went with the window
  const int w = rgntest::CanvasWidthPx(), h = rgntest::CanvasHeightPx();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (tk::gdi::GetPixel(c.hdc(), x, y) != rgntest::kCanvasBack)
        FAIL() << "canvas keeps a pixel of the last frame at " << rgntest::At(x, y);
}

TEST_F(EngineTest, ColourModeFillsEachShapeWithItsColourOrTheCanvasBackground) {
  constexpr tk::Color kGreen = 0x0000C000;
  constexpr tk::Color kBlue = 0x00C00000;
  Canvas& c = PreparedCanvas(2);
  const std::vector<Sprite> coloured = {
      {0, 100, 200, kGreen}, {3, 108, 200, kBlue}, {5, -10, 60, kGreen}};
  Draw(c, coloured, true);
  EXPECT_EQ(c.Tag, "0,2");
  ExpectCanvasShows(c, coloured);

  // Without a colour the shape takes the canvas's background. The work
  // picture is never cleared in this mode, so the new box brings along what
  // the frame before left there.
  const int w = rgntest::CanvasWidthPx(), h = rgntest::CanvasHeightPx();
  const auto before = rgntest::ExpectedFrame(coloured, w, h);
  Grid<tk::Color> work(w, h, rgntest::kWorkBack);
  for (int y = before.box.top; y < before.box.bottom; ++y)
    for (int x = std::max(0, before.box.left); x < before.box.right; ++x)
      work.at(x, y) = before.colour.at(x, y);
  const std::vector<Sprite> plain = {{1, 103, 201}};
  const auto now = rgntest::ExpectedFrame(plain, w, h);
  Draw(c, plain);
  EXPECT_EQ(c.Tag, "0,2");
  Grid<char> shape(w, h, false);
  ASSERT_TRUE(rgntest::WindowShape(c, shape));
  EXPECT_EQ(shape.cells, now.shape.cells);
  int stale = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool in_box =
          x >= now.box.left && x < now.box.right && y >= now.box.top && y < now.box.bottom;
      const tk::Color want = now.shape.at(x, y) ? rgntest::kCanvasBack
                             : in_box           ? work.at(x, y)
                                                : rgntest::kCanvasBack;
      if (in_box && !now.shape.at(x, y) && (want == kGreen || want == kBlue)) ++stale;
      ASSERT_EQ(tk::gdi::GetPixel(c.hdc(), x, y), want) << rgntest::At(x, y);
    }
  ASSERT_GT(stale, 0) << "the second frame's box should cover the first frame's colours";
}

TEST_F(EngineTest, ShapeOnlyModeChangesTheShapeAndPaintsNothing) {
  constexpr tk::Color kMark = 0x0011AA22;
  Canvas& c = PreparedCanvas(0);
  // Marks on both surfaces that any clear or copy would wipe.
  const tk::gdi::LOGBRUSH lb{tk::gdi::BS_SOLID, kMark, 0};
  const tk::gdi::HBRUSH brush = tk::gdi::CreateBrushIndirect(&lb);
  const tk::gdi::HRGN area = tk::gdi::CreateRectRgn(90, 190, 140, 240);
  tk::gdi::FillRgn(c.hdc(), area, brush);
  tk::gdi::DeleteObject(area);
  tk::gdi::DeleteObject(brush);

  const std::vector<Sprite> sprites = {{0, 100, 200}, {4, 105, 201}};
  Draw(c, sprites);
  EXPECT_EQ(c.Tag, "0,0");
  Grid<char> shape(rgntest::CanvasWidthPx(), rgntest::CanvasHeightPx(), false);
  ASSERT_TRUE(rgntest::WindowShape(c, shape));
  EXPECT_EQ(shape.cells, rgntest::ExpectedFrame(sprites, shape.w, shape.h).shape.cells);
  for (int y = 190; y < 240; ++y)
    for (int x = 90; x < 140; ++x) {
      ASSERT_EQ(tk::gdi::GetPixel(c.hdc(), x, y), kMark) << rgntest::At(x, y);
      ASSERT_EQ(tk::gdi::GetPixel(rgntest::WorkPicture(c).hdc(), x, y), rgntest::kWorkBack)
          << rgntest::At(x, y);
    }
}

TEST_F(EngineDeathTest, UnreadableRegionDataShowsTheMessageAndEndsTheProgram) {
  const std::string caption = tk::AppTitle();
  EXPECT_EXIT(
      {
        Canvas& c = PreparedCanvas();
        tk::testing::WhenModalOpens([] {
          std::fprintf(stderr, "box: %s caption: %s\n", tk::testing::MessageBoxText().c_str(),
                       tk::testing::MessageBoxCaption().c_str());
          tk::testing::AcceptMessageBox();
        });
        RGN_Put(12, c, 0, 0);
        std::_Exit(0);  // the program went on
      },
      ::testing::ExitedWithCode(1),
      "box: It failed in reading of region data\\. caption: " + caption + "\n");
}

TEST_F(EngineTest, FramesOutsideTheTableRaiseOutOfRangeWithoutAMessage) {
  Canvas& c = PreparedCanvas();
  std::vector<std::string> boxes;
  for (double frame : {13.0, -1.0}) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    RGN_Put(0, c, Tx(50), Ty(50));
    const std::string tag = c.Tag;
    const std::size_t live = tk::gdi::LiveObjectCount();
    EXPECT_THROW(RGN_Put(frame, c, Tx(80), Ty(50)), OutOfRangeError);
    // The pending frame is intact and nothing was left over.
    EXPECT_EQ(c.Tag, tag);
    EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
    RGN_Update(c);
    ExpectCanvasShows(c, {{0, 50, 50}});
    // The first box that opens now is this one, so the engine showed none.
    tk::testing::WhenModalOpens([&] {
      boxes.push_back(tk::testing::MessageBoxText());
      tk::testing::AcceptMessageBox();
    });
    tk::MsgBox("probe");
  }
  EXPECT_EQ(boxes, (std::vector<std::string>{"probe", "probe"}));
}

TEST_F(EngineTest, AHandlerMayCommitAFrameOfItsOwnDuringTheCommitsYield) {
  Canvas& c = PreparedCanvas();
  const std::vector<Sprite> inner = {{3, 300, 100}, {4, 340, 100}};
  int runs = 0;
  RGN_Put(0, c, Tx(100), Ty(100));
  // Waiting when the commit yields, as a timer's tick or a press would be.
  tk::backend::Post([&] {
    ++runs;
    Draw(c, inner);
  });
  RGN_Update(c);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(c.Tag, "0,1");
  ExpectCanvasShows(c, inner);
}

}  // namespace

}  // namespace pelto
