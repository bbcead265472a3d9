// Icons made from pictures: a form's, and the program's that every form's
// window class shows.
#include "toolkit/win32/backend.h"

#include <algorithm>

namespace pelto::tk::win32 {

HICON& AppIcon() {
  static HICON icon = nullptr;
  return icon;
}

HICON MakeIcon(const tk::Bitmap& picture) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = picture.width;
  h.bV5Height = -picture.height;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  std::copy(picture.argb.begin(), picture.argb.end(), static_cast<std::uint32_t*>(bits));
  // The alpha channel carries the transparency; the mask only has to exist.
  HBITMAP mask = ::CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(color);
  return icon;
}

}  // namespace pelto::tk::win32

namespace pelto::tk {

void SetAppIcon(const Bitmap& icon) {
  HICON made = win32::MakeIcon(icon);
  if (made == nullptr) return;
  HICON old = win32::AppIcon();
  win32::AppIcon() = made;
  // Classes registered already show it too, set through any window of theirs.
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM icon) -> BOOL {
        if (win32::FormFromWindow(hwnd) != nullptr) ::SetClassLongPtrW(hwnd, GCLP_HICON, icon);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(made));
  if (old != nullptr) ::DestroyIcon(old);
}

}  // namespace pelto::tk
