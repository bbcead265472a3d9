/*
 * Draws an icon file from character art at compile time and decodes icon files to pixels at run
 * time. BuildIco writes the headers, palette, colour bitmap and mask into kIco; DecodeIco reads
 * such bytes through Reader, which throws BadIcon when a read would pass the end. ProgramIcon
 * joins the two by sending the built file through the decoder once and keeping the result.
 */
#include "assets/program_icon.h"

#include <array>
#include <string_view>

namespace pelto::assets {
namespace {

constexpr int kSize = 32;

// The ant, head up. '.' clear, '#' black, '+' dark grey (shine), 'o' cyan.
// clang-format off
constexpr std::array<std::string_view, kSize> kArt = {
    "........oo............oo........",
    ".......o##o...o..o...o##o.......",
    "........oo#o.o#oo#o.o#oo........",
    ".........o#o.o####o.o#o.........",
    "..........o#o######o#o..........",
    "......o....o########o....o......",
    ".....o#o...o+######+o...o#o.....",
    ".....o#o...o+######+o...o#o.....",
    "......o#o..o########o..o#o......",
    ".......o#o..o######o..o#o.......",
    ".......o#oo..oo##oo..oo#o.......",
    "........o##ooo####ooo##o........",
    ".........oo##########oo.........",
    "........ooooo######ooooo........",
    ".......o###ooo####ooo###o.......",
    "......o#ooo##########ooo#o......",
    ".....o#o...oooo##oooo...o#o.....",
    "....o#o....oo######oo....o#o....",
    "...o#o....o##oo##oo##o....o#o...",
    "..o#o....o#ooo####ooo#o....o#o..",
    "...o....o#o..oo##oo..o#o....o...",
    ".......o#o..o######o..o#o.......",
    "......o#o..o##++####o..o#o......",
    "......o#o.o##+#######o.o#o......",
    ".....o#o..o#+########o..o#o.....",
    "....o#o...o##########o...o#o....",
    "....o#o...o##########o...o#o....",
    "...o#o....o##########o....o#o...",
    "...o#o.....o########o.....o#o...",
    "....o.......o######o.......o....",
    ".............oooooo.............",
    "................................",
};
// clang-format on

// The standard 16-colour palette, 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kPalette = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

constexpr bool Clear(char c) { return c == '.'; }

// The results are positions in kPalette, 8 being 0x808080 and 14 being 0x00FFFF, so reordering the
// palette means changing them too.
constexpr std::uint32_t PaletteIndex(char c) {
  switch (c) {
    case '+':
      return 8;
    case 'o':
      return 14;
    default:  // black; also the colour left under the mask where clear
      return 0;
  }
}

// PaletteIndex turns an unknown character into black, so without this check a typing slip in the
// art would go into the icon unnoticed.
constexpr bool ArtIsValid() {
  for (std::string_view row : kArt) {
    if (row.size() != kSize) return false;
    for (char c : row) {
      if (c != '.' && c != '#' && c != '+' && c != 'o') return false;
    }
  }
  return true;
}
static_assert(ArtIsValid(), "every art row is 32 characters of . # + o");

constexpr std::uint32_t kDirBytes = 6 + 16;
constexpr std::uint32_t kInfoBytes = 40;
constexpr std::uint32_t kPaletteBytes = 16 * 4;
constexpr std::uint32_t kXorRowBytes = kSize / 2;  // two pixels a byte, already 32-bit aligned
constexpr std::uint32_t kAndRowBytes = 4;          // one bit a pixel
constexpr std::uint32_t kBitsBytes = (kXorRowBytes + kAndRowBytes) * kSize;
// The pixel data is (16 + 4) * 32 = 640 bytes, which makes the image 40 + 64 + 640 = 744 and the
// whole file 766.
constexpr std::uint32_t kImageBytes = kInfoBytes + kPaletteBytes + kBitsBytes;
constexpr std::size_t kFileBytes = kDirBytes + kImageBytes;

// The position only moves forward, so the order of the writes is the file layout. One write too
// many is not a constant expression and stops the build; one too few would just leave zeros at the
// end.
constexpr std::array<std::uint8_t, kFileBytes> BuildIco() {
  std::array<std::uint8_t, kFileBytes> out{};
  std::size_t at = 0;
  auto u8 = [&](std::uint32_t v) { out[at++] = static_cast<std::uint8_t>(v & 0xFF); };
  auto u16 = [&](std::uint32_t v) {
    u8(v);
    u8(v >> 8);
  };
  auto u32 = [&](std::uint32_t v) {
    u16(v);
    u16(v >> 16);
  };

  // ICONDIR
  u16(0);
  u16(1);  // an icon, not a cursor
  u16(1);  // one image
  // ICONDIRENTRY
  u8(kSize);
  u8(kSize);
  u8(16);  // colours
  u8(0);
  u16(1);  // planes
  u16(4);  // bits per pixel
  // Size first, then offset: the image starts right behind the directory, at byte 22. DecodeIco
  // finds these two fields at bytes 14 and 18.
  u32(kImageBytes);
  u32(kDirBytes);
  // BITMAPINFOHEADER; its height counts the colour image and the mask together.
  u32(kInfoBytes);
  u32(kSize);
  u32(2 * kSize);
  u16(1);
  u16(4);
  u32(0);  // BI_RGB
  u32(kBitsBytes);
  u32(0);
  u32(0);
  u32(16);
  u32(0);
  for (std::uint32_t rgb : kPalette) {
    // Each entry goes out as blue, green, red and a spare byte; u8 keeps only the low eight bits,
    // so 0x800000 becomes 00 00 80 00.
    u8(rgb);
    u8(rgb >> 8);
    u8(rgb >> 16);
    u8(0);
  }
  // Both bitmaps are stored bottom row first, leftmost pixel in the high bits.
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 2) {
      // The left pixel takes the high half of the byte: the pair "o#" gives 14 << 4 | 0 = 0xE0.
      u8(PaletteIndex(kArt[y][x]) << 4 | PaletteIndex(kArt[y][x + 1]));
    }
  }
  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; x += 8) {
      std::uint32_t bits = 0;
      // A set mask bit means clear. The top art row, clear but for columns 8, 9, 22 and 23,
      // becomes FF 3F FC FF.
      for (int i = 0; i < 8; ++i) bits = bits << 1 | (Clear(kArt[y][x + i]) ? 1u : 0u);
      u8(bits);
    }
  }
  return out;
}

