/*
 * Builds one image control per sprite frame from the built-in BMP bytes and keeps pointers to
 * them, so pPicture only has to check the index and follow one.
 */
#include "assets/frm_RGN_Picture.h"

#include <string>

#include "assets/bmp.h"
#include "base/arith.h"

namespace pelto {

frm_RGN_Picture::frm_RGN_Picture() : tk::Form("frm_RGN_Picture") {
  for (int n = 0; n < assets::kSpriteFrames; ++n) {
    tk::Image& image = Controls().Add<tk::Image>("pPicture(" + std::to_string(n) + ")");
    image.SetPicture(assets::DecodeBmp(assets::SpriteBmp(n)));
    pPicture_[n] = &image;
  }
}

tk::Image& frm_RGN_Picture::pPicture(int index) const {
  if (index < 0 || index >= assets::kSpriteFrames) throw OutOfRangeError();
  return *pPicture_[index];
}

}  // namespace pelto
