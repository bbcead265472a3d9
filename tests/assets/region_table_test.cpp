// The run rule and the region table it fills: each record is exactly the
// black pixels of its picture, as one-pixel-high runs in reading order.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/frm_RGN_Picture.h"
#include "assets/mod_RGN_Data.h"
#include "assets/run_record.h"
#include "assets/sprites.h"
#include "base/arith.h"
#include "rgn/mod_RGN_Proc.h"

namespace pelto {

namespace {

using assets::kSpriteFrames;
using assets::kSpriteHeight;
using assets::kSpriteWidth;
using mod_RGN_Proc::RgnTable;

// Checks the region records in RgnTable, which mod_RGN_Data::RGN_LoadData fills, and the rule in
// assets::RunRecord that turns a bitmap into such a record. The table tests share one fixture that
// clears and refills the global table, then compare it with literal values, with the rule run over
// the form's pictures, and with the decoded pixels themselves. The RunRecord tests need no table:
// they draw small pictures as text with FromRows and check runs, bounds, capacity and refusals.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// The tests call this inside EXPECT_TRUE because EXPECT_EQ compares within gtest's own templates,
// where an operator in this unnamed namespace is not found. Str supplies the values for the
// failure message instead.
bool operator==(const tk::gdi::RECT& a, const tk::gdi::RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Str(const tk::gdi::RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

// The record as the region call reads it: 136 little-endian 32-bit values.
std::array<std::int32_t, 136> Words(const RgnRecord& record) {
  // 8 header words and 32 rectangles of 4 words make 136. The copy below takes its length from the
  // record, so this count must match the record's size or the copy would run past the array.
  std::array<std::int32_t, 136> words;
  std::memcpy(words.data(), &record, sizeof record);
  return words;
}

bool AllZero(const RgnRecord& record) {
  for (std::int32_t w : Words(record))
    if (w != 0) return false;
  return true;
}

// Each test starts from the table as the program starts: all zero, then
// filled once.
class RegionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    RgnTable = {};
    mod_RGN_Data::RGN_LoadData();
  }
  void TearDown() override {
    // The table is global, so it is cleared again for whatever test runs next in this process.
    RgnTable = {};
    if (tk::IsLoaded<frm_RGN_Picture>()) tk::Unload(tk::Get<frm_RGN_Picture>());
  }
};

TEST_F(RegionTable, HeadersOfTheTwelveFrames) {
  struct Header {
    std::uint32_t count, size;
    tk::gdi::RECT bound;
    std::uint32_t bytes;  // handed to the region call
  };
  // The sizes follow from the counts at 16 bytes a rectangle: 31 * 16 = 496, and 32 more for the
  // header make 528. Right and bottom are exclusive, so a bottom of 34 means that the last black
  // row is 33.
  const std::array<Header, kSpriteFrames> expected = {{
      {31, 496, {1, 26, 26, 34}, 528},
      {26, 416, {1, 26, 24, 34}, 448},
      {26, 416, {1, 25, 21, 34}, 448},
      {31, 496, {1, 26, 26, 34}, 528},
      {26, 416, {3, 26, 26, 34}, 448},
      {26, 416, {6, 25, 26, 34}, 448},
      {31, 496, {2, 26, 26, 34}, 528},
      {26, 416, {2, 26, 24, 34}, 448},
      {26, 416, {2, 25, 21, 34}, 448},
      {31, 496, {1, 26, 25, 34}, 528},
      {26, 416, {3, 26, 25, 34}, 448},
      {26, 416, {6, 25, 25, 34}, 448},
  }};
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const tk::gdi::RGNDATAHEADER& h = RgnTable[n].rdh;
    EXPECT_EQ(h.dwSize, 32u);
    EXPECT_EQ(h.iType, 1u);
    EXPECT_EQ(h.nCount, expected[n].count);
    EXPECT_EQ(h.nRgnSize, expected[n].size);
    EXPECT_TRUE(h.rcBound == expected[n].bound) << Str(h.rcBound);
    EXPECT_EQ(h.dwSize + h.nRgnSize, expected[n].bytes);
  }
}

TEST_F(RegionTable, RecordOfFrameZeroRectangleByRectangle) {
  // (left, right) pairs of each row, top = row, bottom = row + 1.
  const std::vector<std::pair<int, std::vector<std::pair<int, int>>>> rows = {
      {26, {{2, 3}, {13, 14}, {17, 18}}},
      {27, {{1, 2}, {3, 4}, {12, 13}, {14, 15}, {16, 17}, {18, 19}}},
      {28, {{4, 5}, {7, 8}, {12, 13}, {14, 17}, {19, 20}}},
      {29, {{5, 7}, {8, 9}, {11, 12}, {14, 19}, {20, 21}}},
      {30, {{4, 8}, {9, 12}, {13, 20}, {21, 22}}},
      {31, {{3, 20}, {22, 23}}},
      {32, {{6, 7}, {15, 16}, {23, 24}}},
      {33, {{4, 6}, {15, 17}, {24, 26}}},
  };
  std::vector<tk::gdi::RECT> expected;
  // Each pair becomes a rectangle one row high; {2, 3} in row 26 turns into {2, 26, 3, 27}.
  for (const auto& [row, runs] : rows)
    for (auto [left, right] : runs) expected.push_back({left, row, right, row + 1});
  ASSERT_EQ(expected.size(), 31u);

  const RgnRecord& record = RgnTable[0];
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(record.rects[i] == expected[i]) << "slot " << i << ": " << Str(record.rects[i]);
  // Frame 0 uses slots 0 to 30, which leaves this single spare slot.
  EXPECT_TRUE(record.rects[31] == (tk::gdi::RECT{0, 0, 0, 0}));

  const auto words = Words(record);
  // The first eight words are the header and the next eight the rectangles of slots 0 and 1, which
  // shows that nothing lies between header and rectangles.
  const std::array<std::int32_t, 16> start = {32, 1,  31, 496, 1,  26, 26, 34,
                                              2,  26, 3,  27,  13, 26, 14, 27};
  for (std::size_t i = 0; i < start.size(); ++i) EXPECT_EQ(words[i], start[i]) << "word " << i;
  const std::array<std::int32_t, 4> last = {24, 33, 26, 34};  // slot 30
  // Slot 30 begins at word 8 + 4 * 30 = 128.
  for (std::size_t i = 0; i < last.size(); ++i) EXPECT_EQ(words[8 + 4 * 30 + i], last[i]);
}

TEST_F(RegionTable, EveryRecordIsTheRunRuleOverItsPicture) {
  // The pictures the engine paints, from the holder form.
  frm_RGN_Picture& holder = tk::Get<frm_RGN_Picture>();
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const RgnRecord expected = assets::RunRecord(holder.pPicture(n).Picture());
    const RgnRecord& got = RgnTable[n];
    EXPECT_EQ(got.rdh.dwSize, expected.rdh.dwSize);
    EXPECT_EQ(got.rdh.iType, expected.rdh.iType);
    EXPECT_EQ(got.rdh.nCount, expected.rdh.nCount);
    EXPECT_EQ(got.rdh.nRgnSize, expected.rdh.nRgnSize);
    EXPECT_TRUE(got.rdh.rcBound == expected.rdh.rcBound) << Str(got.rdh.rcBound);
    // The loop covers the whole capacity and not just nCount, so the unused slots must agree as
    // well.
    for (std::size_t i = 0; i < got.rects.size(); ++i)
      EXPECT_TRUE(got.rects[i] == expected.rects[i]) << "slot " << i << ": " << Str(got.rects[i]);
  }
}

