// Persistent images over the shared tiles. The frame's calls (clip, solid
// fills, copies between images, pictures) go straight to the tiles; anything
// else runs the real GDI call on a scratch DC of the box it touches, so it
// means exactly what it means on a DIB.
#include "toolkit/win32/backend.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace pelto::tk::win32 {

BITMAPINFO TopDownDib(int width, int height) {
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = width;
  bmi.bmiHeader.biHeight = -height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  return bmi;
}

namespace {

using tk::detail::PixelBox;
using tk::detail::TiledImage;

// By the handle's 32 bits: gdi.h's handles come back sign-extended, while
// Wine's own DC handles above 2^31 are not.
std::unordered_map<std::uint32_t, Surface*>& Surfaces() {
  static std::unordered_map<std::uint32_t, Surface*> surfaces;
  return surfaces;
}

// COLORREF is 0x00BBGGRR; a DIB's word 0x00RRGGBB.
std::uint32_t ToDib(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }
COLORREF FromDib(std::uint32_t p) { return ToDib(p & 0xFFFFFF); }

PixelBox Box(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// Reads `box` of the image into rows of `stride` words at `out`.
void ReadBox(const TiledImage& image, const PixelBox& box, std::uint32_t* out, int stride) {
  image.Read(box, [&](int x, int y, const std::uint32_t* px, std::uint32_t value, int n) {
    std::uint32_t* at = out + static_cast<std::size_t>(y - box.top) * stride + (x - box.left);
    if (px != nullptr)
      std::memcpy(at, px, static_cast<std::size_t>(n) * sizeof *px);
    else
      std::fill(at, at + n, value);
  });
}

// A memory DC with a DIB of one box of an image, drawn on at the image's
// own coordinates.
class Scratch {
 public:
  Scratch(const TiledImage& image, const PixelBox& box) : box_(box) {
    const BITMAPINFO bmi = TopDownDib(box.right - box.left, box.bottom - box.top);
    dc_ = ::CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ =
        dc_ != nullptr ? ::CreateDIBSection(dc_, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (bitmap_ == nullptr) {
      if (dc_ != nullptr) ::DeleteDC(dc_);
      throw tk::Error("out of memory for drawing on a persistent image");
    }
    bits_ = static_cast<std::uint32_t*>(bits);
    original_ = ::SelectObject(dc_, bitmap_);
    ReadBox(image, box, bits_, box.right - box.left);
    ::SetViewportOrgEx(dc_, -box.left, -box.top, nullptr);
  }
  ~Scratch() {
    ::SelectObject(dc_, original_);
    ::DeleteObject(bitmap_);
    ::DeleteDC(dc_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  HDC dc() const { return dc_; }
  // The image's clip, moved to the scratch bitmap's device coordinates.
  void Clip(HRGN clip) {
    if (clip == nullptr) return;
    ::HRGN moved = ::CreateRectRgn(0, 0, 0, 0);
    ::CombineRgn(moved, clip, nullptr, RGN_COPY);
    ::OffsetRgn(moved, -box_.left, -box_.top);
    ::SelectClipRgn(dc_, moved);
    ::DeleteObject(moved);
  }
  void WriteBack(TiledImage& image) const {
    ::GdiFlush();  // GDI may still be writing into the bits
    const int stride = box_.right - box_.left;
    image.Write(box_, [&](int x, int y, std::uint32_t* px, int n) {
      const std::uint32_t* from =
          bits_ + static_cast<std::size_t>(y - box_.top) * stride + (x - box_.left);
      for (int i = 0; i < n; ++i) px[i] = from[i] & 0xFFFFFF;
    });
  }

 private:
  PixelBox box_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ original_ = nullptr;
  std::uint32_t* bits_ = nullptr;
};

}  // namespace

Surface::Surface()
    : PersistentImage(::GetSysColor(COLOR_BTNFACE), [](tk::Color c) { return ToDib(c); }),
      dc_(::CreateCompatibleDC(nullptr)) {
  if (dc_ == nullptr) throw tk::Error("cannot create a device context for a persistent image");
  Surfaces()[ToHandle32(dc_)] = this;
}

Surface::~Surface() {
  Surfaces().erase(ToHandle32(dc_));
  if (clip_ != nullptr) ::DeleteObject(clip_);
  ::DeleteDC(dc_);
}

Surface* SurfaceFromDC(HDC dc) {
  auto it = Surfaces().find(ToHandle32(dc));
  return it == Surfaces().end() ? nullptr : it->second;
}

COLORREF Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width() || y >= height()) return CLR_INVALID;
  return FromDib(pixels_.Pixel(x, y));
}

int Surface::SelectClip(HRGN rgn) {
  if (rgn == nullptr) {
    if (clip_ != nullptr) ::DeleteObject(clip_);
    clip_ = nullptr;
    clip_rects_.clear();
    return SIMPLEREGION;
  }
  ::HRGN copy = ::CreateRectRgn(0, 0, 0, 0);
  const int kind = ::CombineRgn(copy, rgn, nullptr, RGN_COPY);
  if (kind == ERROR) {
    ::DeleteObject(copy);
    return ERROR;
  }
  if (clip_ != nullptr) ::DeleteObject(clip_);
  clip_ = copy;
  clip_rects_.clear();
  const DWORD size = ::GetRegionData(clip_, 0, nullptr);
  std::vector<unsigned char> data(size);
  if (size != 0 && ::GetRegionData(clip_, size, reinterpret_cast<::RGNDATA*>(data.data())) != 0) {
    const auto* header = reinterpret_cast<const ::RGNDATAHEADER*>(data.data());
    clip_rects_.resize(header->nCount);
    std::memcpy(clip_rects_.data(), data.data() + header->dwSize, header->nCount * sizeof(RECT));
  }
  return kind;
}

template <class Fn>
void Surface::ForClipped(const RECT& box, Fn&& fn) const {
  if (clip_ == nullptr) {
    fn(box);
    return;
  }
  for (const RECT& c : clip_rects_) {
    if (c.top >= box.bottom) break;  // banded: the rest lie below
    const RECT part{std::max(c.left, box.left), std::max(c.top, box.top),
                    std::min(c.right, box.right), std::min(c.bottom, box.bottom)};
    if (part.left < part.right && part.top < part.bottom) fn(part);
  }
}

bool Surface::FillRegion(HRGN rgn, HBRUSH brush) {
  ::LOGBRUSH lb{};
  if (::GetObjectW(brush, sizeof lb, &lb) != sizeof lb) return false;
  ::RECT box;
  if (::GetRgnBox(rgn, &box) == ERROR) return false;
  if (lb.lbStyle != BS_SOLID || (lb.lbColor >> 24) != 0)
    return Through(box, [&](HDC dc) { return ::FillRgn(dc, rgn, brush); }) != FALSE;
  const DWORD size = ::GetRegionData(rgn, 0, nullptr);
  std::vector<unsigned char> data(size);
  if (size == 0 || ::GetRegionData(rgn, size, reinterpret_cast<::RGNDATA*>(data.data())) == 0)
    return false;
  const auto* header = reinterpret_cast<const ::RGNDATAHEADER*>(data.data());
  const auto* rects = reinterpret_cast<const RECT*>(data.data() + header->dwSize);
  const std::uint32_t value = ToDib(lb.lbColor);
  for (DWORD i = 0; i < header->nCount; ++i)
    ForClipped(rects[i], [&](const RECT& part) { pixels_.Fill(Box(part), value); });
  return true;
}

void Surface::CopyFrom(const Surface& src, int sx, int sy, const RECT& to) {
  const int dx = to.left - sx, dy = to.top - sy;
  ForClipped(to, [&](const RECT& part) {
    const PixelBox from{part.left - dx, part.top - dy, part.right - dx, part.bottom - dy};
    if (&src != this) {
      pixels_.CopyFrom(src.pixels_, from, part.left, part.top);
      return;
    }
    // Within one image, by way of a copy of the part.
    const int w = part.right - part.left, h = part.bottom - part.top;
    std::vector<std::uint32_t> copy(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    ReadBox(pixels_, from, copy.data(), w);
    pixels_.Write(Box(part), [&](int x, int y, std::uint32_t* px, int n) {
      const std::uint32_t* at =
          copy.data() + static_cast<std::size_t>(y - part.top) * w + (x - part.left);
      std::copy(at, at + n, px);
    });
  });
}

void Surface::PutPicture(const tk::Bitmap& picture, int x, int y) {
  const RECT whole{std::max(0, x), std::max(0, y), std::min(width(), x + picture.width),
                   std::min(height(), y + picture.height)};
  if (whole.left >= whole.right || whole.top >= whole.bottom) return;
  ForClipped(whole, [&](const RECT& part) {
    pixels_.Write(Box(part), [&](int px, int py, std::uint32_t* to, int n) {
      const std::uint32_t* from =
          picture.argb.data() + static_cast<std::size_t>(py - y) * picture.width + (px - x);
      for (int i = 0; i < n; ++i) to[i] = from[i] & 0xFFFFFF;
    });
  });
}

BOOL Surface::Through(const RECT& box, const std::function<BOOL(HDC)>& draw) {
  const PixelBox b =
      tk::detail::Intersect(Box(RECT{std::min(box.left, box.right), std::min(box.top, box.bottom),
                                     std::max(box.left, box.right), std::max(box.top, box.bottom)}),
                            pixels_.bounds());
  // Nothing of the image to change; the call still answers as on a DIB.
  if (b.empty()) {
    Scratch none(pixels_, PixelBox{0, 0, 1, 1});
    none.Clip(clip_);
    ::HRGN outside = ::CreateRectRgn(0, 0, 0, 0);
    ::SelectClipRgn(none.dc(), outside);
    ::DeleteObject(outside);
    return draw(none.dc());
  }
  Scratch scratch(pixels_, b);
  scratch.Clip(clip_);
  const BOOL ok = draw(scratch.dc());
  scratch.WriteBack(pixels_);
  return ok;
}

BOOL Surface::AsSource(const RECT& box, const std::function<BOOL(HDC)>& read) const {
  const PixelBox b =
      tk::detail::Intersect(Box(RECT{std::min(box.left, box.right), std::min(box.top, box.bottom),
                                     std::max(box.left, box.right), std::max(box.top, box.bottom)}),
                            pixels_.bounds());
  if (b.empty()) return read(dc_);  // the image's own DC: no pixels there either
  Scratch scratch(pixels_, b);
  return read(scratch.dc());
}

void Surface::Paint(HDC dc, int x, int y, const RECT& from) const {
  // One band of tiles at a time, so the buffer grows with the width only.
  // Runs of tiles of one colour are filled; the rest are put as pixels.
  constexpr std::int64_t kUnseen = -1, kMixed = -2;
  constexpr int kTile = TiledImage::kTile;
  static std::vector<std::uint32_t> band;
  static std::vector<std::int64_t> colour;  // per tile column of the band
  const PixelBox part = tk::detail::Intersect(Box(from), pixels_.bounds());
  if (part.empty()) return;
  const int w = part.right - part.left;
  const int first = part.left / kTile, columns = (part.right - 1) / kTile - first + 1;
  const int dx = x - from.left, dy = y - from.top;
  const auto brush = static_cast<HBRUSH>(::GetStockObject(DC_BRUSH));
  const COLORREF brush_was = ::GetDCBrushColor(dc);
  for (int top = part.top; top < part.bottom;) {
    const PixelBox rows{part.left, top, part.right,
                        std::min(part.bottom, (top / kTile + 1) * kTile)};
    const int h = rows.bottom - rows.top;
    band.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    colour.assign(static_cast<std::size_t>(columns), kUnseen);
    pixels_.Read(rows,
                 [&](int px, int py, const std::uint32_t* pixels, std::uint32_t value, int n) {
                   std::int64_t& c = colour[static_cast<std::size_t>(px / kTile - first)];
                   std::uint32_t* at =
                       band.data() + static_cast<std::size_t>(py - rows.top) * w + (px - part.left);
                   if (pixels != nullptr) {
                     c = kMixed;
                     std::memcpy(at, pixels, static_cast<std::size_t>(n) * sizeof *pixels);
                     return;
                   }
                   if (c == kUnseen)
                     c = value;
                   else if (c != value)
                     c = kMixed;
                   std::fill(at, at + n, value);
                 });
    const BITMAPINFO bmi = TopDownDib(w, h);
    for (int i = 0; i < columns;) {
      int j = i + 1;
      while (j < columns && (colour[j] == kMixed) == (colour[i] == kMixed) &&
             (colour[i] == kMixed || colour[j] == colour[i]))
        ++j;
      const int l = std::max(part.left, (first + i) * kTile);
      const int r = std::min(part.right, (first + j) * kTile);
      if (colour[i] == kMixed) {
        ::SetDIBitsToDevice(dc, l + dx, rows.top + dy, static_cast<DWORD>(r - l),
                            static_cast<DWORD>(h), l - part.left, 0, 0, static_cast<UINT>(h),
                            band.data(), &bmi, DIB_RGB_COLORS);
      } else {
        ::SetDCBrushColor(dc, FromDib(static_cast<std::uint32_t>(colour[i])));
        const RECT fill{l + dx, rows.top + dy, r + dx, rows.bottom + dy};
        ::FillRect(dc, &fill, brush);
      }
      i = j;
    }
    top = rows.bottom;
  }
  ::SetDCBrushColor(dc, brush_was);
}

}  // namespace pelto::tk::win32
