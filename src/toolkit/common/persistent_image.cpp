#include "toolkit/common/persistent_image.h"

#include <algorithm>

namespace pelto::tk::detail {

PersistentImage::PersistentImage(Color back_color, TileValue tile_value)
    : back_color_(back_color & 0xFFFFFF), tile_value_(tile_value) {
  pixels_.Reset(0, 0, tile_value_(back_color_));
}

void PersistentImage::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == this->width() && height == this->height()) return;
  pixels_.Reset(width, height, tile_value_(back_color_));
}

void PersistentImage::Clear() { pixels_.FillAll(tile_value_(back_color_)); }

}  // namespace pelto::tk::detail
