// Regions as the gdi calls keep them: Qt regions, always banded, whose
// unions are merged only once someone looks. Internal to qt/.
#pragma once

#include <QRect>
#include <QRegion>
#include <cstdint>
#include <vector>

#include "toolkit/common/region_rules.h"
#include "toolkit/gdi.h"

namespace pelto::tk::qt {

int Kind(const QRegion& r);
QRect FromRect(const gdi::RECT& r);
// Touching bands of the same spans joined into one.
QRegion Coalesced(const QRegion& region);
// A banded region cut to a rectangle, still banded.
QRegion Clipped(const QRegion& region, const QRect& to);
// A checked block's rectangles as a region, recent lists remembered.
QRegion RegionFromRects(const tk::regions::BlockRects& block);

// A region whose unions are kept as parts until someone looks: a frame's
// shape grows by one sprite at a time, and merging once at the end is linear
// where merging at every sprite would be quadratic.
class RegionObject {
 public:
  explicit RegionObject(QRegion r) { set(std::move(r)); }

  const QRegion& get();
  void set(QRegion r);
  // The caller has checked that the box can move that far.
  void Translate(int dx, int dy);
  tk::regions::Box box() const;
  // This region becomes the union of a and b (either may be this one).
  void SetUnion(const RegionObject& a, const RegionObject& b);
  // Exact without merging whenever the parts cannot fill their box; only
  // then can the union be a single rectangle.
  int kind();

  gdi::HWND owner = 0;  // a window that took it as its shape

 private:
  QRegion region_;
  std::vector<QRegion> parts_;
  std::int64_t area_ = 0;  // sum over region_ and parts_: exact once merged
  QRect box_;
};

}  // namespace pelto::tk::qt
