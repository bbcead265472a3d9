// A sprite frame's shape as the region call takes it: a region-data header
// followed by 32 rectangle slots, 544 bytes, little-endian 32-bit fields.
#pragma once

#include <array>
#include <bit>

#include "toolkit/gdi.h"

namespace pelto {

struct RgnRecord {
  tk::gdi::RGNDATAHEADER rdh;
  std::array<tk::gdi::RECT, 32> rects;
};
static_assert(sizeof(RgnRecord) == 544);
static_assert(std::endian::native == std::endian::little,
              "region records are stored little-endian, as the region call reads them");

constexpr int kRgnFrames = 13;  // frames 0 to 11, and an empty record 12

}  // namespace pelto
