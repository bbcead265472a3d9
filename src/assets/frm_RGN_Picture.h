// The hidden form that holds the sprite pictures: pPicture(n) is the picture
// of frame n. It is never shown; fetch it with tk::Get<frm_RGN_Picture>() and
// release it with tk::Unload. Every load fills it from the built-in pictures
// afresh, so a reloaded form holds the same pixels.
#pragma once

#include <array>

#include "assets/sprites.h"
#include "toolkit/toolkit.h"

namespace pelto {

class frm_RGN_Picture : public tk::Form {
 public:
  frm_RGN_Picture();

  // The image control of frame 0 to 11; any other index is OutOfRangeError.
  tk::Image& pPicture(int index) const;

 private:
  std::array<tk::Image*, assets::kSpriteFrames> pPicture_{};
};

}  // namespace pelto
