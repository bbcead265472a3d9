#include "assets/sprites.h"

#include <array>
#include <string_view>

#include "base/arith.h"

namespace pelto::assets {
namespace {

// The art of the three walking phases, facing left: rows 25 to 33 of the
// picture, 'X' black, '.' white. Every other row is white. The rest of the
// frames are derived from these three, so the art exists only here.
constexpr int kArtTop = 25;
using Art = std::array<std::string_view, 9>;
constexpr std::array<Art, 3> kWalkArt = {{
    {
        "...........................",  // frame 0
        "..X..........X...X.........",
        ".X.X........X.X.X.X........",
        "....X..X....X.XXX..X.......",
        ".....XX.X..X..XXXXX.X......",
        "....XXXX.XXX.XXXXXXX.X.....",
        "...XXXXXXXXXXXXXXXXX..X....",
        "......X........X.......X...",
        "....XX.........XX.......XX.",
    },
    {
        "...........................",  // frame 1
        "..X.........X....X.........",
        ".X.X........XX..X.X........",
        "....X...X...XX.XX.X........",
        ".....XXXX..X..XXXXXX.......",
        "....XXXX.XXX.XXXXXXXX......",
        "...XXXXXXXXXXXXXXXXXX......",
        ".......X......X......X.....",
        ".....XX.......XX......XX...",
    },
    {
        "................X..........",  // frame 2
        "..X.........X...X..........",
        ".X.X.....X.XX..X.X.........",
        "....X....X.XX..X.X.........",
        ".....XXXXX.XX.XXXXXX.......",
        "....XXXXXXXXXXXXXXXXX......",
        "...XXXXXXXXXXXXXXXXXX......",
        "........X...X.....X........",
        "......XX.....X.....XX......",
    },
}};

struct Point {
  int x, y;
};
// While greeting, the antenna tip of a left-facing ant moves one pixel
// towards the body.
constexpr std::array<Point, 3> kTipAtRest = {{{2, 26}, {1, 27}, {3, 27}}};
constexpr std::array<Point, 3> kTipGreeting = {{{3, 26}, {2, 27}, {4, 27}}};

// A picture as black (true) and white (false) pixels, row 0 at the top.
using Pixels = std::array<std::array<bool, kSpriteWidth>, kSpriteHeight>;

// A malformed art row stops the build here (a throw is not a constant).
consteval Pixels FromArt(const Art& art) {
  Pixels p{};
  for (int row = 0; row < static_cast<int>(art.size()); ++row) {
    if (art[row].size() != kSpriteWidth) throw "an art row is not 27 pixels wide";
    for (int x = 0; x < kSpriteWidth; ++x) {
      const char c = art[row][x];
      if (c != 'X' && c != '.') throw "art pixels are 'X' or '.'";
      p[kArtTop + row][x] = c == 'X';
    }
  }
  return p;
}

consteval Pixels Mirror(const Pixels& p) {
  Pixels m{};
  for (int y = 0; y < kSpriteHeight; ++y)
    for (int x = 0; x < kSpriteWidth; ++x) m[y][kSpriteWidth - 1 - x] = p[y][x];
  return m;
}

consteval Pixels Greeting(const Pixels& p) {
  Pixels g = p;
  for (const Point& at : kTipAtRest) {
    if (!g[at.y][at.x]) throw "the antenna tip at rest must be black";
    g[at.y][at.x] = false;
  }
  for (const Point& at : kTipGreeting) {
    if (g[at.y][at.x]) throw "the greeting antenna tip must be white at rest";
    g[at.y][at.x] = true;
  }
  return g;
}

// The file layout: file header, 40-byte info header, 16-entry colour table,
// then 4-bit pixels in rows padded to whole 32-bit words, bottom row first.
constexpr std::size_t kInfoHeaderAt = 14;
constexpr std::size_t kColourTableAt = kInfoHeaderAt + 40;
constexpr std::size_t kPixelsAt = kColourTableAt + 16 * 4;
constexpr std::size_t kRowBytes = (kSpriteWidth * 4 + 31) / 32 * 4;
constexpr std::size_t kImageBytes = kRowBytes * kSpriteHeight;
static_assert(kPixelsAt == 118 && kRowBytes == 16 && kImageBytes == 560);
static_assert(kPixelsAt + kImageBytes == kSpriteBmpSize);

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 15;
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dots per inch

struct Rgb {
  std::uint8_t r, g, b;
};
// The standard Windows 16-colour palette, in its usual order.
constexpr std::array<Rgb, 16> kPalette = {{
    {0, 0, 0},        //  0 black
    {128, 0, 0},      //  1 dark red
    {0, 128, 0},      //  2 dark green
    {128, 128, 0},    //  3 dark yellow
    {0, 0, 128},      //  4 dark blue
    {128, 0, 128},    //  5 dark magenta
    {0, 128, 128},    //  6 dark cyan
    {128, 128, 128},  //  7 dark grey
    {192, 192, 192},  //  8 light grey
    {255, 0, 0},      //  9 red
    {0, 255, 0},      // 10 green
    {255, 255, 0},    // 11 yellow
    {0, 0, 255},      // 12 blue
    {255, 0, 255},    // 13 magenta
    {0, 255, 255},    // 14 cyan
    {255, 255, 255},  // 15 white
}};

using Bmp = std::array<std::uint8_t, kSpriteBmpSize>;

constexpr void Put16(Bmp& bmp, std::size_t at, std::uint16_t v) {
  bmp[at] = static_cast<std::uint8_t>(v);
  bmp[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

constexpr void Put32(Bmp& bmp, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

consteval Bmp Encode(const Pixels& p) {
  Bmp bmp{};
  bmp[0] = 'B';
  bmp[1] = 'M';
  Put32(bmp, 2, kSpriteBmpSize);
  Put32(bmp, 10, kPixelsAt);  // the two reserved words at 6 and 8 stay zero

  Put32(bmp, kInfoHeaderAt + 0, 40);
  Put32(bmp, kInfoHeaderAt + 4, kSpriteWidth);
  Put32(bmp, kInfoHeaderAt + 8, kSpriteHeight);  // positive: bottom-up
  Put16(bmp, kInfoHeaderAt + 12, 1);             // planes
  Put16(bmp, kInfoHeaderAt + 14, 4);             // bits per pixel
  Put32(bmp, kInfoHeaderAt + 16, 0);             // no compression
  Put32(bmp, kInfoHeaderAt + 20, kImageBytes);
  Put32(bmp, kInfoHeaderAt + 24, kPixelsPerMetre);
  Put32(bmp, kInfoHeaderAt + 28, kPixelsPerMetre);
  Put32(bmp, kInfoHeaderAt + 32, 0);  // colours used: all 16
  Put32(bmp, kInfoHeaderAt + 36, 0);  // important colours: all

  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    bmp[kColourTableAt + 4 * i + 0] = kPalette[i].b;
    bmp[kColourTableAt + 4 * i + 1] = kPalette[i].g;
    bmp[kColourTableAt + 4 * i + 2] = kPalette[i].r;
  }

  for (int y = 0; y < kSpriteHeight; ++y) {
    const std::size_t row = kPixelsAt + kRowBytes * (kSpriteHeight - 1 - y);
    for (int x = 0; x < kSpriteWidth; ++x) {
      const std::uint8_t index = p[y][x] ? kBlack : kWhite;
      // Two pixels a byte, the left one in the high nibble.
      bmp[row + x / 2] |= static_cast<std::uint8_t>(x % 2 == 0 ? index << 4 : index);
    }
  }
  return bmp;
}

consteval std::array<Bmp, kSpriteFrames> BuildSprites() {
  std::array<Pixels, kSpriteFrames> frames{};
  for (int n = 0; n < 3; ++n) {
    frames[n] = FromArt(kWalkArt[n]);
    frames[n + 6] = Greeting(frames[n]);
  }
  for (int n : {0, 1, 2, 6, 7, 8}) frames[n + 3] = Mirror(frames[n]);

  std::array<Bmp, kSpriteFrames> bmps{};
  for (int n = 0; n < kSpriteFrames; ++n) bmps[n] = Encode(frames[n]);
  return bmps;
}

constexpr std::array<Bmp, kSpriteFrames> kSprites = BuildSprites();

}  // namespace

std::span<const std::uint8_t, kSpriteBmpSize> SpriteBmp(int frame) {
  if (frame < 0 || frame >= kSpriteFrames) throw OutOfRangeError();
  return kSprites[frame];
}

}  // namespace pelto::assets
