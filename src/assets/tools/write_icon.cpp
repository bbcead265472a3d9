// Writes the built-in program icon to a file on the build machine, so every
// icon file is the one the program draws:
//   write_icon OUT.ico               the icon as it is (scripts/render-icon)
//   write_icon OUT.ico SIZE...       one image at each size, in that order (the
//                                    Windows resources and the installer)
//   write_icon OUT.png SIZE          scaled to SIZE x SIZE for the desktop's icon theme
// Every size is scaled nearest-neighbour (each target pixel takes the source
// pixel under its centre), so the pixel art stays sharp at every size.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/program_icon.h"

namespace pelto {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t Adler32(const Bytes& data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return b << 16 | a;
}

void PutU32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Deflate with the fixed Huffman codes, and runs of one byte as matches at
// distance 1: a few lines, and pixel art has little else worth finding.
class Deflater {
 public:
  Bytes Compress(const Bytes& data) {
    Bits(1, 1);  // the final block
    Bits(1, 2);  // fixed codes
    std::size_t i = 0;
    while (i < data.size()) {
      std::size_t run = 0;
      if (i > 0) {
        while (run < 258 && i + run < data.size() && data[i + run] == data[i - 1]) ++run;
      }
      if (run >= 3) {
        Length(static_cast<int>(run));
        Huffman(0, 5);  // distance 1
        i += run;
      } else {
        Literal(data[i++]);
      }
    }
    Literal(256);  // end of block
    if (nbits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    return std::move(out_);
  }

 private:
  // Header fields and extra bits go least significant bit first...
  void Bits(std::uint32_t value, int count) {
    for (int k = 0; k < count; ++k) Bit((value >> k) & 1);
  }
  // ...Huffman codes most significant bit first.
  void Huffman(std::uint32_t code, int length) {
    for (int k = length - 1; k >= 0; --k) Bit((code >> k) & 1);
  }
  void Bit(std::uint32_t bit) {
    acc_ |= bit << nbits_;
    if (++nbits_ == 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ = 0;
      nbits_ = 0;
    }
  }
  void Literal(int symbol) {
    if (symbol < 144) {
      Huffman(0x30 + symbol, 8);
    } else if (symbol < 256) {
      Huffman(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
      Huffman(symbol - 256, 7);
    } else {
      Huffman(0xC0 + symbol - 280, 8);
    }
  }
  void Length(int length) {
    static constexpr std::array<int, 29> kBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
    static constexpr std::array<int, 29> kExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int code = 28;
    while (kBase[code] > length) --code;
    Literal(257 + code);
    Bits(static_cast<std::uint32_t>(length - kBase[code]), kExtra[code]);
  }

  Bytes out_;
  std::uint32_t acc_ = 0;
  int nbits_ = 0;
};

void Chunk(Bytes& png, std::string_view type, const Bytes& data) {
  PutU32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type.begin(), type.end());
  png.insert(png.end(), data.begin(), data.end());
  PutU32(png, Crc32(png.data() + start, png.size() - start));
}

// An 8-bit palette PNG with the palette's transparency: the icon has only a
// handful of colours.
Bytes EncodePng(const tk::Bitmap& icon, int size) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    const int sy = (2 * y + 1) * icon.height / (2 * size);
    for (int x = 0; x < size; ++x) {
      const int sx = (2 * x + 1) * icon.width / (2 * size);
      std::uint32_t argb = icon.argb[static_cast<std::size_t>(sy) * icon.width + sx];
      // Whatever the colour under the mask, a clear pixel is one colour.
      if ((argb >> 24) == 0) argb = 0;
      pixels[static_cast<std::size_t>(y) * size + x] = argb;
    }
  }

  std::map<std::uint32_t, std::uint8_t> index;
  Bytes palette, alpha;
  for (std::uint32_t argb : pixels) {
    if (index.count(argb)) continue;
    if (index.size() == 256) {
      std::fprintf(stderr, "write_icon: more than 256 colours\n");
      std::exit(1);
    }
    index[argb] = static_cast<std::uint8_t>(index.size());
    palette.push_back(static_cast<std::uint8_t>(argb >> 16));
    palette.push_back(static_cast<std::uint8_t>(argb >> 8));
    palette.push_back(static_cast<std::uint8_t>(argb));
    alpha.push_back(static_cast<std::uint8_t>(argb >> 24));
  }

  // A row that repeats the one above is filtered "Up": all zeros.
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(y) * size;
    const bool repeat = y > 0 && std::equal(row, row + size, row - size);
    raw.push_back(repeat ? 2 : 0);
    for (int x = 0; x < size; ++x) raw.push_back(repeat ? 0 : index[row[x]]);
  }

  Bytes zlib = {0x78, 0x01};
  const Bytes deflated = Deflater().Compress(raw);
  zlib.insert(zlib.end(), deflated.begin(), deflated.end());
  PutU32(zlib, Adler32(raw));

  Bytes header;
  PutU32(header, static_cast<std::uint32_t>(size));
  PutU32(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 3, 0, 0, 0});  // 8-bit indices, palette, no interlace

  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", header);
  Chunk(png, "PLTE", palette);
  Chunk(png, "tRNS", alpha);
  Chunk(png, "IDAT", zlib);
  Chunk(png, "IEND", {});
  return png;
}

std::uint32_t GetU32(std::span<const std::uint8_t> data, std::size_t at) {
  return data[at] | data[at + 1] << 8 | data[at + 2] << 16 | std::uint32_t{data[at + 3]} << 24;
}

