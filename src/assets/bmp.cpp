/*
 * Turns the bytes of an uncompressed BMP into opaque pixels. DecodeBmp reads the header fields
 * through the little-endian helpers, checks them against each other and against the length of the
 * data, loads the colour table and only then unpacks the rows. The helpers check no bounds
 * themselves, so the order matters: each read relies on a check made before it. A refusal leaves
 * through Fail as an exception, so a caller never receives a half-filled bitmap.
 */
#include "assets/bmp.h"

#include <array>
#include <cstddef>
#include <limits>
#include <string>

namespace pelto::assets {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;  // BITMAPINFOHEADER; later versions extend it
constexpr std::uint32_t kUncompressed = 0;     // BI_RGB

// The caller must already know that at + 1 lies inside d. The low byte comes first: 0x28 followed
// by 0x01 gives 0x0128.
std::uint32_t U16(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | static_cast<std::uint32_t>(d[at + 1]) << 8;
}

std::uint32_t U32(std::span<const std::uint8_t> d, std::size_t at) {
  return U16(d, at) | U16(d, at + 2) << 16;
}

// The cast keeps the bit pattern, so four 0xFF bytes become -1; as a height that means one row,
// stored top first.
std::int32_t I32(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::int32_t>(U32(d, at));
}

[[noreturn]] void Fail(const std::string& why) { throw BmpError("BMP: " + why); }

std::string Str(std::uint64_t v) { return std::to_string(v); }

std::uint32_t Opaque(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return 0xFF000000u | r << 16 | g << 8 | b;
}

}  // namespace

