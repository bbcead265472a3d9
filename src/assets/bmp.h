// A small reader for the Windows BMP files the program carries: uncompressed
// images with 1, 4 or 8 bits per pixel through a colour table, or 24-bit
// pixels. Anything else, and anything malformed, is refused with BmpError;
// the reader never looks past the data it is given.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "toolkit/toolkit.h"

namespace pelto::assets {

class BmpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The image as opaque 0xFFRRGGBB pixels, top row first, whichever way the
// file stores its rows.
tk::Bitmap DecodeBmp(std::span<const std::uint8_t> data);

}  // namespace pelto::assets