void PutLe(Bytes& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// An icon file of the built-in image at each size, 4 bits a pixel with its
// own palette and mask: at its own size the image comes out byte for byte.
Bytes EncodeIco(const std::vector<int>& sizes) {
  const auto ico = assets::ProgramIconIco();
  const std::size_t image = GetU32(ico, 18);
  const int from = ico[6];
  const std::size_t palette = image + GetU32(ico, image);
  const std::size_t from_xor = palette + 16 * 4;
  const std::size_t from_xor_row = static_cast<std::size_t>(from) / 2;
  const std::size_t from_and = from_xor + from_xor_row * from;
  const std::size_t from_and_row = (static_cast<std::size_t>(from) + 31) / 32 * 4;
  // Pixel (x, y), counted from the top, of the stored bottom-up bitmaps.
  auto index = [&](int x, int y) {
    const std::uint8_t byte = ico[from_xor + (from - 1 - y) * from_xor_row + x / 2];
    return x % 2 == 0 ? byte >> 4 : byte & 0x0F;
  };
  auto clear = [&](int x, int y) {
    return (ico[from_and + (from - 1 - y) * from_and_row + x / 8] >> (7 - x % 8) & 1) != 0;
  };

  std::vector<Bytes> images;
  for (int size : sizes) {
    const std::uint32_t xor_row = (static_cast<std::uint32_t>(size) * 4 + 31) / 32 * 4;
    const std::uint32_t and_row = (static_cast<std::uint32_t>(size) + 31) / 32 * 4;
    Bytes out;
    PutLe(out, 40, 4);  // BITMAPINFOHEADER, its height the image's and the mask's
    PutLe(out, static_cast<std::uint32_t>(size), 4);
    PutLe(out, 2 * static_cast<std::uint32_t>(size), 4);
    PutLe(out, 1, 2);
    PutLe(out, 4, 2);
    PutLe(out, 0, 4);  // BI_RGB
    PutLe(out, (xor_row + and_row) * static_cast<std::uint32_t>(size), 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    PutLe(out, 16, 4);
    PutLe(out, 0, 4);
    out.insert(out.end(), ico.begin() + static_cast<std::ptrdiff_t>(palette),
               ico.begin() + static_cast<std::ptrdiff_t>(from_xor));
    auto source = [&](int v) { return (2 * v + 1) * from / (2 * size); };
    for (int y = size - 1; y >= 0; --y) {
      Bytes row(xor_row, 0);
      for (int x = 0; x < size; ++x)
        row[x / 2] |= static_cast<std::uint8_t>(index(source(x), source(y)) << (x % 2 ? 0 : 4));
      out.insert(out.end(), row.begin(), row.end());
    }
    for (int y = size - 1; y >= 0; --y) {
      Bytes row(and_row, 0);
      for (int x = 0; x < size; ++x)
        if (clear(source(x), source(y))) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> x % 8);
      out.insert(out.end(), row.begin(), row.end());
    }
    images.push_back(std::move(out));
  }

  Bytes file;
  PutLe(file, 0, 2);
  PutLe(file, 1, 2);  // an icon
  PutLe(file, static_cast<std::uint32_t>(images.size()), 2);
  std::uint32_t at = 6 + 16 * static_cast<std::uint32_t>(images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const std::uint32_t side = sizes[i] == 256 ? 0 : static_cast<std::uint32_t>(sizes[i]);
    PutLe(file, side, 1);
    PutLe(file, side, 1);
    PutLe(file, 16, 1);  // colours
    PutLe(file, 0, 1);
    PutLe(file, 1, 2);  // planes
    PutLe(file, 4, 2);  // bits per pixel
    PutLe(file, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLe(file, at, 4);
    at += static_cast<std::uint32_t>(images[i].size());
  }
  for (const Bytes& image_bytes : images)
    file.insert(file.end(), image_bytes.begin(), image_bytes.end());
  return file;
}

bool Write(const char* path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

}  // namespace

}  // namespace pelto

int main(int argc, char** argv) {
  using namespace pelto;
  const std::string_view path = argc >= 2 ? argv[1] : "";
  const bool png = path.size() > 4 && path.substr(path.size() - 4) == ".png";
  if (png && argc == 3) {
    const int size = std::atoi(argv[2]);
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "write_icon: size %s is not 1 to 1024\n", argv[2]);
      return 2;
    }
    const Bytes data = EncodePng(assets::ProgramIcon(), size);
    return Write(argv[1], data.data(), data.size()) ? 0 : 1;
  }
  if (!png && argc == 2) {
    const auto ico = assets::ProgramIconIco();
    return Write(argv[1], ico.data(), ico.size()) ? 0 : 1;
  }
  if (!png && argc > 2) {
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
      const int size = std::atoi(argv[i]);
      // Even sizes: a row of 4-bit pixels ends on a whole byte.
      if (size < 2 || size > 256 || size % 2 != 0) {
        std::fprintf(stderr, "write_icon: icon size %s is not an even 2 to 256\n", argv[i]);
        return 2;
      }
      sizes.push_back(size);
    }
    const Bytes data = EncodeIco(sizes);
    return Write(argv[1], data.data(), data.size()) ? 0 : 1;
  }
  std::fprintf(stderr, "usage: %s OUT.ico [SIZE...] | %s OUT.png SIZE\n", argv[0], argv[0]);
  return 2;
}
