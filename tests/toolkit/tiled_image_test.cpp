// The sparse persistent image against a plain array of pixels, and what it
// keeps in memory for a screen-wide canvas with a row of sprites.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "toolkit/common/tiled_image.h"

namespace pelto {

namespace {

using tk::detail::PixelBox;
using tk::detail::TiledImage;

struct Flat {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;
  void Reset(int width, int height, std::uint32_t v) {
    w = width, h = height;
    px.assign(static_cast<std::size_t>(w) * h, v);
  }
  std::uint32_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * w + x]; }
};

void ExpectSame(const TiledImage& image, Flat& flat, int step) {
  for (int y = 0; y < flat.h; ++y)
    for (int x = 0; x < flat.w; ++x)
      ASSERT_EQ(image.Pixel(x, y), flat.at(x, y))
          << "pixel " << x << "," << y << " after step " << step;
  int seen = 0;
  image.Read(
      image.bounds(), [&](int x, int y, const std::uint32_t* px, std::uint32_t value, int n) {
        for (int i = 0; i < n; ++i) {
          ASSERT_EQ(px ? px[i] : value, flat.at(x + i, y)) << "read at " << x + i << "," << y;
          ++seen;
        }
      });
  ASSERT_EQ(seen, flat.w * flat.h);
}

// Boxes anywhere, partly outside the image too.
PixelBox RandomBox(std::mt19937& rng, int w, int h) {
  std::uniform_int_distribution<int> x(-20, w + 20), y(-20, h + 20), size(0, 70);
  const int left = x(rng), top = y(rng);
  return {left, top, left + size(rng), top + size(rng)};
}

TEST(TiledImage, EveryDrawingCallAgreesWithAPlainPicture) {
  constexpr int kW = 150, kH = 75;  // not whole tiles either way
  TiledImage image, other;
  Flat flat, flat_other;
  image.Reset(kW, kH, 7);
  flat.Reset(kW, kH, 7);
  other.Reset(kW + 13, kH - 9, 3);
  flat_other.Reset(kW + 13, kH - 9, 3);
  std::mt19937 rng(20261218);
  std::uniform_int_distribution<int> op(0, 9);
  std::uniform_int_distribution<std::uint32_t> colour(0, 3);  // few colours: fills meet
  for (int step = 0; step < 3000; ++step) {
    const PixelBox b = RandomBox(rng, kW, kH);
    const PixelBox clipped = tk::detail::Intersect(b, image.bounds());
    switch (op(rng)) {
      case 0:
      case 1:
      case 2: {
        const std::uint32_t v = colour(rng);
        image.Fill(b, v);
        for (int y = clipped.top; y < clipped.bottom; ++y)
          for (int x = clipped.left; x < clipped.right; ++x) flat.at(x, y) = v;
        break;
      }
      case 3:
      case 4: {
        image.Write(b, [&](int x, int y, std::uint32_t* px, int n) {
          for (int i = 0; i < n; ++i)
            px[i] = static_cast<std::uint32_t>((x + i) * 131 + y * 7 + step);
        });
        for (int y = clipped.top; y < clipped.bottom; ++y)
          for (int x = clipped.left; x < clipped.right; ++x)
            flat.at(x, y) = static_cast<std::uint32_t>(x * 131 + y * 7 + step);
        break;
      }
      case 5: {
        const std::uint32_t v = colour(rng);
        (step % 2 ? image : other).FillAll(v);
        Flat& f = step % 2 ? flat : flat_other;
        f.Reset(f.w, f.h, v);
        break;
      }
      case 6: {  // some pixels on the other image, to copy from
        const PixelBox ob = tk::detail::Intersect(b, other.bounds());
        other.Write(b, [&](int x, int y, std::uint32_t* px, int n) {
          for (int i = 0; i < n; ++i) px[i] = static_cast<std::uint32_t>(1000 + x + i + y * 3);
        });
        for (int y = ob.top; y < ob.bottom; ++y)
          for (int x = ob.left; x < ob.right; ++x)
            flat_other.at(x, y) = static_cast<std::uint32_t>(1000 + x + y * 3);
        break;
      }
      default: {  // a block copy, aligned or not, clipped to both images
        std::uniform_int_distribution<int> shift(-40, 40);
        const bool aligned = step % 3 == 0;
        const int tx = b.left + (aligned ? 0 : shift(rng)), ty = b.top + (aligned ? 0 : shift(rng));
        image.CopyFrom(other, b, tx, ty);
        for (int y = b.top; y < b.bottom; ++y)
          for (int x = b.left; x < b.right; ++x) {
            const int dx = x - b.left + tx, dy = y - b.top + ty;
            if (x < 0 || y < 0 || x >= flat_other.w || y >= flat_other.h) continue;
            if (dx < 0 || dy < 0 || dx >= flat.w || dy >= flat.h) continue;
            flat.at(dx, dy) = flat_other.at(x, y);
          }
        break;
      }
    }
    ExpectSame(image, flat, step);
    if (HasFatalFailure()) return;
  }
}

