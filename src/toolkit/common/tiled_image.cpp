#include "toolkit/common/tiled_image.h"

#include <algorithm>

namespace pelto::tk::detail {

namespace {
constexpr std::size_t kTilePixels = std::size_t{TiledImage::kTile} * TiledImage::kTile;
// Blocks kept for reuse: what a frame of sprites takes and gives back.
constexpr std::size_t kMaxSpare = 256;
}  // namespace

PixelBox Intersect(const PixelBox& a, const PixelBox& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

TiledImage::~TiledImage() {
  for (Tile& t : tiles_) delete[] t.pixels, delete[] t.lines;
  for (std::uint32_t* p : spare_) delete[] p;
  for (std::uint32_t* p : spare_lines_) delete[] p;
}

void TiledImage::Reset(int width, int height, std::uint32_t fill) {
  for (Tile& t : tiles_) Release(t);
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  cols_ = (width_ + kTile - 1) / kTile;
  rows_ = (height_ + kTile - 1) / kTile;
  tiles_.assign(static_cast<std::size_t>(cols_) * static_cast<std::size_t>(rows_), Tile{});
  touched_.clear();
  base_ = fill;
}

PixelBox TiledImage::TileBox(int col, int row) const {
  return {col * kTile, row * kTile, std::min(width_, (col + 1) * kTile),
          std::min(height_, (row + 1) * kTile)};
}

std::uint32_t TiledImage::Pixel(int x, int y) const {
  const Tile& t = At(x / kTile, y / kTile);
  if (t.pixels == nullptr) return RowValue(t, y % kTile);
  return t.pixels[(y % kTile) * kTile + x % kTile];
}

std::optional<std::uint32_t> TiledImage::OneColour(const PixelBox& box) const {
  const PixelBox b = Intersect(box, bounds());
  if (b.empty()) return std::nullopt;
  std::optional<std::uint32_t> colour;
  for (int row = b.top / kTile; row <= (b.bottom - 1) / kTile; ++row)
    for (int col = b.left / kTile; col <= (b.right - 1) / kTile; ++col) {
      const Tile& t = At(col, row);
      const int first = std::max(b.top, row * kTile) - row * kTile;
      const int end = std::min(b.bottom, (row + 1) * kTile) - row * kTile;
      if (t.pixels != nullptr) {
        // A tile that a box's corner cut across holds pixels of one colour
        // on either side of the cut.
        const int left = std::max(b.left, col * kTile) - col * kTile;
        const int right = std::min(b.right, (col + 1) * kTile) - col * kTile;
        if (!colour) colour = t.pixels[first * kTile + left];
        for (int r = first; r < end; ++r)
          for (int x = left; x < right; ++x)
            if (t.pixels[r * kTile + x] != *colour) return std::nullopt;
        continue;
      }
      for (int r = first; r < (t.lines ? end : first + 1); ++r) {
        const std::uint32_t v = RowValue(t, r);
        if (colour && *colour != v) return std::nullopt;
        colour = v;
      }
    }
  return colour;
}

void TiledImage::Release(Tile& t) {
  if (t.lines != nullptr) {
    if (spare_lines_.size() < kMaxSpare)
      spare_lines_.push_back(t.lines);
    else
      delete[] t.lines;
    t.lines = nullptr;
  }
  if (t.pixels == nullptr) return;
  if (spare_.size() < kMaxSpare)
    spare_.push_back(t.pixels);
  else
    delete[] t.pixels;
  t.pixels = nullptr;
  --with_pixels_;
}

void TiledImage::Touch(int col, int row) {
  Tile& t = At(col, row);
  if (t.touched) return;
  t.value = base_;
  t.touched = true;
  touched_.push_back(static_cast<std::size_t>(row) * cols_ + col);
  // Tiles untouched again stay listed until the next FillAll; never more
  // than a few lists' worth.
  if (touched_.size() > 2 * tiles_.size()) {
    touched_.erase(std::remove_if(touched_.begin(), touched_.end(),
                                  [&](std::size_t i) { return !tiles_[i].touched; }),
                   touched_.end());
    std::sort(touched_.begin(), touched_.end());
    touched_.erase(std::unique(touched_.begin(), touched_.end()), touched_.end());
  }
}

std::uint32_t* TiledImage::Materialise(int col, int row) {
  Tile& t = At(col, row);
  if (t.pixels != nullptr) return t.pixels;
  const std::uint32_t value = Uniform(t);
  Touch(col, row);
  std::uint32_t* px;
  if (!spare_.empty()) {
    px = spare_.back();
    spare_.pop_back();
  } else {
    px = new std::uint32_t[kTilePixels];
  }
  if (t.lines != nullptr) {
    for (int r = 0; r < kTile; ++r) std::fill(px + r * kTile, px + (r + 1) * kTile, t.lines[r]);
  } else {
    std::fill(px, px + kTilePixels, value);
  }
  Release(t);
  t.pixels = px;
  ++with_pixels_;
  return px;
}

std::uint32_t* TiledImage::Lines(int col, int row) {
  Tile& t = At(col, row);
  if (t.lines != nullptr) return t.lines;
  const std::uint32_t value = Uniform(t);
  Touch(col, row);
  if (!spare_lines_.empty()) {
    t.lines = spare_lines_.back();
    spare_lines_.pop_back();
  } else {
    t.lines = new std::uint32_t[kTile];
  }
  std::fill(t.lines, t.lines + kTile, value);
  return t.lines;
}

void TiledImage::MakeUniform(int col, int row, std::uint32_t value) {
  Tile& t = At(col, row);
  Release(t);
  if (value == base_) {
    t.touched = false;  // still listed; FillAll skips it
    return;
  }
  Touch(col, row);
  t.value = value;
}

void TiledImage::Fill(const PixelBox& box, std::uint32_t value) {
  const PixelBox b = Intersect(box, bounds());
  if (b.empty()) return;
  for (int row = b.top / kTile; row <= (b.bottom - 1) / kTile; ++row)
    for (int col = b.left / kTile; col <= (b.right - 1) / kTile; ++col) {
      const PixelBox whole = TileBox(col, row);
      const PixelBox part = Intersect(b, whole);
      const Tile& t = At(col, row);
      if ((part.left == whole.left && part.right == whole.right && part.top == whole.top &&
           part.bottom == whole.bottom)) {
        MakeUniform(col, row, value);
        continue;
      }
      if (t.pixels == nullptr && t.lines == nullptr && Uniform(t) == value) continue;
      if (t.pixels == nullptr && part.left == whole.left && part.right == whole.right) {
        // Whole rows of a tile without pixels: their colours are enough.
        std::uint32_t* lines = Lines(col, row);
        std::fill(lines + (part.top - row * kTile), lines + (part.bottom - row * kTile), value);
        continue;
      }
      std::uint32_t* px = Materialise(col, row);
      for (int y = part.top; y < part.bottom; ++y) {
        std::uint32_t* at = px + (y - row * kTile) * kTile + (part.left - col * kTile);
        std::fill(at, at + (part.right - part.left), value);
      }
    }
}

void TiledImage::FillAll(std::uint32_t value) {
  for (std::size_t i : touched_) {
    Release(tiles_[i]);
    tiles_[i].touched = false;
  }
  touched_.clear();
  base_ = value;
}

void TiledImage::CopyFrom(const TiledImage& src, const PixelBox& box, int x, int y) {
  // Clip the source to both images, keeping it aligned with the target.
  const int dx = x - box.left, dy = y - box.top;
  const PixelBox from =
      Intersect(Intersect(box, src.bounds()), PixelBox{-dx, -dy, width_ - dx, height_ - dy});
  if (from.empty()) return;
  const PixelBox to{from.left + dx, from.top + dy, from.right + dx, from.bottom + dy};
  for (int row = to.top / kTile; row <= (to.bottom - 1) / kTile; ++row)
    for (int col = to.left / kTile; col <= (to.right - 1) / kTile; ++col) {
      const PixelBox part = Intersect(to, TileBox(col, row));
      const PixelBox source{part.left - dx, part.top - dy, part.right - dx, part.bottom - dy};
      // A source of one colour throughout is a fill: the target tile stays
      // without pixels when it is covered whole.
      const int sc = source.left / kTile, sr = source.top / kTile;
      if ((source.right - 1) / kTile == sc && (source.bottom - 1) / kTile == sr &&
          src.At(sc, sr).pixels == nullptr) {
        const Tile& from = src.At(sc, sr);
        if (from.lines == nullptr) {
          Fill(part, src.Uniform(from));
          continue;
        }
        for (int y = part.top; y < part.bottom; ++y)
          Fill({part.left, y, part.right, y + 1}, from.lines[y - dy - sr * kTile]);
        continue;
      }
      std::uint32_t* px = Materialise(col, row);
      src.Read(source,
               [&](int sx, int sy, const std::uint32_t* from_px, std::uint32_t value, int n) {
                 std::uint32_t* at = px + (sy + dy - row * kTile) * kTile + (sx + dx - col * kTile);
                 if (from_px != nullptr)
                   std::copy(from_px, from_px + n, at);
                 else
                   std::fill(at, at + n, value);
               });
    }
}

}  // namespace pelto::tk::detail
