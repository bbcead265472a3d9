// The BMP reader: the kinds of image it decodes, and every way a malformed
// file is refused without reading past its data.
#include "assets/bmp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets/sprites.h"

namespace pelto {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds BMP images in memory and checks what assets::DecodeBmp makes of them. Some tests encode
// known pixels with MakeBmp and let ExpectDecodes compare the result with the ARGB values that
// Opaque derives from the same table and pixels. Others take the bytes of sprite 0 from Sprite,
// change a few, and expect either the same picture or a BmpError. Set16 and Set32 store values low
// byte first, and their at() calls throw if a test names an offset outside the buffer.
void Set16(Bytes& b, std::size_t at, std::uint32_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, so 0x12345678 at offset 10 becomes 78 56 34 12 in bytes 10 to 13.
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
  Set16(b, at, v & 0xFFFF);
  Set16(b, at + 2, v >> 16);
}

// Writes a BMP as the usual writers do. `pixels` are top row first: colour
// table indices, or 0xRRGGBB at 24 bits. A negative height stores the rows
// top-down. The table is 0xRRGGBB too.
Bytes MakeBmp(int width, int height, int bits, const std::vector<std::uint32_t>& table,
              const std::vector<std::uint32_t>& pixels, std::uint32_t info_size = 40) {
  // The sign of the height only tells the row order; -2 still means two rows of pixels.
  const int rows = std::abs(height);
  // Rows are padded to a multiple of four bytes: 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8
  // bytes, and 27 pixels at 4 bits give 139 / 32 * 4 = 16.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  // The pixels follow the table without a gap. With a 40-byte info header and 16 colours they
  // start at 14 + 40 + 64 = 118.
  const std::size_t pixels_at = 14 + info_size + 4 * table.size();
  // Several things below rely on the zero fill: the row padding, the compression field at 30, the
  // fourth byte of each table entry, the rest of a longer info header, and the |= that packs small
  // pixels.
  Bytes b(pixels_at + row_bytes * rows, 0);
  b[0] = 'B';
  b[1] = 'M';
  Set32(b, 2, static_cast<std::uint32_t>(b.size()));
  Set32(b, 10, static_cast<std::uint32_t>(pixels_at));
  Set32(b, 14, info_size);
  Set32(b, 18, static_cast<std::uint32_t>(width));
  // A negative height is stored in two's complement, so -2 is written as 0xFFFFFFFE.
  Set32(b, 22, static_cast<std::uint32_t>(height));
  Set16(b, 26, 1);
  Set16(b, 28, static_cast<std::uint32_t>(bits));
  Set32(b, 34, static_cast<std::uint32_t>(row_bytes * rows));
  Set32(b, 38, 2835);
  Set32(b, 42, 2835);
  Set32(b, 46, static_cast<std::uint32_t>(table.size()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Table entries are stored blue first, so 0x102030 becomes 30 20 10 00.
    b[14 + info_size + 4 * i + 0] = static_cast<std::uint8_t>(table[i]);
    b[14 + info_size + 4 * i + 1] = static_cast<std::uint8_t>(table[i] >> 8);
    b[14 + info_size + 4 * i + 2] = static_cast<std::uint8_t>(table[i] >> 16);
  }
  for (int y = 0; y < rows; ++y) {
    // Bottom-up files hold the last row first: with three rows, y = 0 goes to stored row 2 and y =
    // 2 to stored row 0.
    const int stored = height > 0 ? rows - 1 - y : y;
    const std::size_t row = pixels_at + row_bytes * stored;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = pixels.at(static_cast<std::size_t>(y) * width + x);
      if (bits == 24) {
        b[row + 3 * x + 0] = static_cast<std::uint8_t>(v);
        b[row + 3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
        b[row + 3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      } else {
        const int per_byte = 8 / bits;
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0;
        // at 1 bit, x = 0 shifts by 7. The value is not masked, so an index too large for the
        // depth would spill into the pixel on its left.
        b[row + x / per_byte] |= static_cast<std::uint8_t>(v << (8 - bits * (1 + x % per_byte)));
      }
    }
  }
  return b;
}

std::vector<std::uint32_t> Opaque(const std::vector<std::uint32_t>& table,
                                  const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint32_t> argb;
  // Without a table the pixels are colours already, as at 24 bits. With one, at() throws if a test
  // uses an index its own table does not have.
  for (std::uint32_t v : pixels) argb.push_back(0xFF000000u | (table.empty() ? v : table.at(v)));
  return argb;
}

void ExpectDecodes(const Bytes& bmp, int width, int height,
                   const std::vector<std::uint32_t>& argb) {
  const tk::Bitmap p = assets::DecodeBmp(bmp);
  EXPECT_EQ(p.width, width);
  EXPECT_EQ(p.height, height);
  EXPECT_EQ(p.argb, argb);
}

// The malformed-field values are chosen around this file's layout: 54 bytes of headers, a 16-entry
// table up to 118, then 35 rows of 16 bytes, which makes 560 bytes of pixels and 678 in all.
Bytes Sprite() {
  const auto bmp = assets::SpriteBmp(0);
  return {bmp.begin(), bmp.end()};
}

TEST(DecodeBmp, OneBitBottomUpWithRowPadding) {
  const std::vector<std::uint32_t> table = {0x102030, 0xF0E0D0};
  std::vector<std::uint32_t> pixels;
  // The formula gives runs of three equal pixels, which do not line up with the 8-pixel bytes. A
  // row holds 11 runs, so neighbouring rows start with opposite values. The 33rd pixel sits alone
  // in the fifth byte, before three bytes of padding.
  for (int i = 0; i < 33 * 3; ++i) pixels.push_back((i * 7 / 3) % 2);  // 33 bits: 8-byte rows
  ExpectDecodes(MakeBmp(33, 3, 1, table, pixels), 33, 3, Opaque(table, pixels));
}

TEST(DecodeBmp, FourBitTopDownWithAShortTable) {
  const std::vector<std::uint32_t> table = {0xFF0000, 0x00FF00, 0x0000FF};
  // Five 4-bit pixels fill two and a half bytes of a 4-byte row, so the odd last pixel and the
  // padding after it are covered too.
  const std::vector<std::uint32_t> pixels = {0, 1, 2, 1, 0, 2, 2, 0, 1, 1};
  ExpectDecodes(MakeBmp(5, -2, 4, table, pixels), 5, 2, Opaque(table, pixels));
}

TEST(DecodeBmp, EightBit) {
  std::vector<std::uint32_t> table;
  // The low byte is 3 * i modulo 256, which differs for each index, so a wrong lookup shows up.
  // Entry 255 is the one that outgrows 24 bits; the mask cuts it to 0x0100FD.
  for (std::uint32_t i = 0; i < 256; ++i) table.push_back((i * 0x010203u) & 0xFFFFFF);
  const std::vector<std::uint32_t> pixels = {0, 255, 17, 128, 3, 200};
  ExpectDecodes(MakeBmp(3, 2, 8, table, pixels), 3, 2, Opaque(table, pixels));
}

TEST(DecodeBmp, TwentyFourBit) {
  const std::vector<std::uint32_t> pixels = {0x123456, 0xABCDEF, 0x000000,
                                             0xFFFFFF, 0x800000, 0x008080};
  // Three pixels take 9 of the 12 bytes in a row. Both row orders must give the same top-first
  // picture.
  ExpectDecodes(MakeBmp(3, 2, 24, {}, pixels), 3, 2, Opaque({}, pixels));
  ExpectDecodes(MakeBmp(3, -2, 24, {}, pixels), 3, 2, Opaque({}, pixels));
}

TEST(DecodeBmp, LaterInfoHeaderVersionsPutTheTableAfterThemselves) {
  const std::vector<std::uint32_t> table = {0x000000, 0xFFFFFF};
  const std::vector<std::uint32_t> pixels = {1, 0, 0, 1};
  // With a 124-byte info header the table starts at 138 and the pixels at 146. A reader that
  // assumed 40 bytes would take header zeros for colours.
  ExpectDecodes(MakeBmp(2, 2, 4, table, pixels, 124), 2, 2, Opaque(table, pixels));
}

TEST(DecodeBmp, FieldsThatDoNotShapeThePixelsAreNotChecked) {
  const tk::Bitmap expected = assets::DecodeBmp(Sprite());
  const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> variants = {
      {"reserved words",
       [](Bytes& b) {
         Set16(b, 6, 0x1234);
         Set16(b, 8, 0xFFFF);
       }},
      {"resolution",
       [](Bytes& b) {
         Set32(b, 38, 0);
         Set32(b, 42, 0xFFFFFFFF);
       }},
      {"important colours", [](Bytes& b) { Set32(b, 50, 99); }},
      {"image size left zero", [](Bytes& b) { Set32(b, 34, 0); }},
      {"full table counted", [](Bytes& b) { Set32(b, 46, 16); }},
      {"bytes after the file", [](Bytes& b) { b.resize(b.size() + 10, 0xEE); }},
  };
  for (const auto& [name, change] : variants) {
    SCOPED_TRACE(name);
    Bytes bmp = Sprite();
    change(bmp);
    const tk::Bitmap p = assets::DecodeBmp(bmp);
    EXPECT_EQ(p.width, expected.width);
    EXPECT_EQ(p.height, expected.height);
    EXPECT_EQ(p.argb, expected.argb);
  }
}

TEST(DecodeBmp, EveryTruncationIsRefused) {
  const Bytes whole = Sprite();
  // The loop stops one byte short of the full size, so the last case lacks just the final byte of
  // pixel data.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    // An exact-size copy, so a sanitizer build sees any read past the end.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(assets::DecodeBmp(cut), assets::BmpError) << n << " bytes";
  }
}

TEST(DecodeBmp, EveryMalformedFieldIsRefused) {
  // Many values sit one step past the accepted limit. Width 33 is the first that needs 20-byte
  // rows instead of 16, height 36 needs 576 bytes of the 560 there are, an info header of 41
  // pushes the table end to 119, and an offset of 119 leaves one pixel byte too few.
  const std::vector<std::pair<std::string, std::function<void(Bytes&)>>> variants = {
      {"signature BA", [](Bytes& b) { b[1] = 'A'; }},
      {"signature MB",
       [](Bytes& b) {
         b[0] = 'M';
         b[1] = 'B';
       }},
      {"signature bm",
       [](Bytes& b) {
         b[0] = 'b';
         b[1] = 'm';
       }},
      {"file size past the data", [](Bytes& b) { Set32(b, 2, 679); }},
      {"file size huge", [](Bytes& b) { Set32(b, 2, 0xFFFFFFFF); }},
      {"file size zero", [](Bytes& b) { Set32(b, 2, 0); }},
      {"file size shorter than the headers", [](Bytes& b) { Set32(b, 2, 53); }},
      {"file size cutting the pixels", [](Bytes& b) { Set32(b, 2, 677); }},
      {"file size cutting the table", [](Bytes& b) { Set32(b, 2, 100); }},
      {"pixel offset zero", [](Bytes& b) { Set32(b, 10, 0); }},
      {"pixel offset inside the table", [](Bytes& b) { Set32(b, 10, 117); }},
      {"pixel offset one too far", [](Bytes& b) { Set32(b, 10, 119); }},
      {"pixel offset past the end", [](Bytes& b) { Set32(b, 10, 679); }},
      {"pixel offset huge", [](Bytes& b) { Set32(b, 10, 0xFFFFFFFF); }},
      {"info header zero", [](Bytes& b) { Set32(b, 14, 0); }},
      {"info header of the old core kind", [](Bytes& b) { Set32(b, 14, 12); }},
      {"info header 39", [](Bytes& b) { Set32(b, 14, 39); }},
      {"info header into the pixels", [](Bytes& b) { Set32(b, 14, 41); }},
      {"info header past the end", [](Bytes& b) { Set32(b, 14, 665); }},
      {"info header huge", [](Bytes& b) { Set32(b, 14, 0xFFFFFFFF); }},
      {"width zero", [](Bytes& b) { Set32(b, 18, 0); }},
      {"width negative", [](Bytes& b) { Set32(b, 18, static_cast<std::uint32_t>(-27)); }},
      {"width too wide for the rows", [](Bytes& b) { Set32(b, 18, 33); }},
      {"width largest", [](Bytes& b) { Set32(b, 18, 0x7FFFFFFF); }},
      {"width smallest", [](Bytes& b) { Set32(b, 18, 0x80000000); }},
      {"height zero", [](Bytes& b) { Set32(b, 22, 0); }},
      {"height one row too many", [](Bytes& b) { Set32(b, 22, 36); }},
      {"height top-down one row too many",
       [](Bytes& b) { Set32(b, 22, static_cast<std::uint32_t>(-36)); }},
      {"height largest", [](Bytes& b) { Set32(b, 22, 0x7FFFFFFF); }},
      {"height smallest", [](Bytes& b) { Set32(b, 22, 0x80000000); }},
      {"both dimensions largest at 24 bits",
       [](Bytes& b) {
         // At 24 bits this width needs 6442450944 bytes a row. Times the height that is about
         // 1.38e19, more than a signed 64-bit integer can hold, so the size check must not wrap
         // round.
         Set32(b, 18, 0x7FFFFFFF);
         Set32(b, 22, 0x7FFFFFFF);
         Set16(b, 28, 24);
       }},
      {"planes zero", [](Bytes& b) { Set16(b, 26, 0); }},
      {"planes two", [](Bytes& b) { Set16(b, 26, 2); }},
      {"bits zero", [](Bytes& b) { Set16(b, 28, 0); }},
      {"bits two", [](Bytes& b) { Set16(b, 28, 2); }},
      {"bits sixteen", [](Bytes& b) { Set16(b, 28, 16); }},
      {"bits thirty-two", [](Bytes& b) { Set16(b, 28, 32); }},
      {"bits eight: the table runs into the pixels", [](Bytes& b) { Set16(b, 28, 8); }},
      {"bits twenty-four: the pixels run out", [](Bytes& b) { Set16(b, 28, 24); }},
      {"compression RLE8", [](Bytes& b) { Set32(b, 30, 1); }},
      {"compression RLE4", [](Bytes& b) { Set32(b, 30, 2); }},
      {"compression bit fields", [](Bytes& b) { Set32(b, 30, 3); }},
      {"compression huge", [](Bytes& b) { Set32(b, 30, 0xFFFFFFFF); }},
      {"image size short", [](Bytes& b) { Set32(b, 34, 559); }},
      {"image size past the end", [](Bytes& b) { Set32(b, 34, 561); }},
      {"image size huge", [](Bytes& b) { Set32(b, 34, 0xFFFFFFFF); }},
      {"colours used 17", [](Bytes& b) { Set32(b, 46, 17); }},
      {"colours used huge", [](Bytes& b) { Set32(b, 46, 0xFFFFFFFF); }},
      {"white is not in a table of 15", [](Bytes& b) { Set32(b, 46, 15); }},
  };
  for (const auto& [name, change] : variants) {
    SCOPED_TRACE(name);
    // A fresh copy for each variant keeps one change from hiding behind another.
    Bytes bmp = Sprite();
    change(bmp);
    // EXPECT_THROW would check the type alone; catching by hand lets the message be checked as
    // well.
    try {
      assets::DecodeBmp(bmp);
      ADD_FAILURE() << "decoded";
    } catch (const assets::BmpError& e) {
      // With a start position of 0, rfind can match only at the very beginning, so 0 means that
      // the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind("BMP: ", 0), 0u) << e.what();
    }
  }
}

TEST(DecodeBmp, IndicesOutsideAShortTableAreRefusedAtEveryDepth) {
  EXPECT_THROW(assets::DecodeBmp(MakeBmp(2, 1, 1, {0x000000}, {0, 1})), assets::BmpError);
  // Index 2 is the last one in a table of three and 3 the first outside it, though four bits could
  // hold up to 15.
  EXPECT_THROW(assets::DecodeBmp(MakeBmp(2, 1, 4, {0, 0, 0}, {2, 3})), assets::BmpError);
  EXPECT_THROW(assets::DecodeBmp(MakeBmp(2, 1, 8, {0, 0}, {1, 200})), assets::BmpError);
}

}  // namespace

}  // namespace pelto
