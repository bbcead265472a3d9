// The drawing calls, forwarded to the real GDI and USER calls. What we add
// is bookkeeping: which regions and brushes are alive and which region a
// window owns. A persistent image's DC draws into its tiles instead.
#include "toolkit/win32/impl.h"

#include "toolkit/common/region_rules.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace pelto::tk::win32 {
namespace {

enum class Kind { Region, Brush };

struct Tables {
  std::unordered_map<std::uint32_t, Kind> live;
  std::unordered_map<std::uint32_t, std::uint32_t> window_regions;  // hwnd -> region
  std::unordered_map<std::uint32_t, std::uint32_t> region_owner;    // region -> hwnd
};

Tables& Handles() {
  static Tables t;
  return t;
}

HRGN NativeRegion(gdi::HRGN h) { return FromHandle32<HRGN>(h); }
HDC NativeDc(gdi::HDC h) { return FromHandle32<HDC>(h); }
HWND NativeWindow(gdi::HWND h) { return FromHandle32<HWND>(h); }

gdi::HRGN Track(HRGN r) {
  if (r == nullptr) return 0;
  const gdi::HRGN h = ToHandle32(r);
  Handles().live[h] = Kind::Region;
  return h;
}

// The window let go of its region; the system deleted it.
void DropOwned(std::uint32_t wnd) {
  auto it = Handles().window_regions.find(wnd);
  if (it == Handles().window_regions.end()) return;
  Handles().live.erase(it->second);
  Handles().region_owner.erase(it->second);
  Handles().window_regions.erase(it);
}

// The region's box; nullopt for a handle that is no region.
std::optional<tk::regions::Box> BoxOf(HRGN r) {
  ::RECT b;
  const int kind = ::GetRgnBox(r, &b);
  if (kind == ERROR) return std::nullopt;
  if (kind == NULLREGION) return tk::regions::Box{};
  return tk::regions::Box{b.left, b.top, b.right, b.bottom};
}

}  // namespace

void ForgetWindowRegion(HWND hwnd) { DropOwned(ToHandle32(hwnd)); }

COLORREF ToColorRef(tk::Color c) { return static_cast<COLORREF>(c & 0xFFFFFF); }

}  // namespace pelto::tk::win32

namespace pelto::tk::gdi {

using win32::Handles;
using win32::NativeDc;
using win32::NativeRegion;
using win32::NativeWindow;

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  // Checked before the real call, so that nothing past `count` is read and
  // the system is never handed coordinates it would wrap. The transform can
  // only be the identity, which is no transform.
  if (!tk::regions::CheckRegionBlock(xform, count, data)) return 0;
  return win32::Track(::ExtCreateRegion(nullptr, count, reinterpret_cast<const ::RGNDATA*>(data)));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  const auto rect = tk::regions::OrderedRect(left, top, right, bottom);
  if (!rect) return 0;
  return win32::Track(::CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom));
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  const auto box = win32::BoxOf(NativeRegion(rgn));
  if (!box || !tk::regions::CanOffset(*box, dx, dy)) return ERROR_RGN;
  return ::OffsetRgn(NativeRegion(rgn), dx, dy);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  if (mode == RGN_OR || mode == RGN_XOR) {
    const auto a = win32::BoxOf(NativeRegion(src1));
    const auto b = win32::BoxOf(NativeRegion(src2));
    if (a && b && !tk::regions::Fits(tk::regions::Union(*a, *b))) return ERROR_RGN;
  }
  return ::CombineRgn(NativeRegion(dest), NativeRegion(src1), NativeRegion(src2), mode);
}

int GetRgnBox(HRGN rgn, RECT* box) {
  if (box == nullptr) return ERROR_RGN;
  ::RECT r{box->left, box->top, box->right, box->bottom};
  const int kind = ::GetRgnBox(NativeRegion(rgn), &r);
  if (kind != ERROR_RGN) *box = RECT{r.left, r.top, r.right, r.bottom};
  return kind;
}

DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* buffer) {
  const DWORD size = ::GetRegionData(NativeRegion(rgn), 0, nullptr);
  if (buffer == nullptr || size == 0) return size;
  if (count < size) return 0;
  return ::GetRegionData(NativeRegion(rgn), count, reinterpret_cast<::RGNDATA*>(buffer));
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  return ::PtInRegion(NativeRegion(rgn), x, y) ? TRUE : FALSE;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  if (win32::Surface* s = win32::SurfaceFromDC(NativeDc(dc)))
    return s->SelectClip(rgn == 0 ? nullptr : NativeRegion(rgn));
  return ::SelectClipRgn(NativeDc(dc), rgn == 0 ? nullptr : NativeRegion(rgn));
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  const auto native_brush = win32::FromHandle32<::HBRUSH>(brush);
  if (win32::Surface* s = win32::SurfaceFromDC(NativeDc(dc)))
    return s->FillRegion(NativeRegion(rgn), native_brush) ? TRUE : FALSE;
  return ::FillRgn(NativeDc(dc), NativeRegion(rgn), native_brush) ? TRUE : FALSE;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return 0;
  const ::LOGBRUSH lb{brush->lbStyle, brush->lbColor, brush->lbHatch};
  ::HBRUSH b = ::CreateBrushIndirect(&lb);
  if (b == nullptr) return 0;
  const HBRUSH h = win32::ToHandle32(b);
  Handles().live[h] = win32::Kind::Brush;
  return h;
}

