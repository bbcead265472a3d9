// Persistent images: their tiles, drawing on them and painting from them.
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <vector>

#include "toolkit/qt/backend.h"
#include "toolkit/qt/handles_qt.h"

namespace pelto::tk::qt {

using tk::detail::PixelBox;

PixelBox Box(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// The system face colour to begin with.
Surface::Surface()
    : PersistentImage(0xF0F0F0, ToQRgb), hdc_(NewHandle(Handles().surfaces, kDcTag)) {
  Handles().surfaces.emplace(hdc_, this);
}

Surface::~Surface() { Handles().surfaces.erase(hdc_); }

void Surface::Fill(const QRect& r, QRgb c) { pixels_.Fill(Box(r), c); }

void Surface::Draw(QPainter& p, QPoint at, const QRect& from) const {
  // Gathered into one block a few rows at a time, so the painter gets one
  // image per band however many tiles it spans.
  constexpr int kBand = 64;
  static std::vector<QRgb> band;
  const QRect part = from & rect();
  if (part.isEmpty()) return;
  const QPoint offset = at - from.topLeft();
  for (int top = part.top(); top <= part.bottom(); top += kBand) {
    const QRect rows(part.left(), top, part.width(), std::min(kBand, part.bottom() + 1 - top));
    band.resize(static_cast<std::size_t>(rows.width()) * static_cast<std::size_t>(rows.height()));
    pixels_.Read(Box(rows), [&](int x, int y, const QRgb* px, QRgb value, int n) {
      QRgb* to =
          band.data() + static_cast<std::size_t>(y - rows.top()) * rows.width() + (x - rows.left());
      if (px != nullptr)
        std::memcpy(to, px, static_cast<std::size_t>(n) * sizeof(QRgb));
      else
        std::fill(to, to + n, value);
    });
    const QImage image(reinterpret_cast<const uchar*>(band.data()), rows.width(), rows.height(),
                       rows.width() * 4, QImage::Format_RGB32);
    p.drawImage(rows.topLeft() + offset, image);
  }
}

void Surface::CopyFrom(const Surface& src, QPoint from, const QRect& to) {
  const QRect target = to & rect();
  if (target.isEmpty()) return;
  const QPoint source = from + (target.topLeft() - to.topLeft());
  const PixelBox box = Box(QRect(source, target.size()));
  if (&src != this) {
    pixels_.CopyFrom(src.pixels_, box, target.left(), target.top());
    return;
  }
  // Within one image, by way of a copy of the part.
  std::vector<QRgb> part(static_cast<std::size_t>(target.width()) *
                         static_cast<std::size_t>(target.height()));
  pixels_.Read(box, [&](int x, int y, const QRgb* px, QRgb value, int n) {
    QRgb* at =
        part.data() + static_cast<std::size_t>(y - source.y()) * target.width() + (x - source.x());
    if (px != nullptr)
      std::copy(px, px + n, at);
    else
      std::fill(at, at + n, value);
  });
  pixels_.Write(Box(target), [&](int x, int y, QRgb* d, int n) {
    const QRgb* at = part.data() + static_cast<std::size_t>(y - target.top()) * target.width() +
                     (x - target.left());
    std::copy(at, at + n, d);
  });
}

void Surface::CopyClipped(const tk::Bitmap& src, QPoint at) {
  const QRect to = QRect(at, QSize(src.width, src.height)) & rect();
  if (to.isEmpty()) return;
  const std::ptrdiff_t spl = src.width;
  const QRgb* sbase = src.argb.data();
  const auto copy = [&](int l, int t, int r, int b, QRgb* px, int x0, int y0) {
    for (int y = t; y < b; ++y) {
      const QRgb* sp = sbase + (y - at.y()) * spl + (l - at.x());
      QRgb* d = px + (y - y0) * tk::detail::TiledImage::kTile + (l - x0);
      for (int i = 0; i < r - l; ++i) d[i] = sp[i] | 0xFF000000u;
    }
  };
  // Tile by tile, each clip rectangle that meets the tile: a sprite's clip
  // is dozens of short rows. Tiles come row by row, so the rows above are
  // passed once for good.
  const QRect* first = clip_ ? clip_->begin() : nullptr;
  const QRect* const end = clip_ ? clip_->end() : nullptr;
  pixels_.WriteTiles(Box(to), [&](const PixelBox& part, auto pixels, int x0, int y0) {
    if (!clip_) {
      copy(part.left, part.top, part.right, part.bottom, pixels(), x0, y0);
      return;
    }
    while (first != end && first->bottom() < part.top) ++first;  // banded
    // A tile of one colour that the picture's pixels under the clip repeat
    // stays without pixels: a sprite of the background's colour costs its
    // reading only.
    const std::optional<QRgb> plain = pixels_.OneColour(part);
    const auto visible = [&](const auto& fn) {
      for (const QRect* it = first; it != end; ++it) {
        const QRect& c = *it;
        if (c.top() >= part.bottom) break;  // banded: the rest lie below
        const int l = std::max(c.left(), part.left), r = std::min(c.right() + 1, part.right);
        const int t = std::max(c.top(), part.top), b = std::min(c.bottom() + 1, part.bottom);
        if (l < r && t < b && !fn(l, t, r, b)) return false;
      }
      return true;
    };
    if (plain) {
      const bool same = visible([&](int l, int t, int r, int b) {
        for (int y = t; y < b; ++y) {
          const QRgb* sp = sbase + (y - at.y()) * spl + (l - at.x());
          for (int i = 0; i < r - l; ++i)
            if ((sp[i] | 0xFF000000u) != *plain) return false;
        }
        return true;
      });
      if (same) return;
    }
    QRgb* px = nullptr;  // a tile the clip misses stays as it is
    visible([&](int l, int t, int r, int b) {
      if (px == nullptr) px = pixels();
      copy(l, t, r, b, px, x0, y0);
      return true;
    });
  });
}

QRgb ToQRgb(tk::Color c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

tk::Color FromQRgb(QRgb c) {
  return static_cast<tk::Color>(qRed(c)) | (static_cast<tk::Color>(qGreen(c)) << 8) |
         (static_cast<tk::Color>(qBlue(c)) << 16);
}

}  // namespace pelto::tk::qt
