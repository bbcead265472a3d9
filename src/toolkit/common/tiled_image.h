// A persistent image that stores only what was drawn on it: square tiles,
// each one colour throughout (no pixels kept), one colour per row (a box's
// edge across them), or its own pixels, made on first touch and dropped
// again when a fill covers them. A screen-wide
// canvas with a row of sprites on it costs the sprites' tiles, not the
// screen. Pixels are 32-bit words whose meaning is the backend's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace pelto::tk::detail {

// Right and bottom exclusive.
struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};
PixelBox Intersect(const PixelBox& a, const PixelBox& b);

class TiledImage {
 public:
  static constexpr int kTile = 16;  // pixels along a tile's side

  TiledImage() = default;
  ~TiledImage();
  TiledImage(const TiledImage&) = delete;
  TiledImage& operator=(const TiledImage&) = delete;

  // Every pixel becomes `fill`; nothing is kept.
  void Reset(int width, int height, std::uint32_t fill);
  int width() const { return width_; }
  int height() const { return height_; }
  PixelBox bounds() const { return {0, 0, width_, height_}; }

  std::uint32_t Pixel(int x, int y) const;
  // The colour of every pixel of `box` (clipped, not empty) when they are
  // all of one: a copy of that colour there changes nothing.
  std::optional<std::uint32_t> OneColour(const PixelBox& box) const;
  // Sets the pixels of `box` (clipped to the image) to `value`.
  void Fill(const PixelBox& box, std::uint32_t value);
  // Sets every pixel; costs the tiles drawn since the last such call.
  void FillAll(std::uint32_t value);
  // Copies `box` of `src` (clipped to both images) so that its top-left
  // lands at (x, y) here. `src` may not be this image.
  void CopyFrom(const TiledImage& src, const PixelBox& box, int x, int y);

  // Row spans of `box` (clipped), for writing: fn(x, y, pixels, count).
  template <class Fn>
  void Write(const PixelBox& box, Fn&& fn);
  // The tiles under `box` (clipped), for writing: fn(part, pixels, x0, y0)
  // where pixels() gives the tile's pixels, made on first call, with the
  // pixel (x, y) of `part` at pixels()[(y - y0) * kTile + x - x0].
  template <class Fn>
  void WriteTiles(const PixelBox& box, Fn&& fn);
  // Row spans of `box` (clipped), for reading: fn(x, y, pixels, count),
  // with pixels null for a span of one colour, given as `value`:
  // fn(x, y, const std::uint32_t* pixels, std::uint32_t value, int count).
  template <class Fn>
  void Read(const PixelBox& box, Fn&& fn) const;

  // Tiles that keep pixels of their own.
  std::size_t TilesWithPixels() const { return with_pixels_; }

 private:
  struct Tile {
    std::uint32_t* pixels = nullptr;  // kTile * kTile, row by row
    std::uint32_t* lines = nullptr;   // kTile: each row's colour, without pixels
    std::uint32_t value = 0;          // the colour throughout, without either
    bool touched = false;             // differs from base_ (listed in touched_)
  };
  PixelBox TileBox(int col, int row) const;
  Tile& At(int col, int row) { return tiles_[static_cast<std::size_t>(row) * cols_ + col]; }
  const Tile& At(int col, int row) const {
    return tiles_[static_cast<std::size_t>(row) * cols_ + col];
  }
  std::uint32_t Uniform(const Tile& t) const { return t.touched ? t.value : base_; }
  std::uint32_t RowValue(const Tile& t, int r) const { return t.lines ? t.lines[r] : Uniform(t); }
  std::uint32_t* Lines(int col, int row);
  void Touch(int col, int row);
  std::uint32_t* Materialise(int col, int row);
  void MakeUniform(int col, int row, std::uint32_t value);
  void Release(Tile& t);

  int width_ = 0;
  int height_ = 0;
  int cols_ = 0;
  int rows_ = 0;
  std::uint32_t base_ = 0;  // the colour of every untouched tile
  std::vector<Tile> tiles_;
  std::vector<std::size_t> touched_;   // may hold tiles untouched since
  std::vector<std::uint32_t*> spare_;  // pixel blocks to reuse
  std::vector<std::uint32_t*> spare_lines_;
  std::size_t with_pixels_ = 0;
};

template <class Fn>
void TiledImage::Write(const PixelBox& box, Fn&& fn) {
  const PixelBox b = Intersect(box, bounds());
  if (b.empty()) return;
  for (int row = b.top / kTile; row <= (b.bottom - 1) / kTile; ++row)
    for (int col = b.left / kTile; col <= (b.right - 1) / kTile; ++col) {
      const PixelBox part = Intersect(b, TileBox(col, row));
      std::uint32_t* px = Materialise(col, row);
      for (int y = part.top; y < part.bottom; ++y)
        fn(part.left, y, px + (y - row * kTile) * kTile + (part.left - col * kTile),
           part.right - part.left);
    }
}

template <class Fn>
void TiledImage::WriteTiles(const PixelBox& box, Fn&& fn) {
  const PixelBox b = Intersect(box, bounds());
  if (b.empty()) return;
  for (int row = b.top / kTile; row <= (b.bottom - 1) / kTile; ++row)
    for (int col = b.left / kTile; col <= (b.right - 1) / kTile; ++col)
      fn(
          Intersect(b, TileBox(col, row)), [this, col, row] { return Materialise(col, row); },
          col * kTile, row * kTile);
}

template <class Fn>
void TiledImage::Read(const PixelBox& box, Fn&& fn) const {
  const PixelBox b = Intersect(box, bounds());
  if (b.empty()) return;
  for (int row = b.top / kTile; row <= (b.bottom - 1) / kTile; ++row)
    for (int col = b.left / kTile; col <= (b.right - 1) / kTile; ++col) {
      const PixelBox part = Intersect(b, TileBox(col, row));
      const Tile& t = At(col, row);
      for (int y = part.top; y < part.bottom; ++y) {
        const int r = y - row * kTile;
        const std::uint32_t* px =
            t.pixels ? t.pixels + r * kTile + (part.left - col * kTile) : nullptr;
        fn(part.left, y, px, RowValue(t, r), part.right - part.left);
      }
    }
}

}  // namespace pelto::tk::detail