BOOL DeleteObject(HGDIOBJ object) {
  if (Handles().region_owner.count(object) != 0) return FALSE;  // the window owns it now
  if (!::DeleteObject(win32::FromHandle32<::HGDIOBJ>(object))) return FALSE;
  Handles().live.erase(object);
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  win32::Surface* d = win32::SurfaceFromDC(NativeDc(dest));
  const win32::Surface* s = win32::SurfaceFromDC(NativeDc(src));
  if (d != nullptr && s != nullptr && rop == SRCCOPY && cx >= 0 && cy >= 0) {
    // The frame's copy: clipped to both images, source and target aligned.
    const int left = std::max({x, 0, x - x1}), top = std::max({y, 0, y - y1});
    const int right = std::min({x + cx, d->width(), x - x1 + s->width()});
    const int bottom = std::min({y + cy, d->height(), y - y1 + s->height()});
    if (left < right && top < bottom)
      d->CopyFrom(*s, x1 + (left - x), y1 + (top - y), ::RECT{left, top, right, bottom});
    return TRUE;
  }
  const auto blt = [&](::HDC to, ::HDC from) {
    return ::BitBlt(to, x, y, cx, cy, from, x1, y1, rop) ? TRUE : FALSE;
  };
  const auto from = [&](::HDC to) -> BOOL {
    if (s == nullptr) return blt(to, NativeDc(src));
    return s->AsSource(::RECT{x1, y1, x1 + cx, y1 + cy},
                       [&](::HDC scratch) { return blt(to, scratch); });
  };
  if (d != nullptr) return d->Through(::RECT{x, y, x + cx, y + cy}, from);
  return from(NativeDc(dest));
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (const win32::Surface* s = win32::SurfaceFromDC(NativeDc(dc))) return s->Pixel(x, y);
  return ::GetPixel(NativeDc(dc), x, y);
}

int GetWindowRgn(HWND wnd, HRGN rgn) {
  const int kind = ::GetWindowRgn(NativeWindow(wnd), NativeRegion(rgn));
  if (kind == ERROR_RGN) return ERROR_RGN;
  ::RECT r;
  if (!::GetWindowRect(NativeWindow(wnd), &r)) return ERROR_RGN;
  // The visible part only: what lies outside the window shows nowhere.
  ::HRGN inside = ::CreateRectRgn(0, 0, r.right - r.left, r.bottom - r.top);
  const int result = ::CombineRgn(NativeRegion(rgn), NativeRegion(rgn), inside, RGN_AND);
  ::DeleteObject(inside);
  return result;
}

int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw) {
  auto& t = Handles();
  auto owner = t.region_owner.find(rgn);
  if (rgn != 0 && owner != t.region_owner.end()) {
    if (owner->second != wnd) return 0;  // another window's shape
    // Already this window's shape: setting it again would delete it.
    if (redraw) ::RedrawWindow(NativeWindow(wnd), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    return 1;
  }
  if (::SetWindowRgn(NativeWindow(wnd), rgn == 0 ? nullptr : NativeRegion(rgn), redraw != FALSE) ==
      0)
    return 0;
  win32::DropOwned(wnd);
  if (rgn != 0) {
    t.window_regions[wnd] = rgn;
    t.region_owner[rgn] = wnd;
  }
  return 1;
}

int GetSystemMetrics(int index) {
  // What Windows reports, the work area less one caption bar, from its
  // parts: Wine's own figure runs past the bottom of the work area.
  if (index == SM_CYFULLSCREEN) return detail::WorkArea().height - ::GetSystemMetrics(SM_CYCAPTION);
  return ::GetSystemMetrics(index);
}

BOOL SetWindowPos(HWND wnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  // A window that never takes the focus is not activated by being raised.
  if (::GetWindowLongPtrW(NativeWindow(wnd), GWL_EXSTYLE) & WS_EX_NOACTIVATE)
    flags |= SWP_NOACTIVATE;
  BOOL done = FALSE;
  const auto place = [&] {
    done = ::SetWindowPos(NativeWindow(wnd), NativeWindow(insert_after), x, y, cx, cy, flags);
  };
  // A form's window takes the place it is put at as the program's.
  if (tk::Form* form = win32::FormFromWindow(NativeWindow(wnd)))
    form->impl().Lay(place);
  else
    place();
  return done ? TRUE : FALSE;
}

std::size_t LiveObjectCount() { return Handles().live.size(); }

}  // namespace pelto::tk::gdi
