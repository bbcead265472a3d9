// The twelve sprite pictures built into the program, as the 16-colour BMP
// files they are kept as. Frame n: 0 to 2 walk left, 3 to 5 are their mirror
// images walking right, and n + 6 is the greeting variant of frame n.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pelto::assets {

constexpr int kSpriteFrames = 12;
constexpr int kSpriteWidth = 27;   // pixels
constexpr int kSpriteHeight = 35;  // pixels; the ant's feet stand on row 33
constexpr std::size_t kSpriteBmpSize = 678;

// The BMP bytes of frame 0 to 11; any other frame is OutOfRangeError.
std::span<const std::uint8_t, kSpriteBmpSize> SpriteBmp(int frame);

}  // namespace pelto::assets
