// A window's shape read back through the gdi layer, as the window system
// holds it.
#pragma once

#include <cstring>
#include <optional>
#include <vector>

#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto::test_support {

// The shape's rectangles; nothing when the window has no shape (it shows whole).
inline std::optional<std::vector<tk::gdi::RECT>> WindowShapeRects(tk::Form& form) {
  const tk::gdi::HRGN probe = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  std::optional<std::vector<tk::gdi::RECT>> rects;
  if (tk::gdi::GetWindowRgn(form.hwnd(), probe) != tk::gdi::ERROR_RGN) {
    const tk::gdi::DWORD size = tk::gdi::GetRegionData(probe, 0, nullptr);
    std::vector<unsigned char> buf(size);
    auto* data = reinterpret_cast<tk::gdi::RGNDATA*>(buf.data());
    tk::gdi::GetRegionData(probe, size, data);
    rects.emplace(data->rdh.nCount);
    if (!rects->empty())
      std::memcpy(rects->data(), buf.data() + sizeof(tk::gdi::RGNDATAHEADER),
                  rects->size() * sizeof(tk::gdi::RECT));
  }
  tk::gdi::DeleteObject(probe);
  return rects;
}

}  // namespace pelto::test_support
