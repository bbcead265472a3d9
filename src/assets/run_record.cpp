/*
 * Scans a picture for runs of black pixels, stores each as a rectangle, and then derives the
 * header's count, byte size and bounding box from the rectangles collected.
 */
#include "assets/run_record.h"

#include <algorithm>
#include <cstddef>

#include "base/arith.h"

namespace pelto::assets {

RgnRecord RunRecord(const tk::Bitmap& picture) {
  if (picture.width < 0 || picture.height < 0 ||
      picture.argb.size() !=
          static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height))
    throw InvalidArgumentError("a bitmap's pixels do not match its size");

  // Decoded pictures are opaque; only the colour decides.
  const auto black = [&](int x, int y) {
    return (picture.argb[static_cast<std::size_t>(y) * picture.width + x] & 0x00FFFFFFu) == 0;
  };

  RgnRecord record{};
  std::size_t count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width;) {
      if (!black(x, y)) {
        ++x;
        continue;
      }
      const int left = x;
      while (x < picture.width && black(x, y)) ++x;
      // Tested before the write, so 32 runs fit and the 33rd throws.
      if (count == record.rects.size()) throw OutOfRangeError();
      // Right and bottom are exclusive: black pixels 3 to 5 of row 2 give {3, 2, 6, 3}.
      record.rects[count++] = {left, y, x, y + 1};
    }
  }

  tk::gdi::RGNDATAHEADER& h = record.rdh;
  h.dwSize = sizeof(tk::gdi::RGNDATAHEADER);
  h.iType = tk::gdi::RDH_RECTANGLES;
  h.nCount = static_cast<tk::gdi::DWORD>(count);
  h.nRgnSize = static_cast<tk::gdi::DWORD>(count * sizeof(tk::gdi::RECT));
  if (count > 0) {
    // Starts from the first rectangle because a zero box would hold left and top at 0 whatever the
    // picture shows.
    h.rcBound = record.rects[0];
    for (std::size_t i = 1; i < count; ++i) {
      const tk::gdi::RECT& r = record.rects[i];
      h.rcBound.left = std::min(h.rcBound.left, r.left);
      h.rcBound.top = std::min(h.rcBound.top, r.top);
      h.rcBound.right = std::max(h.rcBound.right, r.right);
      h.rcBound.bottom = std::max(h.rcBound.bottom, r.bottom);
    }
  }
  return record;
}

}  // namespace pelto::assets
