// The drawing calls over a handle table of Qt regions and our own surfaces.
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <array>
#include <cassert>
#include <cstring>
#include <cwchar>
#include <limits>
#include <unordered_map>
#include <vector>

#include "toolkit/common/region_rules.h"
#include "toolkit/gdi.h"
#include "toolkit/qt/impl.h"

namespace tkqt {
namespace {

// Handle kinds live in the top bits; regions carry the top bit so that the
// signed text form of a handle is exercised on every frame.
constexpr std::uint32_t kRegionTag = 0x80000000u;
constexpr std::uint32_t kBrushTag = 0x40000000u;
constexpr std::uint32_t kDcTag = 0x20000000u;
constexpr std::uint32_t kWindowTag = 0x10000000u;
constexpr std::uint32_t kSerialMask = 0x0FFFFFFFu;

QRegion UnionOf(const std::vector<QRegion>& parts);
bool IsBanded(const std::vector<QRect>& rects);

std::int64_t AreaOf(const QRect& q) {
  return q.isEmpty() ? 0 : std::int64_t{q.width()} * q.height();
}

std::int64_t AreaOf(const QRegion& r) {
  std::int64_t a = 0;
  for (const QRect& q : r) a += std::int64_t{q.width()} * q.height();
  return a;
}

tk::regions::Box BoxOf(const QRect& q) {
  if (q.isEmpty()) return {};
  return {q.left(), q.top(), std::int64_t{q.right()} + 1, std::int64_t{q.bottom()} + 1};
}

// QRegion::translate also moves the region's cached inner rectangle, even
// the empty one it keeps when every rectangle's area overflows an int: that
// one is not in range, wraps once the moves add up past INT_MIN, and then
// claims points outside the region. Built anew from its moved rectangles, a
// region has none of that history. Smaller regions, every sprite's, always
// cache one of their own rectangles and move as they are.
QRegion Moved(const QRegion& r, int dx, int dy) {
  if (r.isEmpty()) return r;
  if (AreaOf(r.boundingRect()) <= std::numeric_limits<int>::max()) return r.translated(dx, dy);
  std::vector<QRect> rects(r.begin(), r.end());
  for (QRect& q : rects) q.translate(dx, dy);
  QRegion out;
  out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

int Kind(const QRegion& r) {
  if (r.isEmpty()) return gdi::NULLREGION;
  return r.rectCount() == 1 ? gdi::SIMPLEREGION : gdi::COMPLEXREGION;
}

// A region whose unions are kept as parts until someone looks: a frame's
// shape grows by one sprite at a time, and merging once at the end is linear
// where merging at every sprite would be quadratic.
class RegionObject {
 public:
  explicit RegionObject(QRegion r) { set(std::move(r)); }

  const QRegion& get() {
    if (!parts_.empty()) {
      parts_.push_back(std::move(region_));
      region_ = UnionOf(parts_);
      parts_.clear();
      area_ = AreaOf(region_);
    }
    return region_;
  }
  void set(QRegion r) {
    region_ = std::move(r);
    parts_.clear();
    area_ = AreaOf(region_);
    box_ = region_.boundingRect();
  }
  // The caller has checked that the box can move that far.
  void Translate(int dx, int dy) {
    if (box_.isEmpty()) return;
    region_ = Moved(region_, dx, dy);
    for (QRegion& p : parts_) p = Moved(p, dx, dy);
    box_.translate(dx, dy);
  }
  tk::regions::Box box() const { return BoxOf(box_); }
  // This region becomes the union of a and b (either may be this one).
  void SetUnion(const RegionObject& a, const RegionObject& b) {
    std::vector<QRegion> parts;
    parts.reserve(a.parts_.size() + b.parts_.size() + 2);
    for (const RegionObject* o : {&a, &b}) {
      if (!o->region_.isEmpty()) parts.push_back(o->region_);
      for (const QRegion& p : o->parts_) parts.push_back(p);
    }
    // Each area is at most its box's, which fits 31 bits a side: no overflow.
    const std::int64_t area = a.area_ + b.area_;
    const QRect box = a.box_ | b.box_;
    region_ = QRegion();
    parts_ = std::move(parts);
    if (parts_.size() == 1) region_ = std::move(parts_.front()), parts_.clear();
    area_ = area;
    box_ = box;
  }
  // Exact without merging whenever the parts cannot fill their box; only
  // then can the union be a single rectangle.
  int kind() {
    if (parts_.empty()) return Kind(region_);
    if (box_.isEmpty()) return gdi::NULLREGION;
    if (area_ < AreaOf(box_)) return gdi::COMPLEXREGION;
    return Kind(get());
  }

  gdi::HWND owner = 0;  // a window that took it as its shape

 private:
  QRegion region_;
  std::vector<QRegion> parts_;
  std::int64_t area_ = 0;  // sum over region_ and parts_: exact once merged
  QRect box_;
};

// The union of regions as one banded region: a sweep over the distinct
// top and bottom edges, collecting the spans that cover each band.
//
// Banded, as every QRegion and every rectangle list here is:
//
//     y0 +----+   +--+        +---+     band 1: rows y0..y1-1, spans in x order,
//        |    |   |  |        |   |     all of the band's height, apart (a gap
//     y1 +----+---+--+--+     +---+     of at least one pixel between spans)
//        |              |               band 2: starts at or below band 1's end;
//     y2 +--------------+               the sweep joins touching bands of equal spans
//
// Each part is banded, so within a part a band's rectangles come in x order
// and a cursor per part walks down it once; every output band is the merged
// spans of the parts' rectangles that cover its rows.
QRegion UnionOf(const std::vector<QRegion>& input) {
  std::vector<const QRegion*> parts;
  QRect box;
  std::size_t total = 0;
  for (const QRegion& p : input) {
    if (p.isEmpty()) continue;
    parts.push_back(&p);
    box |= p.boundingRect();
    total += static_cast<std::size_t>(p.rectCount());
  }
  if (parts.empty()) return QRegion();
  if (parts.size() == 1) return *parts.front();

  // Band edges. Shapes are a few rows high, so marking rows beats sorting;
  // tall ones take the general path.
  std::vector<int> edges;
  const int rows = box.height();
  if (rows <= 4096) {
    std::vector<char> edge(static_cast<std::size_t>(rows) + 1, 0);
    for (const QRegion* p : parts)
      for (const QRect& r : *p) {
        edge[static_cast<std::size_t>(r.top() - box.top())] = 1;
        edge[static_cast<std::size_t>(r.bottom() + 1 - box.top())] = 1;
      }
    for (int i = 0; i <= rows; ++i)
      if (edge[static_cast<std::size_t>(i)]) edges.push_back(box.top() + i);
  } else {
    for (const QRegion* p : parts)
      for (const QRect& r : *p) {
        edges.push_back(r.top());
        edges.push_back(r.bottom() + 1);
      }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  }

  // Parts side by side, none touching the next, give each band's spans in
  // order with nothing to merge: the usual frame of ants apart.
  std::sort(parts.begin(), parts.end(), [](const QRegion* a, const QRegion* b) {
    return a->boundingRect().left() < b->boundingRect().left();
  });
  bool apart = true;
  for (std::size_t i = 1; i < parts.size() && apart; ++i)
    apart = parts[i - 1]->boundingRect().right() + 1 < parts[i]->boundingRect().left();

  // Each part hands over the rectangles of a band in its own x order.
  struct Cursor {
    const QRect* at;
    const QRect* end;
  };
  std::vector<Cursor> cursors;
  cursors.reserve(parts.size());
  for (const QRegion* p : parts) cursors.push_back({p->begin(), p->end()});

  std::vector<QRect> out;
  out.reserve(total);
  std::vector<std::pair<int, int>> spans, previous;
  std::size_t band_start = 0;  // first rectangle of the previous band in out
  int previous_bottom = 0;
  for (std::size_t k = 0; k + 1 < edges.size(); ++k) {
    const int y0 = edges[k];
    const int y1 = edges[k + 1];
    spans.clear();
    for (Cursor& c : cursors) {
      while (c.at != c.end && c.at->bottom() < y0) ++c.at;
      for (const QRect* r = c.at; r != c.end && r->top() <= y0; ++r)
        spans.emplace_back(r->left(), r->right() + 1);
    }
    if (!apart) {
      // Parts come in order of their left edges, so the spans are nearly
      // sorted already: an insertion sort is close to linear here.
      for (std::size_t i = 1; i < spans.size(); ++i)
        for (std::size_t j = i; j > 0 && spans[j] < spans[j - 1]; --j)
          std::swap(spans[j], spans[j - 1]);
      std::size_t merged = 0;
      for (const auto& sp : spans) {
        if (merged > 0 && sp.first <= spans[merged - 1].second) {
          spans[merged - 1].second = std::max(spans[merged - 1].second, sp.second);
        } else {
          spans[merged++] = sp;
        }
      }
      spans.resize(merged);
    }
    if (spans.empty()) {
      previous.clear();
      continue;
    }
    if (spans == previous && previous_bottom == y0) {
      // Same spans as the band above: grow it rather than start a new one.
      for (std::size_t i = band_start; i < out.size(); ++i) out[i].setBottom(y1 - 1);
    } else {
      band_start = out.size();
      for (const auto& sp : spans)
        out.emplace_back(QPoint(sp.first, y0), QPoint(sp.second - 1, y1 - 1));
      previous = spans;
    }
    previous_bottom = y1;
  }
  assert(IsBanded(out));
  QRegion result;
  result.setRects(out.data(), static_cast<int>(out.size()));
  return result;
}

// Regions by handle: slots reused through a free list, each handle carrying
// its slot and the slot's generation, so that a released handle never finds
// the region that took its slot later. No allocation per region.
class RegionTable {
 public:
  RegionObject* find(std::uint32_t h) {
    if ((h & 0xF0000000u) != kRegionTag) return nullptr;
    const std::uint32_t slot = h & kSlotMask;
    if (slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    return s.obj && Handle(slot, s.gen) == h ? &*s.obj : nullptr;
  }
  // 0 when the table is full, as the platform fails when out of objects.
  std::uint32_t add(RegionObject r) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() > kSlotMask) return 0;
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.obj.emplace(std::move(r));
    ++live_;
    return Handle(slot, s.gen);
  }
  bool erase(std::uint32_t h) {
    if (find(h) == nullptr) return false;
    const std::uint32_t slot = h & kSlotMask;
    slots_[slot].obj.reset();
    slots_[slot].gen = (slots_[slot].gen + 1) & kGenMask;
    free_.push_back(slot);
    --live_;
    return true;
  }
  std::size_t size() const { return live_; }

 private:
  static constexpr std::uint32_t kSlotBits = 17;
  static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr std::uint32_t kGenMask = (1u << (28 - kSlotBits)) - 1;
  static std::uint32_t Handle(std::uint32_t slot, std::uint32_t gen) {
    // Never 0: the first generation of slot 0 still carries the tag.
    return kRegionTag | (gen << kSlotBits) | slot;
  }
  struct Slot {
    std::optional<RegionObject> obj;
    std::uint32_t gen = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

struct Tables {
  RegionTable regions;
  std::unordered_map<std::uint32_t, gdi::COLORREF> brushes;
  std::unordered_map<std::uint32_t, Surface*> surfaces;
  std::unordered_map<std::uint32_t, WindowRecord> windows;
  std::uint32_t serial = 0;
};

Tables& Handles() {
  static Tables t;
  return t;
}

template <class Map>
std::uint32_t NewHandle(const Map& map, std::uint32_t tag) {
  auto& t = Handles();
  for (;;) {
    t.serial = (t.serial + 1) & kSerialMask;
    if (t.serial == 0) continue;
    const std::uint32_t h = tag | t.serial;
    if (map.find(h) == map.end()) return h;
  }
}

RegionObject* Region(gdi::HRGN h) { return Handles().regions.find(h); }

gdi::HRGN AddRegion(QRegion r) { return Handles().regions.add(RegionObject(std::move(r))); }

QRect FromRect(const gdi::RECT& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
}

// Qt takes a rectangle list as is only when it is already banded: sorted by
// top then left, equal heights within a band, no overlap or horizontal touch.
bool IsBanded(const std::vector<QRect>& rects) {
  for (std::size_t i = 1; i < rects.size(); ++i) {
    const QRect& a = rects[i - 1];
    const QRect& b = rects[i];
    if (b.top() == a.top()) {
      if (b.bottom() != a.bottom() || b.left() <= a.right() + 1) return false;
    } else if (b.top() <= a.bottom()) {
      return false;
    }
  }
  return true;
}

// A banded list may still give one shape as several bands (a square as its
// top and bottom halves); bands with the same spans that touch are one.
std::vector<QRect> Coalesced(const std::vector<QRect>& rects) {
  std::vector<QRect> out;
  out.reserve(rects.size());
  std::size_t previous = 0, previous_end = 0;  // the last band in out
  for (std::size_t i = 0; i < rects.size();) {
    std::size_t j = i;
    while (j < rects.size() && rects[j].top() == rects[i].top()) ++j;
    const std::size_t n = j - i;
    bool same = previous_end - previous == n && out[previous].bottom() + 1 == rects[i].top();
    for (std::size_t k = 0; same && k < n; ++k)
      same = out[previous + k].left() == rects[i + k].left() &&
             out[previous + k].right() == rects[i + k].right();
    if (same) {
      for (std::size_t k = previous; k < previous_end; ++k) out[k].setBottom(rects[i].bottom());
    } else {
      previous = out.size();
      out.insert(out.end(), rects.begin() + static_cast<std::ptrdiff_t>(i),
                 rects.begin() + static_cast<std::ptrdiff_t>(j));
      previous_end = out.size();
    }
    i = j;
  }
  return out;
}

// Qt's own operations leave such bands apart too (an intersection can).
QRegion Coalesced(const QRegion& region) {
  if (region.rectCount() < 2) return region;
  std::vector<QRect> rects(region.begin(), region.end());
  std::vector<QRect> joined = Coalesced(rects);
  if (joined.size() == rects.size()) return region;
  QRegion out;
  out.setRects(joined.data(), static_cast<int>(joined.size()));
  return out;
}

// Regions are values, and programs build the same few shapes over and over
// (a sprite's shape every frame), so recent rectangle lists are remembered.
QRegion RegionFromRects(const tk::regions::BlockRects& block) {
  const unsigned char* bytes = block.bytes;
  const gdi::DWORD count = block.count;
  struct Entry {
    std::vector<unsigned char> key;
    QRegion region;
  };
  static std::array<Entry, 32> cache;
  static std::size_t next_slot = 0;
  const std::size_t size = std::size_t{count} * sizeof(gdi::RECT);
  for (const Entry& e : cache)
    if (e.key.size() == size && size > 0 && std::memcmp(e.key.data(), bytes, size) == 0)
      return e.region;

  std::vector<QRect> rects;
  rects.reserve(count);
  for (gdi::DWORD i = 0; i < count; ++i) {
    const gdi::RECT r = tk::regions::RectAt(block, i);
    if (r.right > r.left && r.bottom > r.top) rects.push_back(FromRect(r));
  }
  QRegion region;
  if (IsBanded(rects)) {
    rects = Coalesced(rects);
    region.setRects(rects.data(), static_cast<int>(rects.size()));
  } else {
    // Qt's union leaves bands of the same spans apart when they came from
    // rectangles given out of order.
    for (const QRect& r : rects) region += r;
    region = Coalesced(region);
  }
  Entry& slot = cache[next_slot];
  next_slot = (next_slot + 1) % cache.size();
  slot.key.assign(bytes, bytes + size);
  slot.region = region;
  return region;
}

}  // namespace

using tk::detail::PixelBox;

PixelBox Box(const QRect& r) { return {r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

Surface::Surface() : hdc_(NewHandle(Handles().surfaces, kDcTag)) {
  Handles().surfaces.emplace(hdc_, this);
  pixels_.Reset(0, 0, ToQRgb(back_color_));
}

Surface::~Surface() { Handles().surfaces.erase(hdc_); }

void Surface::Resize(int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (width == this->width() && height == this->height()) return;
  // A new size starts clear.
  pixels_.Reset(width, height, ToQRgb(back_color_));
}

void Surface::Clear() { pixels_.FillAll(ToQRgb(back_color_)); }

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

void Surface::CopyClipped(const QImage& src, QPoint at) {
  const QRect to = QRect(at, src.size()) & rect();
  if (to.isEmpty()) return;
  const qsizetype spl = src.bytesPerLine();
  const uchar* sbase = src.constBits();
  const auto copy = [&](int l, int t, int r, int b, QRgb* px, int x0, int y0) {
    for (int y = t; y < b; ++y) {
      const auto* sp = reinterpret_cast<const QRgb*>(sbase + (y - at.y()) * spl) + (l - at.x());
      QRgb* d = px + (y - y0) * tk::detail::TiledImage::kTile + (l - x0);
      for (int i = 0; i < r - l; ++i) d[i] = sp[i] | 0xFF000000u;
    }
  };
  // Tile by tile, each clip rectangle that meets the tile: a sprite's clip
  // is dozens of short rows.
  pixels_.WriteTiles(Box(to), [&](const PixelBox& part, auto pixels, int x0, int y0) {
    if (!clip_) {
      copy(part.left, part.top, part.right, part.bottom, pixels(), x0, y0);
      return;
    }
    QRgb* px = nullptr;  // a tile the clip misses stays as it is
    for (const QRect& c : *clip_) {
      if (c.top() >= part.bottom) break;  // banded: the rest lie below
      const int l = std::max(c.left(), part.left), r = std::min(c.right() + 1, part.right);
      const int t = std::max(c.top(), part.top), b = std::min(c.bottom() + 1, part.bottom);
      if (l >= r || t >= b) continue;
      if (px == nullptr) px = pixels();
      copy(l, t, r, b, px, x0, y0);
    }
  });
}

Surface* SurfaceFromDC(gdi::HDC dc) {
  auto it = Handles().surfaces.find(dc);
  return it == Handles().surfaces.end() ? nullptr : it->second;
}

QRgb ToQRgb(tk::Color c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

tk::Color FromQRgb(QRgb c) {
  return static_cast<tk::Color>(qRed(c)) | (static_cast<tk::Color>(qGreen(c)) << 8) |
         (static_cast<tk::Color>(qBlue(c)) << 16);
}

gdi::HWND RegisterWindow(FormWidget* widget, tk::Form* form) {
  const gdi::HWND h = NewHandle(Handles().windows, kWindowTag);
  Handles().windows.emplace(h, WindowRecord{widget, form, 0, std::nullopt});
  return h;
}

void UnregisterWindow(gdi::HWND hwnd) {
  if (WindowRecord* w = WindowFromHandle(hwnd)) ReleaseWindowRegion(*w);
  Handles().windows.erase(hwnd);
}

WindowRecord* WindowFromHandle(gdi::HWND hwnd) {
  auto it = Handles().windows.find(hwnd);
  return it == Handles().windows.end() ? nullptr : &it->second;
}

void ReleaseWindowRegion(WindowRecord& w) {
  if (w.owned_region != 0) Handles().regions.erase(w.owned_region);
  w.owned_region = 0;
}

const QRegion* RegionFromHandle(gdi::HRGN h) {
  RegionObject* r = Region(h);
  return r ? &r->get() : nullptr;
}

int CaptionHeightPixels() {
  return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
}

QRect AvailablePixels() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect(0, 0, 640, 480);
}

}  // namespace tkqt

namespace gdi {

using tkqt::Region;

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  // Programs take the same few blocks over and over (a sprite's shape every
  // frame): a block taken before, byte for byte, is taken again without
  // being checked and converted anew.
  struct Known {
    std::vector<unsigned char> block;  // header and rectangles
    QRegion region;
  };
  static std::array<Known, 32> known;
  static std::size_t next_slot = 0;
  const bool identity =
      xform == nullptr || (xform->eM11 == 1 && xform->eM12 == 0 && xform->eM21 == 0 &&
                           xform->eM22 == 1 && xform->eDx == 0 && xform->eDy == 0);
  std::size_t size = 0;
  if (identity && data != nullptr && count >= sizeof(RGNDATAHEADER)) {
    RGNDATAHEADER h;
    std::memcpy(&h, data, sizeof h);
    const std::uint64_t whole = sizeof h + std::uint64_t{h.nCount} * sizeof(RECT);
    if (whole <= count) size = static_cast<std::size_t>(whole);
    for (const Known& k : known)
      if (size > 0 && k.block.size() == size && std::memcmp(k.block.data(), data, size) == 0)
        return tkqt::AddRegion(k.region);
  }
  const auto block = tk::regions::CheckRegionBlock(xform, count, data);
  if (!block) return 0;
  QRegion region = tkqt::RegionFromRects(*block);
  if (size > 0) {
    Known& slot = known[next_slot];
    next_slot = (next_slot + 1) % known.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    slot.block.assign(bytes, bytes + size);
    slot.region = region;
  }
  return tkqt::AddRegion(std::move(region));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  const auto rect = tk::regions::OrderedRect(left, top, right, bottom);
  if (!rect) return 0;
  QRegion r;
  if (rect->right > rect->left && rect->bottom > rect->top) r = QRegion(tkqt::FromRect(*rect));
  return tkqt::AddRegion(std::move(r));
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto* r = Region(rgn);
  if (r == nullptr || !tk::regions::CanOffset(r->box(), dx, dy)) return ERROR_RGN;
  r->Translate(dx, dy);
  return r->kind();
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto* d = Region(dest);
  auto* a = Region(src1);
  if (d == nullptr || a == nullptr) return ERROR_RGN;
  if (mode == RGN_COPY) {
    d->set(a->get());
    return tkqt::Kind(d->get());
  }
  auto* b = Region(src2);
  if (b == nullptr) return ERROR_RGN;
  if ((mode == RGN_OR || mode == RGN_XOR) &&
      !tk::regions::Fits(tk::regions::Union(a->box(), b->box())))
    return ERROR_RGN;
  if (mode == RGN_OR) {
    d->SetUnion(*a, *b);
    // The kind needs the merged region; a caller that ignores it, as the
    // engine does, keeps the union lazy.
    return d->kind();
  }
  QRegion out;
  switch (mode) {
    case RGN_AND:
      out = a->get().intersected(b->get());
      break;
    case RGN_XOR:
      out = a->get().xored(b->get());
      break;
    case RGN_DIFF:
      out = a->get().subtracted(b->get());
      break;
    default:
      return ERROR_RGN;
  }
  d->set(tkqt::Coalesced(out));
  return tkqt::Kind(d->get());
}

int GetRgnBox(HRGN rgn, RECT* box) {
  auto* r = Region(rgn);
  if (r == nullptr || box == nullptr) return ERROR_RGN;
  if (r->get().isEmpty()) {
    *box = RECT{0, 0, 0, 0};
  } else {
    const QRect b = r->get().boundingRect();
    *box = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  }
  return tkqt::Kind(r->get());
}

DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* buffer) {
  auto* r = Region(rgn);
  if (r == nullptr) return 0;
  const QRegion& region = r->get();
  const DWORD n = static_cast<DWORD>(region.rectCount());
  const DWORD size = sizeof(RGNDATAHEADER) + n * sizeof(RECT);
  if (buffer == nullptr) return size;
  if (count < size) return 0;
  RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, n, n * DWORD{sizeof(RECT)}, {}};
  const QRect b = region.boundingRect();
  if (n > 0) h.rcBound = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  std::memcpy(buffer, &h, sizeof h);
  auto* out = reinterpret_cast<unsigned char*>(buffer) + sizeof h;
  for (const QRect& q : region) {
    const RECT rc{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    std::memcpy(out, &rc, sizeof rc);
    out += sizeof rc;
  }
  return count;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto* r = Region(rgn);
  return r != nullptr && r->get().contains(QPoint(x, y)) ? TRUE : FALSE;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  tkqt::Surface* s = tkqt::SurfaceFromDC(dc);
  if (s == nullptr) return ERROR_RGN;
  if (rgn == 0) {
    s->set_clip(std::nullopt);
    return SIMPLEREGION;
  }
  auto* r = Region(rgn);
  if (r == nullptr) return ERROR_RGN;
  s->set_clip(r->get());  // the context keeps its own copy
  return tkqt::Kind(r->get());
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  tkqt::Surface* s = tkqt::SurfaceFromDC(dc);
  auto* r = Region(rgn);
  auto b = tkqt::Handles().brushes.find(brush);
  if (s == nullptr || r == nullptr || b == tkqt::Handles().brushes.end()) return FALSE;
  QRegion area = r->get().intersected(s->rect());
  if (s->clip()) area = area.intersected(*s->clip());
  const QRgb c = tkqt::ToQRgb(b->second);
  for (const QRect& q : area) s->Fill(q, c);
  return TRUE;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr || brush->lbStyle != BS_SOLID) return 0;  // solid brushes only
  const HBRUSH h = tkqt::NewHandle(tkqt::Handles().brushes, tkqt::kBrushTag);
  tkqt::Handles().brushes.emplace(h, brush->lbColor & 0xFFFFFFu);
  return h;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& t = tkqt::Handles();
  if (tkqt::RegionObject* r = t.regions.find(object)) {
    if (r->owner != 0) return FALSE;  // the window owns it now
    t.regions.erase(object);
    return TRUE;
  }
  return t.brushes.erase(object) == 1 ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  tkqt::Surface* d = tkqt::SurfaceFromDC(dest);
  tkqt::Surface* s = tkqt::SurfaceFromDC(src);
  if (d == nullptr || s == nullptr || rop != SRCCOPY) return FALSE;
  if (cx <= 0 || cy <= 0) return TRUE;
  // Clip the block to both surfaces, keeping source and destination aligned.
  QRect to(x, y, cx, cy);
  QRect from(x1, y1, cx, cy);
  const QRect src_ok = from & QRect(0, 0, s->width(), s->height());
  to = QRect(to.topLeft() + (src_ok.topLeft() - from.topLeft()), src_ok.size());
  to &= QRect(0, 0, d->width(), d->height());
  if (to.isEmpty()) return TRUE;
  const QPoint origin = from.topLeft() + (to.topLeft() - QPoint(x, y));
  if (d->clip()) {
    for (const QRect& part : d->clip()->intersected(to))
      d->CopyFrom(*s, origin + (part.topLeft() - to.topLeft()), part);
  } else {
    d->CopyFrom(*s, origin, to);
  }
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  tkqt::Surface* s = tkqt::SurfaceFromDC(dc);
  if (s == nullptr || x < 0 || y < 0 || x >= s->width() || y >= s->height()) return CLR_INVALID;
  return tkqt::FromQRgb(s->Pixel(x, y));
}

int GetWindowRgn(HWND wnd, HRGN rgn) {
  tkqt::WindowRecord* w = tkqt::WindowFromHandle(wnd);
  auto* r = Region(rgn);
  if (w == nullptr || r == nullptr || !w->shape) return ERROR_RGN;
  r->set(tkqt::Coalesced(w->shape->intersected(w->form->impl().FormRect())));
  return tkqt::Kind(r->get());
}

int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw) {
  tkqt::WindowRecord* w = tkqt::WindowFromHandle(wnd);
  if (w == nullptr) return 0;
  tkqt::RegionObject* r = nullptr;
  if (rgn != 0) {
    r = Region(rgn);
    if (r == nullptr || (r->owner != 0 && r->owner != wnd)) return 0;
  }
  if (w->owned_region != rgn) tkqt::ReleaseWindowRegion(*w);
  if (r != nullptr) {
    r->owner = wnd;
    w->owned_region = rgn;
    w->shape = r->get();
  } else {
    w->shape.reset();
  }
  tkqt::ApplyShape(*w, redraw != FALSE);
  return 1;
}

int GetSystemMetrics(int index) {
  QScreen* s = QGuiApplication::primaryScreen();
  switch (index) {
    case SM_CXSCREEN:
      return s ? s->geometry().width() : 0;
    case SM_CYSCREEN:
      return s ? s->geometry().height() : 0;
    case SM_CYCAPTION:
      return tkqt::CaptionHeightPixels();
    case SM_CYFULLSCREEN:
      return tkqt::AvailablePixels().height() - tkqt::CaptionHeightPixels();
    default:
      return 0;
  }
}

BOOL SetWindowPos(HWND wnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  tkqt::WindowRecord* w = tkqt::WindowFromHandle(wnd);
  if (w == nullptr) return FALSE;
  if (insert_after == HWND_TOPMOST) tkqt::SetWindowTopmost(*w, true);
  if (insert_after == HWND_NOTOPMOST) tkqt::SetWindowTopmost(*w, false);
  if ((flags & SWP_NOMOVE) == 0) tkqt::MoveForm(w->form->impl(), x, y);
  if ((flags & SWP_NOSIZE) == 0) tkqt::ResizeForm(w->form->impl(), cx, cy);
  if ((flags & SWP_SHOWWINDOW) != 0) tkqt::ShowWindow(*w);
  return TRUE;
}

std::size_t LiveObjectCount() {
  return tkqt::Handles().regions.size() + tkqt::Handles().brushes.size();
}

}  // namespace gdi
