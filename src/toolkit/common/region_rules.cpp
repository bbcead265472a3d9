#include "toolkit/common/region_rules.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pelto::tk::regions {
namespace {

// INT32_MIN stays outside: no negated int reaches it, and rectangles that
// normalise themselves with `left - 1` (Qt's do) wrap there.
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kMin = -kMax;

}  // namespace

Box Union(const Box& a, const Box& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Fits(const Box& b) {
  if (b.empty()) return true;
  return b.left >= kMin && b.top >= kMin && b.right <= kMax && b.bottom <= kMax &&
         b.right - b.left <= kMax && b.bottom - b.top <= kMax;
}

bool CanOffset(const Box& box, int dx, int dy) {
  return Fits({box.left + dx, box.top + dy, box.right + dx, box.bottom + dy});
}

std::optional<BlockRects> CheckRegionBlock(const gdi::XFORM* xform, gdi::DWORD count,
                                           const gdi::RGNDATA* data) {
  if (data == nullptr || count < sizeof(gdi::RGNDATAHEADER)) return std::nullopt;
  // Only the identity moves nothing: any other transform could carry a box
  // that fits out of range.
  if (xform != nullptr && !(xform->eM11 == 1 && xform->eM12 == 0 && xform->eM21 == 0 &&
                            xform->eM22 == 1 && xform->eDx == 0 && xform->eDy == 0))
    return std::nullopt;
  gdi::RGNDATAHEADER h;
  std::memcpy(&h, data, sizeof h);
  if (h.dwSize != sizeof(gdi::RGNDATAHEADER) || h.iType != gdi::RDH_RECTANGLES) return std::nullopt;
  const std::uint64_t rect_bytes = std::uint64_t{h.nCount} * sizeof(gdi::RECT);
  if (rect_bytes != h.nRgnSize || sizeof(gdi::RGNDATAHEADER) + rect_bytes > count)
    return std::nullopt;

  const BlockRects block{reinterpret_cast<const unsigned char*>(data) + sizeof h, h.nCount};
  Box box;
  for (std::size_t i = 0; i < block.count; ++i) {
    const Box r = BoxOf(RectAt(block, i));
    if (r.empty()) continue;
    box = Union(box, r);
    if (!Fits(box)) return std::nullopt;
  }
  return block;
}

gdi::RECT RectAt(const BlockRects& block, std::size_t i) {
  gdi::RECT r;
  std::memcpy(&r, block.bytes + i * sizeof(gdi::RECT), sizeof r);
  return r;
}

std::optional<gdi::RECT> OrderedRect(int left, int top, int right, int bottom) {
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (left < kMin || top < kMin || std::int64_t{right} - left > kMax ||
      std::int64_t{bottom} - top > kMax)
    return std::nullopt;
  return gdi::RECT{left, top, right, bottom};
}

}  // namespace pelto::tk::regions
