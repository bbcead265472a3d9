// The sprite pictures as the tests' oracle sees them: decoded straight from
// the built-in BMPs, not through the program's picture holder.
#pragma once

#include <cstdint>
#include <vector>

#include "assets/bmp.h"
#include "assets/sprites.h"
#include "toolkit/toolkit.h"

namespace pelto::test_pictures {

inline const tk::Bitmap& Picture(int frame) {
  static const std::vector<tk::Bitmap> pictures = [] {
    std::vector<tk::Bitmap> out;
    for (int f = 0; f < assets::kSpriteFrames; ++f)
      out.push_back(assets::DecodeBmp(assets::SpriteBmp(f)));
    return out;
  }();
  return pictures.at(static_cast<std::size_t>(frame));
}

inline bool IsBlack(std::uint32_t argb) { return (argb & 0x00FFFFFFu) == 0; }

}  // namespace pelto::test_pictures
