// The handle table and the lookups the rest of the backend makes in it.
#include "toolkit/qt/handles_qt.h"

namespace pelto::tk::qt {

Tables& Handles() {
  static Tables t;
  return t;
}

gdi::HRGN AddRegion(QRegion r) { return Handles().regions.add(RegionObject(std::move(r))); }

Surface* SurfaceFromDC(gdi::HDC dc) {
  auto it = Handles().surfaces.find(dc);
  return it == Handles().surfaces.end() ? nullptr : it->second;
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

}  // namespace pelto::tk::qt