TEST_F(RegionTable, EveryRecordCoversExactlyTheBlackPixelsInReadingOrder) {
  // Checked pixel by pixel against the decoded picture, independently of the
  // rule's own code.
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const tk::Bitmap picture = assets::DecodeBmp(assets::SpriteBmp(n));
    // The tests below ask for the pixel on either side of a run, which can be x = -1 or x = 27.
    // Without the bounds on x the index would land in a neighbouring row. y is not checked here,
    // so callers must pass a valid row.
    const auto black = [&](int x, int y) {
      return x >= 0 && x < kSpriteWidth && picture.argb[y * kSpriteWidth + x] == kBlack;
    };
    const RgnRecord& record = RgnTable[n];
    // Counts rather than flags, so that a pixel covered by two rectangles shows up as 2.
    std::vector<int> covered(picture.argb.size(), 0);
    for (std::uint32_t i = 0; i < record.rdh.nCount; ++i) {
      const tk::gdi::RECT& r = record.rects[i];
      SCOPED_TRACE("slot " + std::to_string(i) + " " + Str(r));
      // These checks are fatal because the code after them indexes the picture and the counters
      // with the rectangle's edges.
      ASSERT_EQ(r.bottom, r.top + 1);
      ASSERT_LT(r.left, r.right);
      ASSERT_GE(r.left, 0);
      ASSERT_LE(r.right, kSpriteWidth);
      ASSERT_GE(r.top, 0);
      ASSERT_LT(r.top, kSpriteHeight);
      if (i > 0) {
        const tk::gdi::RECT& prev = record.rects[i - 1];
        // Within a row the gap must be at least one pixel. Two runs that touch, with prev.right
        // equal to r.left, should have been one run.
        EXPECT_TRUE(prev.top < r.top || (prev.top == r.top && prev.right < r.left));
      }
      EXPECT_FALSE(black(r.left - 1, r.top)) << "run does not start at its left end";
      EXPECT_FALSE(black(r.right, r.top)) << "run does not stop at its right end";
      for (int x = r.left; x < r.right; ++x) ++covered[r.top * kSpriteWidth + x];
    }
    for (int y = 0; y < kSpriteHeight; ++y)
      for (int x = 0; x < kSpriteWidth; ++x)
        EXPECT_EQ(covered[y * kSpriteWidth + x], black(x, y) ? 1 : 0) << x << ", " << y;
  }
}

