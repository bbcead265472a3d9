// Shared pieces of the engine tests: a canvas form, a fixture that leaves no
// form loaded, and a pixel oracle built from the decoded sprite pictures.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/sprites.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "support/anchor.h"
#include "support/pictures.h"
#include "support/window_shape.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto::rgntest {

class Canvas : public tk::Form {
 public:
  Canvas() : tk::Form("Canvas") {}
};

// Colours that no sprite pixel has, so that every surface's part shows.
constexpr tk::Color kCanvasBack = 0x00336699;
constexpr tk::Color kWorkBack = 0x000000FF;
constexpr tk::Color kBlack = 0x00000000;

using test_support::Anchor;
using test_support::AnchorStays;
inline void UnloadAll() { test_support::UnloadAllButAnchor(); }

// The engine's own UnloadOtherForms must leave the anchor standing too.
class EngineTest : public test_support::AnchoredTest {
 protected:
  void SetUp() override {
    AnchorStays() = true;
    AnchoredTest::SetUp();
  }
};

inline float Tx(int px) { return static_cast<float>(px) * tk::TwipsPerPixelX(); }
inline float Ty(int px) { return static_cast<float>(px) * tk::TwipsPerPixelY(); }

inline int CanvasWidthPx() { return static_cast<int>(tk::ScreenWidth() / tk::TwipsPerPixelX()); }
inline int CanvasHeightPx() {
  return static_cast<int>(static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()) /
                          tk::TwipsPerPixelY());
}

inline tk::PictureBox& WorkPicture(tk::Form& canvas) {
  return canvas.Controls().Find<tk::PictureBox>("WorkPicture");
}

// A shown, borderless canvas prepared in `mode`, its two surfaces cleared to
// colours of their own.
inline Canvas& PreparedCanvas(double mode = 1) {
  Canvas& c = tk::Get<Canvas>();
  c.SetBorderStyle(tk::FormBorder::None);
  c.SetBackColor(kCanvasBack);
  mod_RGN_UserFunction::RGN_Init(c, mode);
  WorkPicture(c).SetBackColor(kWorkBack);
  WorkPicture(c).Cls();
  c.Show();
  tk::DoEvents();
  return c;
}

// One sprite of a frame, at a position in whole pixels; `ink` is the colour
// its shape takes on the canvas.
struct Sprite {
  int frame;
  int x, y;
  tk::Color ink = kBlack;
};

// A w x h grid of flags or colours, row-major.
template <class T>
struct Grid {
  int w = 0, h = 0;
  std::vector<T> cells;
  Grid(int width, int height, T fill)
      : w(width), h(height), cells(static_cast<std::size_t>(width) * height, fill) {}
  T& at(int x, int y) { return cells[static_cast<std::size_t>(y) * w + x]; }
  T at(int x, int y) const { return cells[static_cast<std::size_t>(y) * w + x]; }
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
};

using test_pictures::IsBlack;
using test_pictures::Picture;

// 0x00BBGGRR as 0x00RRGGBB.
inline std::uint32_t ToArgbRgb(tk::Color c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// What a frame of these sprites must look like on a w x h canvas.
struct Expected {
  Grid<char> shape;
  Grid<tk::Color> colour;  // the canvas's persistent image
  tk::gdi::RECT box{0, 0, 0, 0};
};

inline Expected ExpectedFrame(const std::vector<Sprite>& sprites, int w, int h) {
  Expected e{Grid<char>(w, h, false), Grid<tk::Color>(w, h, kCanvasBack)};
  Grid<tk::Color> ink(w, h, kBlack);
  bool any = false;
  for (const Sprite& s : sprites) {
    const tk::Bitmap& pic = Picture(s.frame);
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        if (!IsBlack(pic.argb[static_cast<std::size_t>(y) * pic.width + x])) continue;
        const int cx = s.x + x, cy = s.y + y;
        if (!any) e.box = {cx, cy, cx + 1, cy + 1};
        any = true;
        e.box = {std::min(e.box.left, cx), std::min(e.box.top, cy), std::max(e.box.right, cx + 1),
                 std::max(e.box.bottom, cy + 1)};
        if (!e.shape.inside(cx, cy)) continue;
        e.shape.at(cx, cy) = true;
        ink.at(cx, cy) = s.ink;  // a later sprite covers an earlier one
      }
  }
  // The copy covers the union's box; inside the shape only the sprites'
  // ink shows, around it the work surface's own background.
  for (int y = std::max(0, e.box.top); y < std::min(h, e.box.bottom); ++y)
    for (int x = std::max(0, e.box.left); x < std::min(w, e.box.right); ++x)
      e.colour.at(x, y) = e.shape.at(x, y) ? ink.at(x, y) : kWorkBack;
  return e;
}

// The window's shape as a grid; false when the window has none.
inline bool WindowShape(tk::Form& f, Grid<char>& out) {
  const auto rects = test_support::WindowShapeRects(f);
  if (!rects) return false;
  for (const tk::gdi::RECT& r : *rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (out.inside(x, y)) out.at(x, y) = true;
  return true;
}

// One frame; in colour mode each sprite passes its ink.
inline void Draw(Canvas& c, const std::vector<Sprite>& sprites, bool with_colour = false) {
  for (const Sprite& s : sprites) {
    if (with_colour)
      mod_RGN_UserFunction::RGN_Put(s.frame, c, Tx(s.x), Ty(s.y), s.ink);
    else
      mod_RGN_UserFunction::RGN_Put(s.frame, c, Tx(s.x), Ty(s.y));
  }
  mod_RGN_UserFunction::RGN_Update(c);
}

inline std::string At(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Compares the canvas with the oracle pixel by pixel: the window's shape,
// the persistent image, and what the window shows inside its shape.
inline void ExpectCanvasShows(Canvas& c, const std::vector<Sprite>& sprites) {
  const int w = CanvasWidthPx(), h = CanvasHeightPx();
  const Expected e = ExpectedFrame(sprites, w, h);
  Grid<char> shape(w, h, false);
  ASSERT_TRUE(WindowShape(c, shape)) << "the window has no shape";
  const tk::Bitmap shown = tk::testing::Grab(c);
  ASSERT_EQ(shown.width, w);
  ASSERT_EQ(shown.height, h);
  int wrong = 0;
  for (int y = 0; y < h && wrong < 10; ++y)
    for (int x = 0; x < w && wrong < 10; ++x) {
      if (shape.at(x, y) != e.shape.at(x, y)) {
        ADD_FAILURE() << "shape at " << At(x, y) << ": " << int{shape.at(x, y)};
        ++wrong;
      }
      const tk::Color got = tk::gdi::GetPixel(c.hdc(), x, y);
      if (got != e.colour.at(x, y)) {
        ADD_FAILURE() << "image at " << At(x, y) << ": " << std::hex << got << " instead of "
                      << e.colour.at(x, y);
        ++wrong;
      }
      const std::uint32_t argb = shown.argb[static_cast<std::size_t>(y) * w + x];
      if (e.shape.at(x, y) && (argb & 0x00FFFFFFu) != ToArgbRgb(e.colour.at(x, y))) {
        ADD_FAILURE() << "window shows " << std::hex << argb << " at " << std::dec << At(x, y);
        ++wrong;
      }
    }
}

}  // namespace pelto::rgntest
