// Persistent images: Cls, brushes and region fills, clip regions, block copies
// and PaintPicture, read back pixel by pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using tk::gdi::RECT;
using tktest::Area;
using tktest::MakeRegion;
using tktest::PixelSet;
using tktest::Probe;
using tktest::RectPixels;
using ImageTest = tktest::ToolkitTest;

using Canvas = Probe<30>;

constexpr tk::gdi::COLORREF kBlack = 0x000000;
constexpr tk::gdi::COLORREF kRed = 0x0000FF;  // red in the low byte
constexpr tk::gdi::COLORREF kBlue = 0xFF0000;
constexpr tk::gdi::COLORREF kGreenish = 0x204080;
constexpr int kW = 24;
constexpr int kH = 16;
constexpr Area kAll{0, 0, kW, kH};

// A picture box of kW x kH pixels with its persistent image cleared to `back`.
tk::PictureBox& Surface(tk::Color back) {
  Canvas& form = tk::Get<Canvas>();
  auto& box =
      form.Controls().Add<tk::PictureBox>("Picture" + std::to_string(form.Controls().Count()));
  box.SetBorderStyle(0);
  box.SetAutoRedraw(true);
  box.SetWidth(kW * tk::TwipsPerPixelX());
  box.SetHeight(kH * tk::TwipsPerPixelY());
  box.SetAppearance(0);
  box.SetBackColor(back);
  box.Cls();
  return box;
}

PixelSet PixelsOf(tk::gdi::HDC dc, tk::gdi::COLORREF colour, Area a = kAll) {
  PixelSet set;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (tk::gdi::GetPixel(dc, x, y) == colour) set.insert({x, y});
  return set;
}

void Fill(tk::gdi::HDC dc, const std::vector<RECT>& rects, tk::gdi::COLORREF colour) {
  const tk::gdi::LOGBRUSH lb{tk::gdi::BS_SOLID, colour, 0};
  const tk::gdi::HBRUSH brush = tk::gdi::CreateBrushIndirect(&lb);
  const tk::gdi::HRGN rgn = MakeRegion(rects);
  EXPECT_TRUE(tk::gdi::FillRgn(dc, rgn, brush));
  tk::gdi::DeleteObject(brush);
  tk::gdi::DeleteObject(rgn);
}

TEST_F(ImageTest, ClsClearsTheWholeImageToTheBackColour) {
  tk::PictureBox& box = Surface(kBlue);
  EXPECT_EQ(box.BackColor(), kBlue);
  EXPECT_EQ(PixelsOf(box.hdc(), kBlue).size(), std::size_t{kW * kH});
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), kW, 0), tk::gdi::CLR_INVALID);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 0, -1), tk::gdi::CLR_INVALID);

  Fill(box.hdc(), {{0, 0, kW, kH}}, kRed);
  box.SetBackColor(kGreenish);
  box.Cls();
  EXPECT_EQ(PixelsOf(box.hdc(), kGreenish).size(), std::size_t{kW * kH});

  // Growing the surface grows its image.
  box.SetWidth(2 * kW * tk::TwipsPerPixelX());
  box.Cls();
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 2 * kW - 1, kH - 1), kGreenish);
}

TEST_F(ImageTest, FillRgnPaintsExactlyTheRegionAndRespectsTheClip) {
  tk::PictureBox& box = Surface(kBlack);
  const std::vector<RECT> shape = {{1, 1, 6, 4}, {4, 3, 9, 12}, {20, 0, 30, 3}};
  Fill(box.hdc(), shape, kRed);
  EXPECT_EQ(PixelsOf(box.hdc(), kRed), RectPixels(shape, kAll));

  // The context keeps its own copy of the clip: releasing ours changes nothing.
  box.Cls();
  const std::vector<RECT> clip = {{0, 0, 5, 16}, {10, 10, 24, 16}};
  const tk::gdi::HRGN clip_rgn = MakeRegion(clip);
  tk::gdi::SelectClipRgn(box.hdc(), clip_rgn);
  tk::gdi::DeleteObject(clip_rgn);
  Fill(box.hdc(), {{0, 0, kW, kH}}, kRed);
  EXPECT_EQ(PixelsOf(box.hdc(), kRed), RectPixels(clip, kAll));

  // A clip moved before it is selected clips where it was moved to, however
  // often it moved.
  box.Cls();
  const tk::gdi::HRGN moved = MakeRegion({{10, 12, 15, 14}, {2, 20, 4, 22}});
  tk::gdi::OffsetRgn(moved, -20, 7);
  tk::gdi::OffsetRgn(moved, 17, -19);
  tk::gdi::SelectClipRgn(box.hdc(), moved);
  tk::gdi::DeleteObject(moved);
  Fill(box.hdc(), {{0, 0, kW, kH}}, kRed);
  EXPECT_EQ(PixelsOf(box.hdc(), kRed), RectPixels({{7, 0, 12, 2}, {0, 8, 1, 10}}, kAll));

  // Without a clip the whole image can be drawn on again.
  tk::gdi::SelectClipRgn(box.hdc(), 0);
  Fill(box.hdc(), {{0, 0, kW, kH}}, kBlue);
  EXPECT_EQ(PixelsOf(box.hdc(), kBlue).size(), std::size_t{kW * kH});
}