TEST_F(RegionTable, MirroredFramesHaveMirroredRecords) {
  // Each of these frames is paired with the one three places later: 0 with 3, up to 8 with 11.
  for (int n : {0, 1, 2, 6, 7, 8}) {
    SCOPED_TRACE("frame " + std::to_string(n) + " and " + std::to_string(n + 3));
    const RgnRecord& left = RgnTable[n];
    const RgnRecord& right = RgnTable[n + 3];
    // Fatal, because the final loop uses the right record's count to index the rectangles mirrored
    // from the left one.
    ASSERT_EQ(left.rdh.nCount, right.rdh.nCount);
    // Mirror each rectangle; within a row the order turns round.
    std::vector<tk::gdi::RECT> mirrored;
    // Each pass handles one row: i is its first slot and end the slot after its last, so i moves
    // on by whole rows.
    for (std::uint32_t i = 0; i < left.rdh.nCount;) {
      std::uint32_t end = i;
      while (end < left.rdh.nCount && left.rects[end].top == left.rects[i].top) ++end;
      // Testing k before it is lowered visits end - 1 down to i and stops correctly even when i is
      // 0, where an unsigned k >= i would never fail.
      for (std::uint32_t k = end; k-- > i;) {
        const tk::gdi::RECT& r = left.rects[k];
        // Half-open edges swap roles when mirrored. In row 26 of frame 0 the runs (2, 3), (13,
        // 14), (17, 18) become (9, 10), (13, 14), (24, 25), which is again left to right.
        mirrored.push_back({27 - r.right, r.top, 27 - r.left, r.bottom});
      }
      i = end;
    }
    for (std::uint32_t i = 0; i < right.rdh.nCount; ++i)
      EXPECT_TRUE(right.rects[i] == mirrored[i]) << "slot " << i << ": " << Str(right.rects[i]);
  }
}

TEST_F(RegionTable, SlotsAfterTheFramesRectanglesAndRecordTwelveStayZero) {
  for (int n = 0; n < kSpriteFrames; ++n)
    for (std::size_t i = RgnTable[n].rdh.nCount; i < RgnTable[n].rects.size(); ++i)
      EXPECT_TRUE(RgnTable[n].rects[i] == (tk::gdi::RECT{0, 0, 0, 0})) << n << " slot " << i;
  // The frames use records 0 to 11, so this one must come through the fill untouched.
  EXPECT_TRUE(AllZero(RgnTable[12]));
}

TEST_F(RegionTable, FillingWritesOnlyHeadersAndTheFramesOwnRectangles) {
  // What the filler does not own keeps whatever it holds.
  RgnRecord marked;
  // A nonzero pattern is needed: on a table that starts at zero, a filler that cleared the spare
  // slots would look the same as one that left them alone.
  std::memset(&marked, 0x5A, sizeof marked);
  RgnTable.fill(marked);
  mod_RGN_Data::RGN_LoadData();
  for (int n = 0; n < kSpriteFrames; ++n)
    for (std::size_t i = RgnTable[n].rdh.nCount; i < RgnTable[n].rects.size(); ++i)
      EXPECT_EQ(std::memcmp(&RgnTable[n].rects[i], &marked.rects[i], sizeof(tk::gdi::RECT)), 0)
          << n << " slot " << i;
  EXPECT_EQ(std::memcmp(&RgnTable[12], &marked, sizeof marked), 0);
}