TEST(TiledImage, AScreenWideCanvasKeepsOnlyItsSpritesTiles) {
  // A 4K canvas and its off-screen twin, as a frame of 30 sprites leaves
  // them: sprites drawn on the twin, their bounding box copied across.
  TiledImage work, canvas;
  work.Reset(3840, 2130, 0);
  canvas.Reset(3840, 2130, 0xF0F0F0);
  constexpr int kSprites = 30, kW = 27, kH = 35, kTop = 2095;
  for (int i = 0; i < kSprites; ++i) {
    const int left = 60 + i * 125;
    work.Write({left, kTop, left + kW, kTop + kH}, [](int, int, std::uint32_t* px, int n) {
      for (int k = 0; k < n; ++k) px[k] = 0xFF000000u | static_cast<std::uint32_t>(k);
    });
  }
  // Each sprite spans at most this many tiles across and down.
  constexpr auto kAcross = (kW + TiledImage::kTile - 2) / TiledImage::kTile + 1;
  constexpr auto kDown = (kH + TiledImage::kTile - 2) / TiledImage::kTile + 1;
  EXPECT_LE(work.TilesWithPixels(), std::size_t{kSprites * kAcross * kDown});
  canvas.CopyFrom(work, {0, kTop, 3840, kTop + kH}, 0, kTop);
  // The black between the sprites is one colour per tile, no pixels, but
  // for the tiles the box's top and bottom edges cut across.
  constexpr auto kColumns = (3840 + TiledImage::kTile - 1) / TiledImage::kTile;
  EXPECT_LE(canvas.TilesWithPixels(), std::size_t{kSprites * kAcross * kDown + 2 * kColumns});
  EXPECT_EQ(canvas.Pixel(3839, kTop), 0u);
  EXPECT_EQ(canvas.Pixel(3839, kTop - 1), 0xF0F0F0u);
  EXPECT_EQ(canvas.Pixel(61, kTop), 0xFF000001u);
  canvas.FillAll(0xF0F0F0);
  work.FillAll(0);
  EXPECT_EQ(canvas.TilesWithPixels(), 0u);
  EXPECT_EQ(work.TilesWithPixels(), 0u);
  EXPECT_EQ(canvas.Pixel(61, kTop), 0xF0F0F0u);
}

TEST(TiledImage, OneColourIsTheColourOfABoxAllOfOne) {
  TiledImage image;
  image.Reset(64, 48, 7);
  image.Fill({16, 5, 48, 9}, 9);  // rows of their own across two tiles
  image.Write({50, 30, 53, 31}, [](int x, int, std::uint32_t* px, int n) {
    for (int k = 0; k < n; ++k) px[k] = x + k == 52 ? 8 : 7;  // pixels, two of the same colour
  });
  struct Case {
    const char* what;
    PixelBox box;
    std::optional<std::uint32_t> colour;
  };
  const Case cases[] = {
      {"untouched tiles", {0, 20, 48, 40}, 7},
      {"inside the filled rows", {20, 5, 40, 9}, 9},
      {"the rows and the colour above them", {20, 4, 40, 9}, std::nullopt},
      {"below the rows, in their tiles", {16, 10, 48, 16}, 7},
      {"the rows' tiles and untouched ones", {0, 10, 48, 20}, 7},
      {"a tile of pixels of two colours", {48, 16, 64, 32}, std::nullopt},
      {"its pixels of one colour", {48, 16, 52, 32}, 7},
      {"its pixel of the other colour", {52, 30, 53, 31}, 8},
      {"clipped to the image", {-10, 40, 30, 90}, 7},
      {"outside the image", {70, 0, 80, 10}, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(image.OneColour(c.box), c.colour) << c.what;
}

}  // namespace

}  // namespace pelto