TEST_F(ImageTest, BitBltCopiesOnlyTheBlockAndClipsAtTheEdges) {
  tk::PictureBox& src = Surface(kBlack);
  const std::vector<RECT> shape = {{0, 0, kW, 2}, {3, 5, 7, 9}};
  Fill(src.hdc(), shape, kRed);
  struct Case {
    const char* what;
    int x, y, cx, cy, sx, sy;
    std::vector<RECT> red;  // expected in the destination
  };
  const std::vector<Case> cases = {
      {"same place", 2, 4, 6, 6, 2, 4, {{3, 5, 7, 9}}},
      {"moved block", 10, 10, 5, 5, 3, 5, {{10, 10, 14, 14}}},
      {"box partly left of and above the image",
       -3,
       -1,
       8,
       8,
       -3,
       -1,
       {{0, 0, 5, 2}, {3, 5, 5, 7}}},
      {"box past the right edge", 20, 0, 10, 4, 20, 0, {{20, 0, 24, 2}}},
      {"zero size", 3, 5, 0, 0, 3, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tk::PictureBox& dst = Surface(kBlue);
    tk::gdi::BitBlt(dst.hdc(), c.x, c.y, c.cx, c.cy, src.hdc(), c.sx, c.sy, tk::gdi::SRCCOPY);
    EXPECT_EQ(PixelsOf(dst.hdc(), kRed), RectPixels(c.red, kAll));
    // Outside the block the destination keeps its own pixels.
    const Area block{c.x, c.y, c.x + c.cx, c.y + c.cy};
    PixelSet untouched;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        if (x < block.left || x >= block.right || y < block.top || y >= block.bottom)
          untouched.insert({x, y});
    for (const auto& p : untouched) {
      ASSERT_EQ(tk::gdi::GetPixel(dst.hdc(), p.first, p.second), kBlue)
          << p.first << "," << p.second;
    }
  }
}

TEST_F(ImageTest, PaintPictureCopiesTheBitmapAtTwipsSubjectToTheClip) {
  // Four distinct opaque colours, 0xAARRGGBB.
  const tk::Bitmap pic{2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF102030}};
  const std::vector<tk::gdi::COLORREF> as_colorref = {0x0000FF, 0x00FF00, 0xFF0000, 0x302010};
  const float tx = tk::TwipsPerPixelX();
  const float ty = tk::TwipsPerPixelY();

  tk::PictureBox& box = Surface(kBlack);
  box.PaintPicture(pic, 5 * tx, 3 * ty, tk::gdi::SRCCOPY);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool inside = x >= 5 && x < 7 && y >= 3 && y < 5;
      const tk::gdi::COLORREF want = inside ? as_colorref[(y - 3) * 2 + (x - 5)] : kBlack;
      ASSERT_EQ(tk::gdi::GetPixel(box.hdc(), x, y), want) << x << "," << y;
    }

  box.Cls();
  // The picture's left column, made elsewhere and moved there.
  const tk::gdi::HRGN clip = MakeRegion({{0, 10, 1, 12}});
  tk::gdi::OffsetRgn(clip, 5, -7);
  tk::gdi::SelectClipRgn(box.hdc(), clip);
  tk::gdi::DeleteObject(clip);
  box.PaintPicture(pic, 5 * tx, 3 * ty, tk::gdi::SRCCOPY);
  tk::gdi::SelectClipRgn(box.hdc(), 0);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 5, 3), as_colorref[0]);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 5, 4), as_colorref[2]);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 6, 3), kBlack);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 6, 4), kBlack);

  // Where the picture repeats the image's colour under the clip, the image
  // is as if it was copied; where it does not, its pixels are copied.
  box.Cls();
  const tk::Bitmap dark{2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF0000FF}};
  const tk::gdi::HRGN left = MakeRegion({{5, 3, 6, 5}});
  tk::gdi::SelectClipRgn(box.hdc(), left);
  box.PaintPicture(dark, 5 * tx, 3 * ty, tk::gdi::SRCCOPY);
  EXPECT_EQ(PixelsOf(box.hdc(), kBlack).size(), std::size_t{kW * kH});
  const tk::gdi::HRGN all = MakeRegion({{5, 3, 7, 5}});
  tk::gdi::SelectClipRgn(box.hdc(), all);
  box.PaintPicture(dark, 5 * tx, 3 * ty, tk::gdi::SRCCOPY);
  tk::gdi::SelectClipRgn(box.hdc(), 0);
  tk::gdi::DeleteObject(left);
  tk::gdi::DeleteObject(all);
  EXPECT_EQ(PixelsOf(box.hdc(), kBlack).size(), std::size_t{kW * kH - 1});
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 6, 4), as_colorref[2]);

  // Partly off the image: the rest is painted, nothing else changes.
  box.Cls();
  box.PaintPicture(pic, -1 * tx, (kH - 1) * ty, tk::gdi::SRCCOPY);
  EXPECT_EQ(tk::gdi::GetPixel(box.hdc(), 0, kH - 1), as_colorref[1]);
  EXPECT_EQ(PixelsOf(box.hdc(), kBlack).size(), std::size_t{kW * kH - 1});
}

TEST_F(ImageTest, AFormShowsItsPersistentImage) {
  Canvas& form = tk::Get<Canvas>();
  tktest::MakeSurface(form, kW, kH, kBlue);
  EXPECT_EQ(tk::gdi::GetPixel(form.hdc(), kW - 1, kH - 1), kBlue);
  Fill(form.hdc(), {{2, 2, 5, 4}}, kRed);
  form.Show();
  tk::DoEvents();
  const tk::Bitmap shot = tk::testing::Grab(form);
  ASSERT_EQ(shot.width, kW);
  ASSERT_EQ(shot.height, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const bool red = x >= 2 && x < 5 && y >= 2 && y < 4;
      ASSERT_EQ(shot.argb[y * kW + x] & 0xFFFFFFu, red ? 0xFF0000u : 0x0000FFu) << x << "," << y;
    }

  // Drawn after showing, it appears once pending events are handled.
  form.Cls();
  tk::DoEvents();
  EXPECT_EQ(tk::testing::Grab(form).argb[2 * kW + 2] & 0xFFFFFFu, 0x0000FFu);
}

}  // namespace

}  // namespace pelto
