// The program's icon: a black ant seen from above, outlined in cyan, as a
// 32x32, 16-colour Windows icon file built into the program.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>

#include "toolkit/toolkit.h"

namespace pelto::assets {

// Icon data that cannot be decoded: truncated, inconsistent or of a kind
// the decoder does not handle.
class BadIcon : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The icon as a complete .ico file (one image).
std::span<const std::uint8_t> ProgramIconIco();

// The icon decoded, its mask in the alpha channel.
tk::Bitmap ProgramIcon();

// Decodes the first image of an .ico file with 1, 4 or 8 bits per pixel to
// 0xAARRGGBB (alpha 0 where the mask is set). Throws BadIcon for anything
// else, and never reads outside `ico`.
tk::Bitmap DecodeIco(std::span<const std::uint8_t> ico);

}  // namespace pelto::assets
