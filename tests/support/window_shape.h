// A window's shape read back through the gdi layer, as the window system
// holds it.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace test_support {

// The shape's rectangles; nothing when the window has no shape (it shows whole).
inline std::optional<std::vector<gdi::RECT>> WindowShapeRects(tk::Form& form) {
  const gdi::HRGN probe = gdi::CreateRectRgn(0, 0, 0, 0);
  std::optional<std::vector<gdi::RECT>> rects;
  if (gdi::GetWindowRgn(form.hwnd(), probe) != gdi::ERROR_RGN) {
    const gdi::DWORD size = gdi::GetRegionData(probe, 0, nullptr);
    std::vector<unsigned char> buf(size);
    auto* data = reinterpret_cast<gdi::RGNDATA*>(buf.data());
    gdi::GetRegionData(probe, size, data);
    rects.emplace(data->rdh.nCount);
    if (!rects->empty())
      std::memcpy(rects->data(), buf.data() + sizeof(gdi::RGNDATAHEADER),
                  rects->size() * sizeof(gdi::RECT));
  }
  gdi::DeleteObject(probe);
  return rects;
}

}  // namespace test_support
