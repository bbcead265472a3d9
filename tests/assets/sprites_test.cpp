// The built-in sprite pictures: the exact BMP bytes, and the pixels they
// decode to.
#include "assets/sprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "base/arith.h"

namespace pelto {

namespace {

using assets::kSpriteFrames;
using assets::kSpriteHeight;
using assets::kSpriteWidth;

// Pins the built-in sprite pictures at two levels. The SpriteBmp tests read the raw file bytes,
// headers through U16 and U32 and the rest by offset, while the SpritePictures tests decode each
// frame with Picture and compare pixels. Only frames 0 to 2 are written out, in kWalking. The
// mirror test ties 3 to 5 to those, and the greeting test ties 6 to 11 to 0 to 5, so a change to
// one drawing has to be carried through its relatives.
constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

// Little-endian: the bytes A6 02 give 0x02A6, which is 678. Indexing a span is unchecked, so the
// caller must know that at + 1 lies inside it.
std::uint32_t U16(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
  return U16(b, at) | U16(b, at + 2) << 16;
}

tk::Bitmap Picture(int frame) { return assets::DecodeBmp(assets::SpriteBmp(frame)); }

// Pixels are row by row from the top. at() throws past the end of the picture, but an x beyond the
// width would quietly read from the next row.
bool Black(const tk::Bitmap& p, int x, int y) { return p.argb.at(y * p.width + x) == kBlack; }

int CountBlack(const tk::Bitmap& p) {
  int n = 0;
  for (std::uint32_t c : p.argb) n += c == kBlack;
  return n;
}

// The walking phases as drawn, from the first row with black pixels down to
// the feet; every row above and below is white.
struct Grid {
  // Picture row of rows[0]. Eight rows from 26, or nine from 25, both end on row 33.
  int top;
  std::vector<std::string> rows;
  int black;
};
const std::array<Grid, 3> kWalking = {{
    {26,
     {
         "..X..........X...X.........",
         ".X.X........X.X.X.X........",
         "....X..X....X.XXX..X.......",
         ".....XX.X..X..XXXXX.X......",
         "....XXXX.XXX.XXXXXXX.X.....",
         "...XXXXXXXXXXXXXXXXX..X....",
         "......X........X.......X...",
         "....XX.........XX.......XX.",
     },
     68},
    {26,
     {
         "..X.........X....X.........",
         ".X.X........XX..X.X........",
         "....X...X...XX.XX.X........",
         ".....XXXX..X..XXXXXX.......",
         "....XXXX.XXX.XXXXXXXX......",
         "...XXXXXXXXXXXXXXXXXX......",
         ".......X......X......X.....",
         ".....XX.......XX......XX...",
     },
     69},
    {25,
     {
         "................X..........",
         "..X.........X...X..........",
         ".X.X.....X.XX..X.X.........",
         "....X....X.XX..X.X.........",
         ".....XXXXX.XX.XXXXXX.......",
         "....XXXXXXXXXXXXXXXXX......",
         "...XXXXXXXXXXXXXXXXXX......",
         "........X...X.....X........",
         "......XX.....X.....XX......",
     },
     73},
}};

TEST(SpriteBmp, EveryFrameIsA678ByteBmpWithTheFixedHeaders) {
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const auto bmp = assets::SpriteBmp(n);
    // Must stop the test on failure, since the header reads below index the span unchecked.
    ASSERT_EQ(bmp.size(), 678u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(U32(bmp, 2), 678u);    // file size
    EXPECT_EQ(U16(bmp, 6), 0u);      // reserved
    EXPECT_EQ(U16(bmp, 8), 0u);      // reserved
    // 14 bytes of file header, 40 of info header and 16 colours of 4 bytes: 14 + 40 + 64 = 118.
    EXPECT_EQ(U32(bmp, 10), 118u);   // pixel data offset
    EXPECT_EQ(U32(bmp, 14), 40u);    // info header size
    EXPECT_EQ(U32(bmp, 18), 27u);    // width
    EXPECT_EQ(U32(bmp, 22), 35u);    // height, positive: bottom-up
    EXPECT_EQ(U16(bmp, 26), 1u);     // planes
    EXPECT_EQ(U16(bmp, 28), 4u);     // bits per pixel
    EXPECT_EQ(U32(bmp, 30), 0u);     // no compression
    // 27 pixels of 4 bits take 13.5 bytes, padded to 16 because BMP rows are multiples of four
    // bytes; 35 rows of 16 make 560, and 118 + 560 is the file's 678.
    EXPECT_EQ(U32(bmp, 34), 560u);   // image size
    EXPECT_EQ(U32(bmp, 38), 3780u);  // pixels per metre, horizontal
    EXPECT_EQ(U32(bmp, 42), 3780u);  // and vertical
    EXPECT_EQ(U32(bmp, 46), 0u);     // colours used: all
    EXPECT_EQ(U32(bmp, 50), 0u);     // important colours: all
  }
}

TEST(SpriteBmp, ColourTableIsTheStandard16ColourPalette) {
  // blue, green, red, 0
  const std::array<std::array<std::uint8_t, 4>, 16> expected = {{
      {0, 0, 0, 0},
      {0, 0, 128, 0},
      {0, 128, 0, 0},
      {0, 128, 128, 0},
      {128, 0, 0, 0},
      {128, 0, 128, 0},
      {128, 128, 0, 0},
      {128, 128, 128, 0},
      {192, 192, 192, 0},
      {0, 0, 255, 0},
      {0, 255, 0, 0},
      {0, 255, 255, 0},
      {255, 0, 0, 0},
      {255, 0, 255, 0},
      {255, 255, 0, 0},
      {255, 255, 255, 0},
  }};
  for (int n = 0; n < kSpriteFrames; ++n) {
    const auto bmp = assets::SpriteBmp(n);
    // The table starts after both headers, at 14 + 40 = 54. Entry 15 fills bytes 114 to 117, right
    // up to the pixels.
    for (std::size_t i = 0; i < expected.size(); ++i)
      for (std::size_t k = 0; k < 4; ++k)
        EXPECT_EQ(bmp[54 + 4 * i + k], expected[i][k]) << "frame " << n << " entry " << i;
  }
}

TEST(SpriteBmp, PixelRowsUseOnlyBlackAndWhiteAndPadWithZero) {
  for (int n = 0; n < kSpriteFrames; ++n) {
    const auto bmp = assets::SpriteBmp(n);
    for (int row = 0; row < kSpriteHeight; ++row) {
      // Counts rows in file order, so row 0 here is the bottom of the picture.
      const std::size_t at = 118 + 16 * row;
      for (int x = 0; x < kSpriteWidth; ++x) {
        // Two pixels share a byte, the left one in the high half: x = 4 is the high half of byte
        // 2, x = 5 its low half.
        const int index = x % 2 == 0 ? bmp[at + x / 2] >> 4 : bmp[at + x / 2] & 0x0F;
        EXPECT_TRUE(index == 0 || index == 15) << "frame " << n << " row " << row << " x " << x;
      }
      // The last pixel, x = 26, sits in the high half of byte 13; the remaining 2.5 bytes are
      // padding.
      EXPECT_EQ(bmp[at + 13] & 0x0F, 0) << "frame " << n << " row " << row;
      EXPECT_EQ(bmp[at + 14], 0) << "frame " << n << " row " << row;
      EXPECT_EQ(bmp[at + 15], 0) << "frame " << n << " row " << row;
    }
  }
}

TEST(SpriteBmp, StoresRowsBottomUp) {
  // The bottom row (34) is white and comes first; the feet row (33) follows.
  const auto bmp = assets::SpriteBmp(0);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(bmp[118 + i], 0xFF);
  EXPECT_EQ(bmp[118 + 13], 0xF0);
  EXPECT_EQ(bmp[118 + 16 + 2], 0x00);  // pixels 4 and 5 of row 33: "XX"
}

TEST(SpriteBmp, FramesOutsideTheTwelveAreOutOfRange) {
  EXPECT_THROW(assets::SpriteBmp(-1), OutOfRangeError);
  EXPECT_THROW(assets::SpriteBmp(12), OutOfRangeError);
}

TEST(SpritePictures, DecodeTo27By35BlackAndWhiteWithTheFeetOnRow33) {
  for (int n = 0; n < kSpriteFrames; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const tk::Bitmap p = Picture(n);
    ASSERT_EQ(p.width, kSpriteWidth);
    ASSERT_EQ(p.height, kSpriteHeight);
    // Each extreme starts outside the picture, so the first black pixel replaces it; an all-white
    // frame would leave lowest at -1 and fail below.
    int lowest = -1, highest = kSpriteHeight, leftmost = kSpriteWidth, rightmost = -1;
    for (int y = 0; y < kSpriteHeight; ++y) {
      for (int x = 0; x < kSpriteWidth; ++x) {
        const std::uint32_t c = p.argb[y * p.width + x];
        ASSERT_TRUE(c == kBlack || c == kWhite) << x << ", " << y;
        if (c == kBlack) {
          lowest = std::max(lowest, y);
          highest = std::min(highest, y);
          leftmost = std::min(leftmost, x);
          rightmost = std::max(rightmost, x);
        }
      }
    }
    EXPECT_EQ(lowest, 33);  // so row 34 is white
    // The third phase of each group of three reaches one row higher, as the third grid does.
    EXPECT_EQ(highest, n % 3 == 2 ? 25 : 26);
    EXPECT_GE(leftmost, 1);
    EXPECT_LE(rightmost, 25);
  }
}

TEST(SpritePictures, WalkingLeftFramesAreTheDrawnGrids) {
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const Grid& grid = kWalking[n];
    const tk::Bitmap p = Picture(n);
    for (int y = 0; y < kSpriteHeight; ++y) {
      const int row = y - grid.top;
      // For frame 0, y = 26 to 33 map to grid rows 0 to 7, and y = 34 gives 8, past the end, so a
      // blank row is expected. Grid rows are indexed only when this holds.
      const bool drawn = row >= 0 && row < static_cast<int>(grid.rows.size());
      std::string got;
      for (int x = 0; x < kSpriteWidth; ++x) got += Black(p, x, y) ? 'X' : '.';
      EXPECT_EQ(got, drawn ? grid.rows[row] : std::string(kSpriteWidth, '.')) << "row " << y;
    }
    EXPECT_EQ(CountBlack(p), grid.black);
  }
}

TEST(SpritePictures, WalkingRightAndTheirGreetingsAreMirrorImages) {
  // Left-facing frames only: 0 to 2 pair with 3 to 5, and 6 to 8 with 9 to 11.
  for (int n : {0, 1, 2, 6, 7, 8}) {
    SCOPED_TRACE("frame " + std::to_string(n) + " and " + std::to_string(n + 3));
    const tk::Bitmap left = Picture(n);
    const tk::Bitmap right = Picture(n + 3);
    // Column x meets column 26 - x, so 2 pairs with 24 and the middle column 13 with itself.
    for (int y = 0; y < kSpriteHeight; ++y)
      for (int x = 0; x < kSpriteWidth; ++x)
        EXPECT_EQ(Black(left, x, y), Black(right, kSpriteWidth - 1 - x, y)) << x << ", " << y;
  }
}

TEST(SpritePictures, GreetingMovesTheAntennaTipAndNothingElse) {
  struct Point {
    int x, y;
  };
  // The tip's three pixels as in the left-facing grids; the greeting shifts each one column to the
  // right, and the two sets share no pixel.
  const std::array<Point, 3> at_rest = {{{2, 26}, {1, 27}, {3, 27}}};
  const std::array<Point, 3> greeting = {{{3, 26}, {2, 27}, {4, 27}}};
  for (int n = 0; n < 6; ++n) {
    SCOPED_TRACE("frame " + std::to_string(n) + " and " + std::to_string(n + 6));
    const bool mirrored = n >= 3;
    // Frames 3 to 5 face right, so the left-facing points are flipped: column 2 becomes 24.
    const auto column = [&](Point p) { return mirrored ? kSpriteWidth - 1 - p.x : p.x; };
    const tk::Bitmap walk = Picture(n);
    const tk::Bitmap greet = Picture(n + 6);
    for (Point p : at_rest) {
      EXPECT_TRUE(Black(walk, column(p), p.y));
      EXPECT_FALSE(Black(greet, column(p), p.y));
    }
    for (Point p : greeting) {
      EXPECT_FALSE(Black(walk, column(p), p.y));
      EXPECT_TRUE(Black(greet, column(p), p.y));
    }
    int differing = 0;
    for (int y = 0; y < kSpriteHeight; ++y)
      for (int x = 0; x < kSpriteWidth; ++x) differing += Black(walk, x, y) != Black(greet, x, y);
    // Three pixels cleared and three set, all checked above, account for all six, so no other
    // pixel may differ.
    EXPECT_EQ(differing, 6);
    EXPECT_EQ(CountBlack(walk), CountBlack(greet));
  }
}

}  // namespace

}  // namespace pelto
