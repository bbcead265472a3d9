// Win32 backend internals shared by its files. Nothing outside win32/
// includes this. Our own headers come first: <windows.h> defines macros with
// the names gdi.h uses, so the real API is always spelled ::Name here.
//
// Supported:
//   - the real GDI and USER calls behind gdi.h, with the same checks of
//     region blocks and 32-bit boxes as the Qt backend before them
//   - persistent images in the shared tiles; the frame's calls on them go
//     to the tiles, any other drawing through a DIB of the box it touches
//   - DPI awareness; display mode, work area and DPI changes
//   - tool windows that never activate, a dialog owned by a hidden window,
//     popup menus owned by a window of their own that holds the keyboard
//     while they are open, the foreground handed back
//   - a desktop toy's window put back where the program laid it, and back
//     at once from iconic
//   - the test hooks, popup entries chosen with the menu's own keys
//   - checked here under Wine only (cross-built with mingw-w64)
// Not supported, under Wine 8 (docs/desktops.md):
//   - a window manager's iconify of a window without a minimize box (the
//     version dialog), which Wine does not pass on
//   - the ants on every workspace: Wine makes no window sticky
#pragma once

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/persistent_image.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pelto::tk::win32 {

// GDI and USER handles are 32-bit values sign-extended to the pointer size,
// so they survive the trip through gdi.h's 32-bit handles.
template <class H>
std::uint32_t ToHandle32(H h) {
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(h));
}
template <class H>
H FromHandle32(std::uint32_t v) {
  return reinterpret_cast<H>(static_cast<std::intptr_t>(static_cast<std::int32_t>(v)));
}

// A window's outer box on the screen.
inline tk::detail::WindowBox OuterBox(HWND hwnd) {
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// A persistent image. Its pixels live in tiles made where something was
// drawn (0x00RRGGBB, a DIB's order), so a screen-wide image costs what is
// drawn on it. The memory DC is its handle and holds no picture: gdi's calls
// on it draw into the tiles, within the clip kept here.
class Surface : public tk::detail::PersistentImage {
 public:
  Surface();
  ~Surface();

  HDC dc() const { return dc_; }
  gdi::HDC hdc() const { return ToHandle32(dc_); }
  bool empty() const { return width() == 0 || height() == 0; }
  COLORREF Pixel(int x, int y) const;

  // As SelectClipRgn: the image keeps its own copy; null removes the clip.
  int SelectClip(HRGN rgn);
  bool FillRegion(HRGN rgn, HBRUSH brush);
  // BitBlt's SRCCOPY from another image, both already clipped to `to`.
  void CopyFrom(const Surface& src, int sx, int sy, const RECT& to);
  // A top-down 0xAARRGGBB picture copied with its top-left at (x, y).
  void PutPicture(const tk::Bitmap& picture, int x, int y);
  // Any other drawing: `draw` runs on a DC holding the image's pixels of
  // `box` (the same coordinates and clip), which are then taken back.
  BOOL Through(const RECT& box, const std::function<BOOL(HDC)>& draw);
  // A DC holding the pixels of `box` as a source, at their own coordinates.
  BOOL AsSource(const RECT& box, const std::function<BOOL(HDC)>& read) const;
  // Puts the part `from` of the image on `dc` with its top-left at (x, y).
  void Paint(HDC dc, int x, int y, const RECT& from) const;

 private:
  // Calls fn(rect) for each part of `box` inside the clip.
  template <class Fn>
  void ForClipped(const RECT& box, Fn&& fn) const;

  HDC dc_ = nullptr;
  HRGN clip_ = nullptr;           // device coordinates; null: none
  std::vector<RECT> clip_rects_;  // its rectangles, banded
};

// The surface whose memory DC this is, or null.
Surface* SurfaceFromDC(HDC dc);

COLORREF ToColorRef(tk::Color c);

// An icon made from a picture whose alpha is its mask. The caller destroys it.
HICON MakeIcon(const tk::Bitmap& picture);
// The program's icon once set, for the forms' window classes; null before.
HICON& AppIcon();
// The window class of a form's windows, over the forms' window procedure.
const wchar_t* ClassFor(const std::string& name);

// The form a window of ours belongs to, or null.
tk::Form* FormFromWindow(HWND hwnd);
// The hidden window that owns dialogs without a taskbar button and carries
// the backend's own posted work.
HWND HelperWindow();

// The region a window of ours owns as its shape, and its release when the
// window drops it or goes away; both keep LiveObjectCount honest.
void ForgetWindowRegion(HWND hwnd);

// Event delivery, deferred destruction and units are shared by every backend.
using namespace tk::backend;

// The message loops' shared step: Enter and Esc reach a form's default and
// cancel buttons wherever the focus is inside it.
bool PreTranslate(const MSG& msg);
// A key for the form's buttons: true when Enter or Esc pressed one.
bool PressDialogKey(tk::Form& form, WPARAM key);
// Handles what is waiting; false once WM_QUIT was seen (it is posted again).
bool PumpWaiting();

// Test hooks queued by tk::testing, run once a popup or modal is shown.
void RunPopupHook(HWND owner, HMENU menu);

struct OpenMessageBox {
  bool open = false;
  std::wstring caption;
};
OpenMessageBox& MessageBoxState();

}  // namespace pelto::tk::win32
