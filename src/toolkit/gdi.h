// The drawing and window calls the engine makes, under their Win32 names and
// with their Win32 meaning. On Windows the backend forwards to the real calls;
// elsewhere it keeps its own handle table. Handles are 32-bit values.
//
// Contract highlights (what callers may rely on):
//  - ExtCreateRegion returns 0 for a block it cannot use and never reads past
//    the byte count it is given.
//  - SetWindowRgn takes ownership of the region on success. With 0 the whole
//    window is visible again; an empty region (or one wholly outside the
//    window) leaves nothing visible or clickable.
//  - DeleteObject refuses (returns FALSE) a region that a window owns.
//  - Results of region calls are the region's kind: ERROR_RGN, NULLREGION,
//    SIMPLEREGION or COMPLEXREGION.
#pragma once
// A Win32 backend includes this before <windows.h>, whose macros share these names.

#include <cstddef>
#include <cstdint>

namespace pelto::tk::gdi {

using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using COLORREF = std::uint32_t;  // 0x00BBGGRR
using HANDLE32 = std::uint32_t;
using HRGN = HANDLE32;
using HBRUSH = HANDLE32;
using HGDIOBJ = HANDLE32;
using HDC = HANDLE32;
using HWND = HANDLE32;

constexpr BOOL FALSE = 0;
constexpr BOOL TRUE = 1;

struct RECT {
  std::int32_t left, top, right, bottom;
};

struct XFORM {
  float eM11, eM12, eM21, eM22, eDx, eDy;
};

struct RGNDATAHEADER {
  DWORD dwSize;
  DWORD iType;
  DWORD nCount;
  DWORD nRgnSize;
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];
};

struct LOGBRUSH {
  UINT lbStyle;
  COLORREF lbColor;
  std::uintptr_t lbHatch;
};

constexpr DWORD RDH_RECTANGLES = 1;

constexpr int ERROR_RGN = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr UINT BS_SOLID = 0;

constexpr DWORD SRCCOPY = 0x00CC0020;

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CYFULLSCREEN = 17;

constexpr HWND HWND_TOP = 0;
constexpr HWND HWND_TOPMOST = 0xFFFFFFFFu;  // (HWND)-1
constexpr HWND HWND_NOTOPMOST = 0xFFFFFFFEu;

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int OffsetRgn(HRGN rgn, int dx, int dy);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int GetRgnBox(HRGN rgn, RECT* box);
// Copies the region's data. With buffer null returns the size needed; with
// a buffer too small, or an invalid region, 0; otherwise count.
DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* buffer);
BOOL PtInRegion(HRGN rgn, int x, int y);
int SelectClipRgn(HDC dc, HRGN rgn);
BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
BOOL DeleteObject(HGDIOBJ object);
BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop);
COLORREF GetPixel(HDC dc, int x, int y);
// Copies the visible part of the window's shape (the shape clipped to the
// window) into rgn, which must exist. ERROR_RGN when the window has no
// shape, that is, all of it is visible.
int GetWindowRgn(HWND wnd, HRGN rgn);
int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw);
int GetSystemMetrics(int index);
BOOL SetWindowPos(HWND wnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags);

// Regions and brushes alive now, window-owned regions included. For tests.
std::size_t LiveObjectCount();

}  // namespace pelto::tk::gdi
