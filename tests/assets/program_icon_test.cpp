#include "assets/program_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelto {

namespace {

constexpr std::uint32_t kOpaque = 0xFF000000;
constexpr std::uint32_t kBlack = kOpaque | 0x000000;
constexpr std::uint32_t kCyan = kOpaque | 0x00FFFF;

std::uint32_t Le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

void Put32(std::vector<std::uint8_t>& d, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + static_cast<std::size_t>(i)] = (v >> (8 * i)) & 0xFF;
}

std::vector<std::uint8_t> ProgramIconFile() {
  const auto ico = assets::ProgramIconIco();
  return {ico.begin(), ico.end()};
}

TEST(ProgramIcon, IsOne32x32SixteenColourImageWithAMask) {
  const std::vector<std::uint8_t> ico = ProgramIconFile();
  ASSERT_GE(ico.size(), 62u);
  EXPECT_EQ(ico[2], 1);  // icon, one image
  EXPECT_EQ(ico[4], 1);
  EXPECT_EQ(ico[6], 32);
  EXPECT_EQ(ico[7], 32);
  EXPECT_EQ(ico[8], 16);
  EXPECT_EQ(ico[12], 4);  // bits per pixel
  const std::uint32_t bytes = Le32(ico, 14), offset = Le32(ico, 18);
  EXPECT_EQ(offset + bytes, ico.size());
  EXPECT_EQ(Le32(ico, offset + 8), 64u);  // colour image and mask
  // 40-byte header, 16 colours, 4-bit image, 1-bit mask.
  EXPECT_EQ(bytes, 40u + 16 * 4 + 32 * 16 + 32 * 4);
}

TEST(ProgramIcon, IsABlackAntOutlinedInCyanOnClear) {
  const tk::Bitmap icon = assets::ProgramIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  ASSERT_EQ(icon.argb.size(), 32u * 32u);
  auto at = [&](int x, int y) { return icon.argb[static_cast<std::size_t>(y * 32 + x)]; };
  auto clear = [&](int x, int y) {
    return x < 0 || y < 0 || x >= 32 || y >= 32 || (at(x, y) & kOpaque) == 0;
  };
  int black = 0, cyan = 0, clear_pixels = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if (clear(x, y)) {
        ++clear_pixels;
        continue;
      }
      black += at(x, y) == kBlack;
      cyan += at(x, y) == kCyan;
      // Wherever the ant meets the background, the edge is cyan.
      if (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1)) {
        EXPECT_EQ(at(x, y), kCyan) << "edge pixel " << x << "," << y;
      }
    }
  }
  EXPECT_GT(black, 100);
  EXPECT_GT(cyan, 100);
  EXPECT_GT(clear_pixels, 32 * 32 / 3);
  for (auto [x, y] : {std::pair{0, 31}, {31, 31}, {0, 15}, {31, 15}}) EXPECT_TRUE(clear(x, y));
  EXPECT_EQ(at(15, 24), kBlack);  // the middle of the abdomen
}

// A 1-bit 8x2 icon: rows are stored bottom first, the leftmost pixel in the
// high bit; the mask clears the left half of the top row.
std::vector<std::uint8_t> TinyIcon() {
  std::vector<std::uint8_t> d = {0, 0, 1, 0, 1, 0,                                  // ICONDIR
                                 8, 2, 2, 0, 1, 0, 1, 0, 0, 0, 0, 0, 22, 0, 0, 0};  // entry
  const std::vector<std::uint8_t> image = {
      40,   0,    0,    0, 8, 0, 0, 0, 4, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0,  // header
      0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0,
      0x10, 0x20, 0x30, 0,  // palette, blue first: red 0x30, green 0x20, blue 0x10
      0xFF, 0xFF, 0xFF, 0,  // white
      0x0F, 0,    0,    0,  // bottom row: dark x4, white x4
      0xAA, 0,    0,    0,  // top row: white and dark in turn
      0x00, 0,    0,    0,  // mask, bottom row: all shown
      0xF0, 0,    0,    0,  // mask, top row: left half clear
  };
  d.insert(d.end(), image.begin(), image.end());
  Put32(d, 14, static_cast<std::uint32_t>(image.size()));
  return d;
}

TEST(DecodeIco, ReadsRowsBottomUpWithTheMaskAsAlpha) {
  const tk::Bitmap b = assets::DecodeIco(TinyIcon());
  ASSERT_EQ(b.width, 8);
  ASSERT_EQ(b.height, 2);
  const std::uint32_t D = kOpaque | 0x302010, W = kOpaque | 0xFFFFFF;
  const std::uint32_t d = D & 0xFFFFFF, w = W & 0xFFFFFF;  // under the mask
  // clang-format off
  const std::vector<std::uint32_t> expected = {
      w, d, w, d, W, D, W, D,
      D, D, D, D, W, W, W, W,
  };
  // clang-format on
  EXPECT_EQ(b.argb, expected);
}

TEST(DecodeIco, RejectsEveryTruncation) {
  const std::vector<std::uint8_t> full = ProgramIconFile();
  for (std::size_t n = 0; n < full.size(); ++n) {
    // An exact-size copy, so that reading past it is caught by the sanitizers.
    const std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<long>(n));
    EXPECT_THROW(assets::DecodeIco(cut), assets::BadIcon) << n << " bytes";
  }
}

TEST(DecodeIco, RejectsInconsistentFields) {
  struct Case {
    std::string what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  const std::size_t info = 22;  // where the bitmap header starts
  const std::vector<Case> cases = {
      {"a cursor file", [](auto& d) { d[2] = 2; }},
      {"no image", [](auto& d) { d[4] = 0; }},
      {"image offset past the end", [](auto& d) { Put32(d, 18, 0xFFFFFFF0u); }},
      {"image size past the end", [](auto& d) { Put32(d, 14, Le32(d, 14) + 1); }},
      {"short header", [&](auto& d) { Put32(d, info, 12); }},
      {"header larger than the image", [&](auto& d) { Put32(d, info, 0xFFFFFFFFu); }},
      {"width disagrees", [&](auto& d) { Put32(d, info + 4, 31); }},
      {"height without the mask", [&](auto& d) { Put32(d, info + 8, 32); }},
      {"24 bits per pixel", [&](auto& d) { d[info + 14] = 24; }},
      {"compressed", [&](auto& d) { Put32(d, info + 16, 2); }},
      {"palette larger than 4 bits allow", [&](auto& d) { Put32(d, info + 32, 17); }},
      {"pixels outside a short palette", [&](auto& d) { Put32(d, info + 32, 8); }},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> ico = ProgramIconFile();
    c.spoil(ico);
    EXPECT_THROW(assets::DecodeIco(ico), assets::BadIcon) << c.what;
  }
}

}  // namespace

}  // namespace pelto
