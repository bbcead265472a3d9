// What a persistent image is on every backend: its tiles and its background
// colour. A new size starts clear in the background colour, as Clear leaves
// it. The backend adds its device context and the drawing on it.
#pragma once

#include <cstdint>

#include "toolkit/common/tiled_image.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::detail {

class PersistentImage {
 public:
  PersistentImage(const PersistentImage&) = delete;
  PersistentImage& operator=(const PersistentImage&) = delete;

  int width() const { return pixels_.width(); }
  int height() const { return pixels_.height(); }
  const TiledImage& pixels() const { return pixels_; }
  void Resize(int width, int height);

  Color back_color() const { return back_color_; }
  void set_back_color(Color c) { back_color_ = c & 0xFFFFFF; }
  void Clear();

 protected:
  // A tile's word for a colour: the tiles hold the platform's pixel order.
  using TileValue = std::uint32_t (*)(Color);
  PersistentImage(Color back_color, TileValue tile_value);
  ~PersistentImage() = default;

  TiledImage pixels_;

 private:
  Color back_color_;
  TileValue tile_value_;
};

}  // namespace pelto::tk::detail
