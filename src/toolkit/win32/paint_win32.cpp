// A form's pixels: its persistent image or background, and the lightweight
// controls it draws itself.
#include "toolkit/win32/impl.h"

#include <algorithm>

namespace pelto::tk::win32 {

void PaintForm(tk::Form& form, HDC dc, const RECT& area) {
  tk::Form::Impl& impl = form.impl();
  const Surface& s = impl.surface;
  if (impl.auto_redraw && !s.empty()) {
    s.Paint(dc, area.left, area.top, area);
  } else {
    HBRUSH b = ::CreateSolidBrush(ToColorRef(s.back_color()));
    ::FillRect(dc, &area, b);
    ::DeleteObject(b);
  }
  RECT client;
  ::GetClientRect(impl.hwnd, &client);
  // Lightweight controls are drawn by their form.
  for (std::size_t i = 0; i < form.Controls().Count(); ++i) {
    auto& ci = form.Controls()[i].impl();
    if (!ci.visible || !ci.DrawnByForm()) continue;
    RECT box{ci.x, ci.y, ci.x + ci.w, ci.y + ci.h};
    RECT shown;
    if (!::IntersectRect(&shown, &box, &client) || !::IntersectRect(&shown, &shown, &area))
      continue;
    if (auto* img = dynamic_cast<ImageImpl*>(&ci)) {
      const tk::Bitmap* p = img->picture;
      if (p == nullptr || p->width <= 0 || p->height <= 0) continue;
      if (img->opaque) {
        const BITMAPINFO bmi = TopDownDib(p->width, p->height);
        ::StretchDIBits(dc, ci.x, ci.y, p->width, p->height, 0, 0, p->width, p->height,
                        p->argb.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
      } else {
        if (img->icon == nullptr) img->icon = MakeIcon(*p);
        ::DrawIconEx(dc, ci.x, ci.y, img->icon, p->width, p->height, 0, nullptr, DI_NORMAL);
      }
    } else if (auto* line = dynamic_cast<tk::detail::LineImpl*>(&ci)) {
      const COLORREF c =
          line->window_text ? ::GetSysColor(COLOR_WINDOWTEXT) : ToColorRef(line->color);
      const int x1 = ToPixelsX(line->x1), y1 = ToPixelsY(line->y1);
      const int x2 = ToPixelsX(line->x2), y2 = ToPixelsY(line->y2);
      if (y1 == y2 || x1 == x2) {
        // Straight rules as exact boxes: `width` pixels down or right of the line.
        const RECT r = y1 == y2
                           ? RECT{std::min(x1, x2), y1, std::max(x1, x2) + 1, y1 + line->width}
                           : RECT{x1, std::min(y1, y2), x1 + line->width, std::max(y1, y2) + 1};
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(dc, &r, b);
        ::DeleteObject(b);
      } else {
        HPEN pen = ::CreatePen(PS_SOLID, line->width, c);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, x1, y1, nullptr);
        ::LineTo(dc, x2, y2);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
      }
    } else if (auto* pic = dynamic_cast<PictureBoxImpl*>(&ci)) {
      if (!pic->surface.empty()) {
        pic->surface.Paint(
            dc, shown.left, shown.top,
            RECT{shown.left - ci.x, shown.top - ci.y, shown.right - ci.x, shown.bottom - ci.y});
      } else {
        HBRUSH b = ::CreateSolidBrush(ToColorRef(pic->surface.back_color()));
        ::FillRect(dc, &shown, b);
        ::DeleteObject(b);
      }
    }
  }
}

}  // namespace pelto::tk::win32
