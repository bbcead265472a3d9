// Twips and pixels, given explicit factors; mod_RGN_UserFunction applies
// them with the screen's own factors.
#pragma once

#include <cstdint>

#include "base/arith.h"

namespace pelto::units {

// Both operands rounded half to even, then the quotient truncated.
inline std::int32_t TwipsToPixel(double twips, float twips_per_pixel) {
  return IntDiv(twips, twips_per_pixel);
}

inline std::int32_t PixelToTwips(double pixels, float twips_per_pixel) {
  return ToInt32(pixels * static_cast<double>(twips_per_pixel));
}

// Work-area height in twips from the two metrics that add up to it.
inline std::int32_t CanvasHeight(std::int32_t full_screen_client, std::int32_t caption,
                                 float twips_per_pixel_y) {
  const std::int32_t pixels = CheckedAdd(full_screen_client, caption);
  return ToInt32(static_cast<double>(twips_per_pixel_y) * static_cast<double>(pixels));
}

}  // namespace pelto::units
