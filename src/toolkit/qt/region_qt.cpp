// Regions: the lazy unions, the union sweep and the rectangle-list cache.
//
// Banded, as every QRegion and every rectangle list here is:
//
//     y0 +----+   +--+        +---+     band 1: rows y0..y1-1, spans in x order,
//        |    |   |  |        |   |     all of the band's height, apart (a gap
//     y1 +----+---+--+--+     +---+     of at least one pixel between spans)
//        |              |               band 2: starts at or below band 1's end;
//     y2 +--------------+               the sweep joins touching bands of equal spans

#include "toolkit/qt/region_qt.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <limits>

namespace pelto::tk::qt {
namespace {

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

// The union of regions as one banded region: a sweep over the distinct
// top and bottom edges, collecting the spans that cover each band.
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

}  // namespace

int Kind(const QRegion& r) {
  if (r.isEmpty()) return gdi::NULLREGION;
  return r.rectCount() == 1 ? gdi::SIMPLEREGION : gdi::COMPLEXREGION;
}

const QRegion& RegionObject::get() {
  if (!parts_.empty()) {
    parts_.push_back(std::move(region_));
    region_ = UnionOf(parts_);
    parts_.clear();
    area_ = AreaOf(region_);
  }
  return region_;
}

void RegionObject::set(QRegion r) {
  region_ = std::move(r);
  parts_.clear();
  area_ = AreaOf(region_);
  box_ = region_.boundingRect();
}

void RegionObject::Translate(int dx, int dy) {
  if (box_.isEmpty()) return;
  region_ = Moved(region_, dx, dy);
  for (QRegion& p : parts_) p = Moved(p, dx, dy);
  box_.translate(dx, dy);
}

tk::regions::Box RegionObject::box() const { return BoxOf(box_); }

void RegionObject::SetUnion(const RegionObject& a, const RegionObject& b) {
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

int RegionObject::kind() {
  if (parts_.empty()) return Kind(region_);
  if (box_.isEmpty()) return gdi::NULLREGION;
  if (area_ < AreaOf(box_)) return gdi::COMPLEXREGION;
  return Kind(get());
}

QRect FromRect(const gdi::RECT& r) {
  return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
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

// A banded region cut to a rectangle stays banded rectangle by rectangle;
// Qt's general intersection costs far more for the ants at a screen edge.
QRegion Clipped(const QRegion& region, const QRect& to) {
  static std::vector<QRect> rects;
  rects.clear();
  rects.reserve(static_cast<std::size_t>(region.rectCount()));
  // Inline: Qt's own intersection is a call per rectangle, and most of a
  // shape lies inside.
  const int left = to.left(), top = to.top(), right = to.right(), bottom = to.bottom();
  for (const QRect& r : region) {
    const int l = std::max(r.left(), left), t = std::max(r.top(), top);
    const int rr = std::min(r.right(), right), b = std::min(r.bottom(), bottom);
    if (l <= rr && t <= b) rects.emplace_back(QPoint(l, t), QPoint(rr, b));
  }
  QRegion out;
  out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

}  // namespace pelto::tk::qt
