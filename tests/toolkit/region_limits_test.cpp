// Region calls at the edges of 32-bit coordinates, and one shape however
// its rectangles were given.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "support.h"
#include "toolkit/gdi.h"

namespace pelto {

namespace {

using tk::gdi::RECT;
using tktest::MakeRegion;

// Region calls are driven to the ends of the 32-bit coordinate range, and then equal shapes are
// checked to end up as the same rectangles whatever order or pieces they came in. Each test builds
// regions from rectangles, runs a call on them and reads the outcome back through GetRgnBox,
// GetRegionData and PtInRegion. A refused creation shows as handle 0 and a refused move or merge
// as ERROR_RGN, with the regions involved left as they were. Tests that note LiveObjectCount at
// the start compare it at the end, so they must delete every handle they obtain.
RECT Box(tk::gdi::HRGN rgn, int* kind = nullptr) {
  RECT box{7, 7, 7, 7};
  const int k = tk::gdi::GetRgnBox(rgn, &box);
  if (kind != nullptr) *kind = k;
  return box;
}

// Asks for the size with a null buffer, then fetches the data into a buffer of that size. The
// handle must be a live region, since the header is copied out of whatever came back. The result
// counts rectangles, not bands: one band with two separate columns counts as 2.
tk::gdi::DWORD RectCount(tk::gdi::HRGN rgn) {
  const tk::gdi::DWORD need = tk::gdi::GetRegionData(rgn, 0, nullptr);
  std::vector<unsigned char> out(need);
  tk::gdi::GetRegionData(rgn, need, reinterpret_cast<tk::gdi::RGNDATA*>(out.data()));
  tk::gdi::RGNDATAHEADER h;
  std::memcpy(&h, out.data(), sizeof h);
  return h.nCount;
}

struct Rects {
  const char* what;
  std::vector<RECT> rects;
  // In kSizes this says whether the region can be created at all; in the RegionBands cases every
  // region is created and it says whether the result is a single rectangle.
  bool fits;
};

// Width, height or the distance between two rectangles beyond INT_MAX.
const std::vector<Rects> kSizes = {
    {"INT_MAX wide", {{0, 0, INT_MAX, 1}}, true},
    {"INT_MAX high, from the top edge", {{0, -INT_MAX, 1, 0}}, true},
    {"an edge at INT_MIN", {{INT_MIN, 0, INT_MIN + 1, 1}}, false},
    {"one wider than INT_MAX", {{-1, 0, INT_MAX, 1}}, false},
    {"one from INT_MIN to 0", {{INT_MIN, 0, 0, 1}}, false},
    {"one higher than INT_MAX", {{0, INT_MIN, 1, 1}}, false},
    {"two small ones 2^31 columns apart", {{-INT_MAX, 0, -INT_MAX + 1, 1}, {1, 0, 2, 1}}, false},
    {"two small ones a whole range of rows apart",
     {{0, -INT_MAX, 1, -INT_MAX + 1}, {0, INT_MAX - 1, 1, INT_MAX}},
     false},
    {"an empty huge one beside a pixel", {{INT_MIN, 0, INT_MAX, 0}, {5, 5, 6, 6}}, true},
};

// The limit applies to the box around all non-empty rectangles together, not to each one. Two
// single pixels at columns -INT_MAX and 1 are refused because their box would be INT_MAX + 2 wide.
// The huge rectangle of height 0 adds nothing to the box, so the pixel beside it is accepted.
TEST(RegionLimits, ExtCreateRegionRefusesRectanglesWhoseBoxDoesNotFit) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  for (const Rects& c : kSizes) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN rgn = MakeRegion(c.rects);
    EXPECT_EQ(rgn != 0, c.fits);
    if (rgn == 0) continue;
    // What fits is held exactly, up to the last column and row.
    for (const RECT& r : c.rects) {
      // An empty rectangle has no first or last pixel to probe.
      if (r.right <= r.left || r.bottom <= r.top) continue;
      EXPECT_TRUE(tk::gdi::PtInRegion(rgn, r.left, r.top));
      EXPECT_TRUE(tk::gdi::PtInRegion(rgn, r.right - 1, r.bottom - 1));
      // Right and bottom edges are exclusive: a rectangle ending at INT_MAX has INT_MAX - 1 as its
      // last column.
      EXPECT_FALSE(tk::gdi::PtInRegion(rgn, r.right, r.top));
      // For a top of -INT_MAX this probes row INT_MIN, which an int can still hold.
      EXPECT_FALSE(tk::gdi::PtInRegion(rgn, r.left, r.top - 1));
    }
    tk::gdi::DeleteObject(rgn);
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

// Here INT_MIN is refused as a coordinate even where the size would fit: INT_MIN to -1 is exactly
// INT_MAX wide and still fails. Being empty does not help either, so {INT_MIN, 0, INT_MAX, 0}
// gives no region, although ExtCreateRegion accepts the same rectangle in its list.
TEST(RegionLimits, CreateRectRgnRefusesASizeBeyondInt32InEitherCornerOrder) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  struct Case {
    int l, t, r, b;
    bool fits;
  };
  for (const Case& c : std::vector<Case>{{0, 0, INT_MAX, 1, true},
                                         {INT_MAX, 1, 0, 0, true},
                                         {-INT_MAX, 0, 0, 1, true},
                                         {INT_MIN, 0, -1, 1, false},
                                         {INT_MIN, 0, INT_MIN, 0, false},
                                         {-1, 0, INT_MAX, 1, false},
                                         {INT_MAX, 0, -1, 1, false},
                                         {0, INT_MIN, 1, 0, false},
                                         {0, INT_MAX, 1, INT_MIN, false},
                                         {INT_MIN, 0, INT_MAX, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    const tk::gdi::HRGN rgn = tk::gdi::CreateRectRgn(c.l, c.t, c.r, c.b);
    EXPECT_EQ(rgn != 0, c.fits);
    if (rgn != 0) {
      // Corners may come in either order; the stored box has the smaller value first, so {INT_MAX,
      // 1, 0, 0} reads back as {0, 0, INT_MAX, 1}.
      EXPECT_EQ(Box(rgn), (RECT{std::min(c.l, c.r), std::min(c.t, c.b), std::max(c.l, c.r),
                                std::max(c.t, c.b)}));
      tk::gdi::DeleteObject(rgn);
    }
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

// Each pair of cases sits on both sides of a limit. With dx = INT_MAX - 10, a right edge of 10
// lands on INT_MAX and passes, while 11 would land one past it and fails. A left edge of 1 moved
// by INT_MIN gives -INT_MAX, the lowest one allowed; 0 would give INT_MIN.
TEST(RegionLimits, OffsetRgnThatWouldLeaveTheRangeFailsAndMovesNothing) {
  struct Case {
    const char* what;
    RECT rect;
    int dx, dy;
    bool moves;
  };
  const std::vector<Case> cases = {
      {"up to the last column", {0, 0, 10, 10}, INT_MAX - 10, 0, true},
      {"one column past it", {1, 0, 11, 10}, INT_MAX - 10, 0, false},
      {"right by INT_MAX", {100, 0, 110, 10}, INT_MAX, 0, false},
      {"left of -INT_MAX", {-INT_MAX, 0, -INT_MAX + 10, 10}, -1, 0, false},
      {"down to the last row", {0, 0, 10, 10}, 0, INT_MAX - 10, true},
      {"below it", {0, 0, 10, 10}, 0, INT_MAX, false},
      {"above -INT_MAX", {0, -10, 10, 0}, 0, -INT_MAX, false},
      {"to -INT_MAX exactly", {1, 1, 10, 10}, INT_MIN, INT_MIN, true},
      {"to INT_MIN", {0, 0, 10, 10}, INT_MIN, 0, false},
      {"an INT_MAX wide one left by one", {0, 0, INT_MAX, 1}, -1, 0, true},
      {"an INT_MAX wide one right by one", {0, 0, INT_MAX, 1}, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN rgn =
        tk::gdi::CreateRectRgn(c.rect.left, c.rect.top, c.rect.right, c.rect.bottom);
    ASSERT_NE(rgn, 0u);
    const int result = tk::gdi::OffsetRgn(rgn, c.dx, c.dy);
    // The offset is added only when the move is expected to succeed. In the refused cases the sum
    // could overflow a signed int, which is undefined behaviour, and the expected box is the
    // unmoved one anyway.
    const RECT moved{c.rect.left + (c.moves ? c.dx : 0), c.rect.top + (c.moves ? c.dy : 0),
                     c.rect.right + (c.moves ? c.dx : 0), c.rect.bottom + (c.moves ? c.dy : 0)};
    EXPECT_EQ(result, c.moves ? tk::gdi::SIMPLEREGION : tk::gdi::ERROR_RGN);
    EXPECT_EQ(Box(rgn), moved);
    EXPECT_TRUE(tk::gdi::PtInRegion(rgn, moved.right - 1, moved.bottom - 1));
    tk::gdi::DeleteObject(rgn);
  }
  // An empty region goes anywhere.
  const tk::gdi::HRGN none = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  // With no pixels there is no edge that could leave the range, so even the extreme offsets report
  // NULLREGION and not ERROR_RGN.
  EXPECT_EQ(tk::gdi::OffsetRgn(none, INT_MIN, INT_MAX), tk::gdi::NULLREGION);
  EXPECT_EQ(tk::gdi::OffsetRgn(none, INT_MAX, INT_MIN), tk::gdi::NULLREGION);
  tk::gdi::DeleteObject(none);
}

// Found by the region fuzzer: Qt moves a cached inner rectangle with the
// region, and the empty one a region of very wide rectangles keeps wrapped
// round once the moves added up to INT_MIN, claiming the gap between them.
TEST(RegionLimits, ARegionMovedToTheFarCornerHoldsOnlyItsOwnPixels) {
  // Both entries add up to INT_MIN, once in a single step and once as two steps of -2^30, so a
  // total that builds up over several moves is covered too.
  const std::vector<std::vector<int>> moves = {{INT_MIN}, {-(1 << 30), -(1 << 30)}};
  for (const auto& steps : moves) {
    SCOPED_TRACE(steps.size());
    const tk::gdi::HRGN rgn = MakeRegion({{1, 1, INT_MAX, 3}, {1, 4, INT_MAX, 6}});
    ASSERT_NE(rgn, 0u);
    // The empty row 3 between the bands keeps the region complex after each step.
    for (int d : steps) EXPECT_EQ(tk::gdi::OffsetRgn(rgn, d, d), tk::gdi::COMPLEXREGION);
    // Left and top go from 1 to -INT_MAX, and the right edge from INT_MAX to -1, which makes -2
    // the last column. Rows 1..3 and 4..6 become top..top + 2 and top + 3..top + 5, leaving row
    // top + 2 empty.
    const int left = -INT_MAX, top = -INT_MAX;
    EXPECT_TRUE(tk::gdi::PtInRegion(rgn, left, top));
    EXPECT_TRUE(tk::gdi::PtInRegion(rgn, -2, top + 4));
    EXPECT_FALSE(tk::gdi::PtInRegion(rgn, left, top + 2));  // the row between
    EXPECT_FALSE(tk::gdi::PtInRegion(rgn, -1, top));
    EXPECT_EQ(Box(rgn), (RECT{left, top, -1, top + 5}));
    tk::gdi::DeleteObject(rgn);
  }
}

// OR and XOR can widen the box, so they must fail when it no longer fits; the destination has to
// keep its old shape even when it is also a source.
TEST(RegionLimits, CombineRgnFailsCleanlyWhenTheResultWouldNotFit) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  struct Case {
    const char* what;
    RECT a, b;
  };
  const std::vector<Case> cases = {
      {"2^31 columns apart", {-INT_MAX, 0, -INT_MAX + 1, 1}, {1, 0, 2, 1}},
      {"a whole range of rows apart", {0, -INT_MAX, 4, -INT_MAX + 4}, {0, INT_MAX - 4, 4, INT_MAX}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN a = tk::gdi::CreateRectRgn(c.a.left, c.a.top, c.a.right, c.a.bottom);
    const tk::gdi::HRGN b = tk::gdi::CreateRectRgn(c.b.left, c.b.top, c.b.right, c.b.bottom);
    const tk::gdi::HRGN d = tk::gdi::CreateRectRgn(1, 2, 3, 4);
    // A union built up lazily from parts is checked as well as a plain one.
    const tk::gdi::HRGN parts = tk::gdi::CreateRectRgn(c.b.left, c.b.top, c.b.right, c.b.bottom);
    // Shifted one column from b, so it touches or overlaps b and the union itself fits easily.
    // Only adding a goes too far.
    const tk::gdi::HRGN near =
        tk::gdi::CreateRectRgn(c.b.left + 1, c.b.top, c.b.right + 1, c.b.bottom);
    ASSERT_NE(tk::gdi::CombineRgn(parts, parts, near, tk::gdi::RGN_OR), tk::gdi::ERROR_RGN);
    for (int mode : {tk::gdi::RGN_OR, tk::gdi::RGN_XOR}) {
      SCOPED_TRACE(mode);
      // The sources are reused for every destination and mode, so one failed call that altered a
      // or b would also spoil the checks after it.
      for (tk::gdi::HRGN dest : {d, a, b}) {
        const RECT before = Box(dest);
        EXPECT_EQ(tk::gdi::CombineRgn(dest, a, b, mode), tk::gdi::ERROR_RGN);
        EXPECT_EQ(Box(dest), before);
      }
      // The region made of parts is tried on either side, and as the destination both times.
      EXPECT_EQ(tk::gdi::CombineRgn(parts, a, parts, mode), tk::gdi::ERROR_RGN);
      EXPECT_EQ(tk::gdi::CombineRgn(parts, parts, a, mode), tk::gdi::ERROR_RGN);
    }
    EXPECT_EQ(Box(d), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(Box(a), c.a);
    EXPECT_EQ(Box(b), c.b);
    // What can only shrink still works.
    EXPECT_EQ(tk::gdi::CombineRgn(d, a, b, tk::gdi::RGN_AND), tk::gdi::NULLREGION);
    EXPECT_EQ(tk::gdi::CombineRgn(d, a, b, tk::gdi::RGN_DIFF), tk::gdi::SIMPLEREGION);
    EXPECT_EQ(Box(d), c.a);
    EXPECT_EQ(tk::gdi::CombineRgn(d, b, 0, tk::gdi::RGN_COPY), tk::gdi::SIMPLEREGION);
    EXPECT_EQ(Box(d), c.b);
    for (tk::gdi::HRGN h : {a, b, d, parts, near}) tk::gdi::DeleteObject(h);
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

TEST(RegionBands, APlainSquareIsOneRectangleHoweverItWasGiven) {
  const std::vector<Rects> cases = {
      {"one rectangle", {{0, 0, 4, 4}}, true},
      {"top and bottom halves", {{0, 0, 4, 2}, {0, 2, 4, 4}}, true},
      {"bottom half first", {{0, 2, 4, 4}, {0, 0, 4, 2}}, true},
      {"four one-row bands", {{0, 0, 4, 1}, {0, 1, 4, 2}, {0, 2, 4, 3}, {0, 3, 4, 4}}, true},
      {"left and right halves", {{0, 0, 2, 4}, {2, 0, 4, 4}}, true},
      {"four quarters in band order",
       {{0, 0, 2, 2}, {2, 0, 4, 2}, {0, 2, 2, 4}, {2, 2, 4, 4}},
       true},
      {"overlapping halves", {{0, 0, 4, 3}, {0, 1, 4, 4}}, true},
      {"an empty rectangle between the halves", {{0, 0, 4, 2}, {9, 2, 9, 3}, {0, 2, 4, 4}}, true},
      // Not a square: the bands must stay apart.
      {"an L", {{0, 0, 4, 2}, {0, 2, 2, 4}}, false},
      {"halves with a gap of a row", {{0, 0, 4, 2}, {0, 3, 4, 5}}, false},
      {"a notch in the last band", {{0, 0, 4, 2}, {0, 2, 1, 4}, {2, 2, 4, 4}}, false},
  };
  for (const Rects& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN rgn = MakeRegion(c.rects);
    ASSERT_NE(rgn, 0u);
    int kind = 0;
    Box(rgn, &kind);
    EXPECT_EQ(kind, c.fits ? tk::gdi::SIMPLEREGION : tk::gdi::COMPLEXREGION);
    if (c.fits) {
      EXPECT_EQ(RectCount(rgn), 1u);
    }
    // Kind and count alone would accept one rectangle of the wrong size, so the covered pixels are
    // compared as well.
    EXPECT_EQ(tktest::RegionPixels(rgn, {-1, -1, 6, 6}),
              tktest::RectPixels(c.rects, {-1, -1, 6, 6}));
    tk::gdi::DeleteObject(rgn);
  }
}

// Found by the region fuzzer: two columns given out of band order came out as
// two bands with the same spans, one on top of the other.
TEST(RegionBands, RectanglesOutOfOrderStillGiveJoinedBands) {
  // The edges at rows 2 and 8 cut the shape into bands -8..2, 2..8 and 8..38. The first two hold
  // the same spans, -8..2 and 28..38, and must be joined; left apart they would give five
  // rectangles.
  const std::vector<RECT> rects = {{28, -8, 38, 8}, {-8, 2, 2, 38}, {-8, -8, 2, 2}};
  const tk::gdi::HRGN rgn = MakeRegion(rects);
  ASSERT_NE(rgn, 0u);
  // Band -8..8 holds both columns, band 8..38 the left one alone.
  EXPECT_EQ(RectCount(rgn), 3u);
  EXPECT_EQ(tktest::RegionPixels(rgn, {-9, -9, 40, 40}),
            tktest::RectPixels(rects, {-9, -9, 40, 40}));
  tk::gdi::DeleteObject(rgn);
}

}  // namespace

namespace {

// Found by the region fuzzer: Qt's intersection left two bands of the same
// spans apart once the part that told them apart was cut away.
TEST(RegionBands, CombinationsThatLeaveOneRectangleGiveOne) {
  struct Case {
    const char* what;
    std::vector<RECT> a, b;
    int mode;
    RECT box;
  };
  // Columns 0..2 in rows 0..2, then 0..4 in rows 2..4. Removing the part right of column 2 leaves
  // two bands with equal spans, which have to merge into {0, 0, 2, 4}.
  const std::vector<RECT> step = {{0, 0, 2, 2}, {0, 2, 4, 4}};
  const std::vector<Case> cases = {
      {"AND cuts the step off", step, {{0, 0, 2, 4}}, tk::gdi::RGN_AND, {0, 0, 2, 4}},
      {"DIFF takes the step away", step, {{2, 2, 4, 4}}, tk::gdi::RGN_DIFF, {0, 0, 2, 4}},
      {"XOR takes the step away", step, {{2, 2, 4, 4}}, tk::gdi::RGN_XOR, {0, 0, 2, 4}},
      {"XOR fills the notch", step, {{2, 0, 4, 2}}, tk::gdi::RGN_XOR, {0, 0, 4, 4}},
      {"as the fuzzer found it",
       {{-8, 0, -1, 38}, {2, -3, 34, 35}, {-7, -8, 0, 39}, {-8, -2147153408, 1, -8}},
       {{-2, -8, 39, 24}},
       tk::gdi::RGN_AND,
       {-2, -8, 34, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN a = MakeRegion(c.a);
    const tk::gdi::HRGN b = MakeRegion(c.b);
    const tk::gdi::HRGN d = tk::gdi::CreateRectRgn(0, 0, 0, 0);
    const int kind = tk::gdi::CombineRgn(d, a, b, c.mode);
    EXPECT_EQ(Box(d), c.box);
    const tk::gdi::DWORD rects = RectCount(d);
    // A box height of 4 picks out the cases built on step. A new case of any other height would be
    // held to the three rectangles of the last one.
    if (c.box.bottom - c.box.top == 4) {
      EXPECT_EQ(kind, tk::gdi::SIMPLEREGION);
      EXPECT_EQ(rects, 1u);
    } else {
      // Columns -2..0 and 2..34 from row -3 down: one band, not two.
      EXPECT_EQ(kind, tk::gdi::COMPLEXREGION);
      // Rows -8..-3 hold the single span -2..0, which makes 1 + 2. The rectangle starting at row 0
      // is clipped to columns -2..-1, already covered, so its edge must not split the lower band;
      // that would give 5.
      EXPECT_EQ(rects, 3u);
    }
    for (tk::gdi::HRGN h : {a, b, d}) tk::gdi::DeleteObject(h);
  }
}

}  // namespace

}  // namespace pelto