TEST_F(RegionTable, FillingNeitherNeedsNorLoadsThePictureForm) {
  ASSERT_FALSE(tk::IsLoaded<frm_RGN_Picture>());
  // SetUp has already filled the table. Clearing it makes the count of 31 at the end proof that
  // this second call did the work.
  RgnTable = {};
  mod_RGN_Data::RGN_LoadData();
  EXPECT_FALSE(tk::IsLoaded<frm_RGN_Picture>());
  EXPECT_EQ(RgnTable[0].rdh.nCount, 31u);
}

// The rule itself, on small pictures.

tk::Bitmap FromRows(const std::vector<std::string>& rows) {
  // The width comes from the first row alone, so the rows must be equally long for the pixel count
  // to match the size. X is black, g is grey and other characters are white.
  tk::Bitmap b;
  b.height = static_cast<int>(rows.size());
  b.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows)
    for (char c : row) b.argb.push_back(c == 'X' ? kBlack : c == 'g' ? 0xFF808080 : kWhite);
  return b;
}

TEST(RunRecord, RunsInReadingOrderTouchingTheEdges) {
  const RgnRecord r = assets::RunRecord(FromRows({
      "XX..X",
      ".....",
      "X.XXX",
      ".XXX.",
  }));
  EXPECT_EQ(r.rdh.dwSize, 32u);
  EXPECT_EQ(r.rdh.iType, 1u);
  EXPECT_EQ(r.rdh.nCount, 5u);
  EXPECT_EQ(r.rdh.nRgnSize, 80u);
  EXPECT_TRUE(r.rdh.rcBound == (tk::gdi::RECT{0, 0, 5, 4})) << Str(r.rdh.rcBound);
  // The blank second row adds nothing. The runs {4, 0, 5, 1} and {2, 2, 5, 3} reach the last
  // column, so they have to be closed by the end of the row and not by a white pixel.
  const std::array<tk::gdi::RECT, 5> expected = {
      {{0, 0, 2, 1}, {4, 0, 5, 1}, {0, 2, 1, 3}, {2, 2, 5, 3}, {1, 3, 4, 4}}};
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(r.rects[i] == expected[i]) << i << ": " << Str(r.rects[i]);
  for (std::size_t i = expected.size(); i < r.rects.size(); ++i)
    EXPECT_TRUE(r.rects[i] == (tk::gdi::RECT{0, 0, 0, 0}));
}

TEST(RunRecord, OnlyBlackCounts) {
  const RgnRecord r = assets::RunRecord(FromRows({"gXg", "ggg"}));
  EXPECT_EQ(r.rdh.nCount, 1u);
  EXPECT_TRUE(r.rects[0] == (tk::gdi::RECT{1, 0, 2, 1}));
  // The bound encloses the black pixel, not the 3 by 2 picture.
  EXPECT_TRUE(r.rdh.rcBound == (tk::gdi::RECT{1, 0, 2, 1}));
}

TEST(RunRecord, APictureWithoutBlackHasAnEmptyRecord) {
  const RgnRecord r = assets::RunRecord(FromRows({"...", "..."}));
  EXPECT_EQ(r.rdh.dwSize, 32u);
  EXPECT_EQ(r.rdh.iType, 1u);
  EXPECT_EQ(r.rdh.nCount, 0u);
  EXPECT_EQ(r.rdh.nRgnSize, 0u);
  // With no run to enclose, the bound is all zero rather than some leftover starting value of a
  // minimum and maximum search.
  EXPECT_TRUE(r.rdh.rcBound == (tk::gdi::RECT{0, 0, 0, 0}));
}

TEST(RunRecord, ThirtyTwoRunsFillTheSlotsAndOneMoreIsOutOfRange) {
  // Sixteen separate runs in 32 columns. Two such rows fill the 32 slots exactly, and the single X
  // in a third row is run 33.
  const std::string row16 = "X.X.X.X.X.X.X.X.X.X.X.X.X.X.X.X.";
  EXPECT_EQ(assets::RunRecord(FromRows({row16, row16})).rdh.nCount, 32u);
  EXPECT_THROW(assets::RunRecord(FromRows({row16, row16, "X" + std::string(31, '.')})),
               OutOfRangeError);
}

TEST(RunRecord, ABitmapWhosePixelsDoNotMatchItsSizeIsRefused) {
  tk::Bitmap b = FromRows({"XX", "XX"});
  // Leaves three pixels in a bitmap that still claims to be 2 by 2.
  b.argb.pop_back();
  EXPECT_THROW(assets::RunRecord(b), InvalidArgumentError);
}

}  // namespace

}  // namespace pelto