tk::Bitmap DecodeBmp(std::span<const std::uint8_t> data) {
  // Every check compares sizes in 64 bits against what is there, so no field
  // value can make an offset wrap round.
  if (data.size() < kFileHeaderSize + kInfoHeaderSize)
    Fail(Str(data.size()) + " bytes cannot hold the file and info headers");
  if (data[0] != 'B' || data[1] != 'M') Fail("no 'BM' signature");

  const std::uint64_t file_size = U32(data, 2);
  if (file_size > data.size())
    Fail("the file size field says " + Str(file_size) + " bytes, only " + Str(data.size()) +
         " are there");
  if (file_size < kFileHeaderSize + kInfoHeaderSize)
    Fail("the file size field says " + Str(file_size) + " bytes, too few for the headers");
  // Bytes after the declared size are tolerated but cut off here, so the checks below measure
  // against file_size and not against the longer input.
  const auto file = data.first(file_size);

  const std::uint64_t pixels_at = U32(file, 10);
  const std::uint64_t info_size = U32(file, 14);
  const std::int32_t width = I32(file, 18);
  const std::int32_t height = I32(file, 22);
  const std::uint32_t planes = U16(file, 26);
  const std::uint32_t bits = U16(file, 28);
  const std::uint32_t compression = U32(file, 30);
  const std::uint64_t image_size = U32(file, 34);
  const std::uint32_t colours_used = U32(file, 46);

  if (info_size < kInfoHeaderSize)
    Fail("info header of " + Str(info_size) + " bytes is not supported");
  if (kFileHeaderSize + info_size > file_size)
    Fail("info header of " + Str(info_size) + " bytes runs past the end of the file");
  // The lowest 32-bit height is refused because its row count, 2147483648, would not fit the int
  // height of the bitmap.
  if (width <= 0 || height == 0 || height == std::numeric_limits<std::int32_t>::min())
    Fail(std::to_string(width) + " x " + std::to_string(height) + " pixels is not a picture");
  if (planes != 1) Fail(Str(planes) + " colour planes, expected 1");
  if (compression != kUncompressed)
    Fail("compression " + Str(compression) + " is not supported, only uncompressed images");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24)
    Fail(Str(bits) + " bits per pixel is not supported");

  // The colour table follows the info header; 24-bit pixels carry their
  // colours themselves, and any table such a file has is only a hint.
  std::uint32_t colours = 0;
  if (bits <= 8) {
    const std::uint32_t full = 1u << bits;
    if (colours_used > full)
      Fail(Str(colours_used) + " colours in the table of a " + Str(bits) + "-bit image");
    colours = colours_used == 0 ? full : colours_used;
  }
  const std::uint64_t table_at = kFileHeaderSize + info_size;
  if (pixels_at > file_size)
    Fail("pixel data at offset " + Str(pixels_at) + " lies past the end of the file");
  // A gap between table and pixels is accepted, an overlap is not. With a 40-byte info header and
  // 16 colours the table ends at 14 + 40 + 64 = 118, the smallest pixel offset allowed.
  if (table_at + 4 * std::uint64_t{colours} > pixels_at)
    Fail("the headers and a table of " + Str(colours) + " colours run into the pixel data at " +
         Str(pixels_at));

  // Rows are padded to whole 32-bit words.
  const std::uint64_t row_bytes =
      (std::uint64_t{bits} * static_cast<std::uint32_t>(width) + 31) / 32 * 4;
  const std::uint64_t rows = height < 0 ? -std::int64_t{height} : height;
  const std::uint64_t available = file_size - pixels_at;
  // Dividing avoids a product that could overflow, and row_bytes is at least 4 because width is
  // positive. At width 27 and 4 bits a row takes (108 + 31) / 32 * 4 = 16 bytes, so 560 available
  // bytes hold at most 35 rows.
  if (row_bytes > available || rows > available / row_bytes)
    Fail(std::to_string(width) + " x " + std::to_string(height) + " pixels at " + Str(bits) +
         " bits do not fit in the " + Str(available) + " bytes after the pixel offset");
  const std::uint64_t needed = row_bytes * rows;
  // Zero is allowed for uncompressed images and means "work it out".
  if (image_size != 0 && image_size < needed)
    Fail("image size field " + Str(image_size) + " is less than the " + Str(needed) +
         " bytes the pixels need");
  if (image_size > available)
    Fail("image size field " + Str(image_size) + " runs past the end of the file");

  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < colours; ++i) {
    const std::size_t at = table_at + 4 * i;  // blue, green, red, reserved
    table[i] = Opaque(file[at + 2], file[at + 1], file[at]);
  }

  tk::Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = static_cast<int>(rows);
  // Allocated only after the size checks, so the memory asked for is bounded by the pixel bytes
  // really present, not by what the header claims.
  bitmap.argb.resize(static_cast<std::size_t>(width) * rows);
  for (std::uint64_t y = 0; y < rows; ++y) {
    // A positive height stores the bottom row first.
    const std::uint64_t stored = height > 0 ? rows - 1 - y : y;
    const auto row = file.subspan(pixels_at + stored * row_bytes, row_bytes);
    std::uint32_t* out = &bitmap.argb[y * width];
    for (std::int32_t x = 0; x < width; ++x) {
      if (bits == 24) {
        out[x] = Opaque(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        continue;
      }
      // Pixels narrower than a byte are packed from the high bits down.
      const std::uint32_t per_byte = 8 / bits;
      // At 4 bits, x = 0 shifts by 4 and x = 1 by 0; at 1 bit, x = 0 shifts by 7 and x = 7 by 0.
      const std::uint32_t shift = 8 - bits * (1 + x % per_byte);
      const std::uint32_t index = (row[x / per_byte] >> shift) & ((1u << bits) - 1);
      // A table may be shorter than the depth allows. With 10 colours in a 4-bit image, index 12
      // is refused here; without the test it would pick up a zero entry that is not even opaque.
      if (index >= colours)
        Fail("pixel (" + std::to_string(x) + ", " + Str(y) + ") is colour " + Str(index) +
             " of a table of " + Str(colours));
      out[x] = table[index];
    }
  }
  return bitmap;
}

}  // namespace pelto::assets
