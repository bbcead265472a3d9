// The BMP reader on any bytes: a picture or BmpError, never a read past the
// input (libFuzzer hands it an exactly sized buffer) nor anything else.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "assets/bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelto::tk::Bitmap picture;
  try {
    picture = pelto::assets::DecodeBmp(std::span<const std::uint8_t>(data, size));
  } catch (const pelto::assets::BmpError&) {
    return 0;
  }
  const bool sound =
      picture.width > 0 && picture.height > 0 &&
      picture.argb.size() == static_cast<std::size_t>(picture.width) * picture.height &&
      // Every pixel costs at least one bit of the input.
      picture.argb.size() <= size * 8;
  if (!sound) {
    std::fprintf(stderr, "bmp_fuzz: %d x %d with %zu pixels from %zu bytes\n", picture.width,
                 picture.height, picture.argb.size(), size);
    std::abort();
  }
  for (std::uint32_t p : picture.argb)
    if (p >> 24 != 0xFF) {
      std::fprintf(stderr, "bmp_fuzz: a pixel that is not opaque: %08x\n", p);
      std::abort();
    }
  return 0;
}
