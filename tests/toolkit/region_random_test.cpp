// Regions built from random rectangle sets by union, intersection,
// difference and exclusive or, each result compared pixel by pixel with a
// plain bitmap that went through the same steps. Seeded, so a failure comes
// back the same every run; the seed is in the failure's trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/gdi.h"

namespace pelto {

namespace {

using tk::gdi::RECT;

// The oracle: one flag per pixel of a w x h area at the origin.
struct Bitmap {
  int w, h;
  std::vector<char> px;
  Bitmap(int width, int height)
      : w(width), h(height), px(static_cast<std::size_t>(width) * height, 0) {}
  char& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
  char at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Bitmap Paint(const std::vector<RECT>& rects, int w, int h) {
  Bitmap b(w, h);
  for (const RECT& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) b.at(x, y) = 1;
  return b;
}

Bitmap Combine(const Bitmap& a, const Bitmap& b, int mode) {
  Bitmap out(a.w, a.h);
  for (std::size_t i = 0; i < out.px.size(); ++i) {
    const bool p = a.px[i] != 0, q = b.px[i] != 0;
    out.px[i] = mode == tk::gdi::RGN_AND   ? p && q
                : mode == tk::gdi::RGN_OR  ? p || q
                : mode == tk::gdi::RGN_XOR ? p != q
                                           : p && !q;
  }
  return out;
}

// The region's own rectangle list, checked to be banded as every region's
// data is: bands from the top, rectangles of a band from the left, all of
// one height, neither overlapping nor touching side by side.
std::vector<RECT> RectsOf(tk::gdi::HRGN rgn) {
  const tk::gdi::DWORD size = tk::gdi::GetRegionData(rgn, 0, nullptr);
  std::vector<unsigned char> buf(size);
  auto* data = reinterpret_cast<tk::gdi::RGNDATA*>(buf.data());
  EXPECT_EQ(tk::gdi::GetRegionData(rgn, size, data), size);
  std::vector<RECT> rects(data->rdh.nCount);
  if (!rects.empty())
    std::memcpy(rects.data(), buf.data() + sizeof(tk::gdi::RGNDATAHEADER),
                rects.size() * sizeof(RECT));
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const RECT& p = rects[i - 1];
    const RECT& r = rects[i];
    if (r.top == p.top) {
      EXPECT_EQ(r.bottom, p.bottom) << "a band of two heights at rectangle " << i;
      EXPECT_GT(r.left, p.right) << "rectangles overlap or touch in a band at " << i;
    } else {
      EXPECT_GE(r.top, p.bottom) << "bands out of order or overlapping at " << i;
    }
  }
  return rects;
}

void ExpectSame(tk::gdi::HRGN rgn, const Bitmap& want) {
  const std::vector<RECT> rects = RectsOf(rgn);
  Bitmap got(want.w, want.h);
  for (const RECT& r : rects) {
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= want.w && r.bottom <= want.h)
        << "rectangle outside its sources {" << r.left << "," << r.top << "," << r.right << ","
        << r.bottom << "}";
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) got.at(x, y) = 1;
  }
  for (int y = 0; y < want.h; ++y)
    for (int x = 0; x < want.w; ++x)
      ASSERT_EQ(got.at(x, y), want.at(x, y)) << "at (" << x << ", " << y << ")";
}

struct Shape {
  tk::gdi::HRGN rgn;
  Bitmap bits;
};

// A region grown one random rectangle at a time, as a frame's shape grows
// one sprite at a time; empty and one-pixel rectangles included.
Shape RandomShape(std::mt19937& rng, int w, int h, int count) {
  std::uniform_int_distribution<int> xs(0, w), ys(0, h);
  std::vector<RECT> rects;
  const tk::gdi::HRGN rgn = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  for (int i = 0; i < count; ++i) {
    int l = xs(rng), r = xs(rng), t = ys(rng), b = ys(rng);
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    rects.push_back({l, t, r, b});
    const tk::gdi::HRGN one = tk::gdi::CreateRectRgn(l, t, r, b);
    EXPECT_NE(tk::gdi::CombineRgn(rgn, rgn, one, tk::gdi::RGN_OR), tk::gdi::ERROR_RGN);
    tk::gdi::DeleteObject(one);
  }
  return {rgn, Paint(rects, w, h)};
}

struct Area {
  const char* what;
  int w, h, rects, cases;
};

// Small areas for many cases; tall ones past the sweep's row-marking limit
// of 4096 rows, where band edges are sorted instead.
constexpr Area kAreas[] = {
    {"small", 48, 40, 12, 150},
    {"wide", 600, 24, 30, 30},
    {"tall", 24, 9000, 25, 8},
};
constexpr int kModes[] = {tk::gdi::RGN_AND, tk::gdi::RGN_OR, tk::gdi::RGN_XOR, tk::gdi::RGN_DIFF};

TEST(RegionRandom, EveryCombinationEqualsTheBitmapOfTheSameSteps) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  for (const Area& area : kAreas) {
    for (int n = 0; n < area.cases; ++n) {
      const std::uint32_t seed = 20261218u + static_cast<std::uint32_t>(n);
      SCOPED_TRACE(std::string(area.what) + " seed " + std::to_string(seed));
      std::mt19937 rng(seed);
      Shape a = RandomShape(rng, area.w, area.h, area.rects);
      Shape b = RandomShape(rng, area.w, area.h, area.rects);
      ExpectSame(a.rgn, a.bits);
      for (int mode : kModes) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const tk::gdi::HRGN out = tk::gdi::CreateRectRgn(0, 0, 0, 0);
        ASSERT_NE(tk::gdi::CombineRgn(out, a.rgn, b.rgn, mode), tk::gdi::ERROR_RGN);
        ExpectSame(out, Combine(a.bits, b.bits, mode));
        tk::gdi::DeleteObject(out);
      }
      // A union kept as parts, then cut: the merge and the cut in one go.
      Shape c = RandomShape(rng, area.w, area.h, area.rects);
      ASSERT_NE(tk::gdi::CombineRgn(c.rgn, c.rgn, a.rgn, tk::gdi::RGN_OR), tk::gdi::ERROR_RGN);
      ASSERT_NE(tk::gdi::CombineRgn(c.rgn, c.rgn, b.rgn, tk::gdi::RGN_DIFF), tk::gdi::ERROR_RGN);
      ExpectSame(c.rgn,
                 Combine(Combine(c.bits, a.bits, tk::gdi::RGN_OR), b.bits, tk::gdi::RGN_DIFF));
      for (const Shape* s : {&a, &b, &c}) tk::gdi::DeleteObject(s->rgn);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

}  // namespace

}  // namespace pelto