constexpr std::array<std::uint8_t, kFileBytes> kIco = BuildIco();

// Little-endian reads that refuse to go past the data. Offsets are 64-bit so
// that no sum of 32-bit fields from the file can wrap.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

  // Subtracting instead of adding at and count means no sum can wrap; the first test keeps the
  // subtraction from going below zero.
  void Need(std::uint64_t at, std::uint64_t count) const {
    if (at > data_.size() || count > data_.size() - at) throw BadIcon("icon data ends early");
  }
  std::uint32_t U8(std::uint64_t at) const {
    Need(at, 1);
    return data_[at];
  }
  std::uint32_t U16(std::uint64_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t U32(std::uint64_t at) const { return U16(at) | U16(at + 2) << 16; }
  std::span<const std::uint8_t> Sub(std::uint64_t at, std::uint64_t count) const {
    Need(at, count);
    return data_.subspan(at, count);
  }

 private:
  std::span<const std::uint8_t> data_;
};

}  // namespace

std::span<const std::uint8_t> ProgramIconIco() { return kIco; }

tk::Bitmap ProgramIcon() {
  // Decoded on the first call only; later calls copy the stored bitmap.
  static const tk::Bitmap icon = DecodeIco(ProgramIconIco());
  return icon;
}

tk::Bitmap DecodeIco(std::span<const std::uint8_t> ico) {
  const Reader file(ico);
  if (file.U16(0) != 0 || file.U16(2) != 1) throw BadIcon("not an icon file");
  if (file.U16(4) == 0) throw BadIcon("icon file without an image");
  // A size byte of 0 stands for 256.
  const std::uint32_t width = file.U8(6) == 0 ? 256 : file.U8(6);
  const std::uint32_t height = file.U8(7) == 0 ? 256 : file.U8(7);
  // From here on offsets count from the start of the image, and reads are bounded by the size the
  // directory gives, even if the file goes on.
  const Reader image(file.Sub(file.U32(6 + 12), file.U32(6 + 8)));

  const std::uint32_t info_bytes = image.U32(0);
  if (info_bytes < 40) throw BadIcon("unsupported bitmap header");
  // The header's height covers colour rows and mask rows, so a 32-pixel icon must say 64. A
  // negative, top-down height reads as a huge unsigned number and is refused here as well.
  if (image.U32(4) != width || image.U32(8) != 2 * height) {
    throw BadIcon("bitmap size disagrees with the icon directory");
  }
  const std::uint32_t bits = image.U16(14);
  if (image.U16(12) != 1 || (bits != 1 && bits != 4 && bits != 8) || image.U32(16) != 0) {
    throw BadIcon("only uncompressed 1, 4 and 8-bit icons are supported");
  }
  const std::uint32_t max_colours = 1u << bits;
  const std::uint32_t colours = image.U32(32) == 0 ? max_colours : image.U32(32);
  if (colours > max_colours) throw BadIcon("palette larger than the bit depth allows");

  const std::uint64_t palette_at = info_bytes;
  const std::uint64_t xor_row = (std::uint64_t{width} * bits + 31) / 32 * 4;
  const std::uint64_t and_row = (std::uint64_t{width} + 31) / 32 * 4;
  const std::uint64_t xor_at = palette_at + 4ull * colours;
  const std::uint64_t and_at = xor_at + xor_row * height;
  // The mask comes last, so this one check also covers the palette and the colour rows, and it
  // runs before the output is allocated.
  image.Need(and_at, and_row * height);

  tk::Bitmap out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.argb.resize(std::size_t{width} * height);
  const std::uint32_t per_byte = 8 / bits;
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint64_t row = height - 1 - y;
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t byte = image.U8(xor_at + row * xor_row + x / per_byte);
      // The shift is done before the mask. At 4 bits the byte 0xE0 gives index 14 for an even x
      // and 0 for an odd one.
      const std::uint32_t index = byte >> (8 - bits * (x % per_byte + 1)) & (max_colours - 1);
      if (index >= colours) throw BadIcon("pixel outside the palette");
      const std::uint64_t entry = palette_at + 4ull * index;
      const std::uint32_t rgb =
          image.U8(entry + 2) << 16 | image.U8(entry + 1) << 8 | image.U8(entry);
      const bool clear = (image.U8(and_at + row * and_row + x / 8) >> (7 - x % 8) & 1u) != 0;
      // A clear pixel loses only its alpha; its palette colour stays in the low 24 bits.
      out.argb[std::size_t{y} * width + x] = (clear ? 0u : 0xFF000000u) | rgb;
    }
  }
  return out;
}

}  // namespace pelto::assets
