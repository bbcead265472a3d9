// The drawing calls of gdi.h over the handle table.
#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <array>
#include <cstring>
#include <vector>

#include "toolkit/common/region_rules.h"
#include "toolkit/gdi.h"
#include "toolkit/qt/handles_qt.h"
#include "toolkit/qt/impl.h"

namespace pelto::tk::qt {

int CaptionHeightPixels() {
  return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight) : 20;
}

}  // namespace pelto::tk::qt

namespace pelto::tk::gdi {

using qt::Region;

HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data) {
  // Programs take the same few blocks over and over (a sprite's shape every
  // frame): a block taken before, byte for byte, is taken again without
  // being checked and converted anew.
  struct Known {
    std::vector<unsigned char> block;  // header and rectangles
    QRegion region;
  };
  static std::array<Known, 32> known;
  static std::size_t next_slot = 0;
  const bool identity =
      xform == nullptr || (xform->eM11 == 1 && xform->eM12 == 0 && xform->eM21 == 0 &&
                           xform->eM22 == 1 && xform->eDx == 0 && xform->eDy == 0);
  std::size_t size = 0;
  if (identity && data != nullptr && count >= sizeof(RGNDATAHEADER)) {
    RGNDATAHEADER h;
    std::memcpy(&h, data, sizeof h);
    const std::uint64_t whole = sizeof h + std::uint64_t{h.nCount} * sizeof(RECT);
    if (whole <= count) size = static_cast<std::size_t>(whole);
    for (const Known& k : known)
      if (size > 0 && k.block.size() == size && std::memcmp(k.block.data(), data, size) == 0)
        return qt::AddRegion(k.region);
  }
  const auto block = tk::regions::CheckRegionBlock(xform, count, data);
  if (!block) return 0;
  QRegion region = qt::RegionFromRects(*block);
  if (size > 0) {
    Known& slot = known[next_slot];
    next_slot = (next_slot + 1) % known.size();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    slot.block.assign(bytes, bytes + size);
    slot.region = region;
  }
  return qt::AddRegion(std::move(region));
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  const auto rect = tk::regions::OrderedRect(left, top, right, bottom);
  if (!rect) return 0;
  QRegion r;
  if (rect->right > rect->left && rect->bottom > rect->top) r = QRegion(qt::FromRect(*rect));
  return qt::AddRegion(std::move(r));
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
  auto* r = Region(rgn);
  if (r == nullptr || !tk::regions::CanOffset(r->box(), dx, dy)) return ERROR_RGN;
  r->Translate(dx, dy);
  return r->kind();
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  auto* d = Region(dest);
  auto* a = Region(src1);
  if (d == nullptr || a == nullptr) return ERROR_RGN;
  if (mode == RGN_COPY) {
    d->set(a->get());
    return qt::Kind(d->get());
  }
  auto* b = Region(src2);
  if (b == nullptr) return ERROR_RGN;
  if ((mode == RGN_OR || mode == RGN_XOR) &&
      !tk::regions::Fits(tk::regions::Union(a->box(), b->box())))
    return ERROR_RGN;
  if (mode == RGN_OR) {
    d->SetUnion(*a, *b);
    // The kind needs the merged region; a caller that ignores it, as the
    // engine does, keeps the union lazy.
    return d->kind();
  }
  QRegion out;
  switch (mode) {
    case RGN_AND:
      out = a->get().intersected(b->get());
      break;
    case RGN_XOR:
      out = a->get().xored(b->get());
      break;
    case RGN_DIFF:
      out = a->get().subtracted(b->get());
      break;
    default:
      return ERROR_RGN;
  }
  d->set(qt::Coalesced(out));
  return qt::Kind(d->get());
}

int GetRgnBox(HRGN rgn, RECT* box) {
  auto* r = Region(rgn);
  if (r == nullptr || box == nullptr) return ERROR_RGN;
  if (r->get().isEmpty()) {
    *box = RECT{0, 0, 0, 0};
  } else {
    const QRect b = r->get().boundingRect();
    *box = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  }
  return qt::Kind(r->get());
}

DWORD GetRegionData(HRGN rgn, DWORD count, RGNDATA* buffer) {
  auto* r = Region(rgn);
  if (r == nullptr) return 0;
  const QRegion& region = r->get();
  const DWORD n = static_cast<DWORD>(region.rectCount());
  const DWORD size = sizeof(RGNDATAHEADER) + n * sizeof(RECT);
  if (buffer == nullptr) return size;
  if (count < size) return 0;
  RGNDATAHEADER h{sizeof(RGNDATAHEADER), RDH_RECTANGLES, n, n * DWORD{sizeof(RECT)}, {}};
  const QRect b = region.boundingRect();
  if (n > 0) h.rcBound = RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1};
  std::memcpy(buffer, &h, sizeof h);
  auto* out = reinterpret_cast<unsigned char*>(buffer) + sizeof h;
  for (const QRect& q : region) {
    const RECT rc{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    std::memcpy(out, &rc, sizeof rc);
    out += sizeof rc;
  }
  return count;
}

BOOL PtInRegion(HRGN rgn, int x, int y) {
  auto* r = Region(rgn);
  return r != nullptr && r->get().contains(QPoint(x, y)) ? TRUE : FALSE;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
  qt::Surface* s = qt::SurfaceFromDC(dc);
  if (s == nullptr) return ERROR_RGN;
  if (rgn == 0) {
    s->set_clip(std::nullopt);
    return SIMPLEREGION;
  }
  auto* r = Region(rgn);
  if (r == nullptr) return ERROR_RGN;
  s->set_clip(r->get());  // the context keeps its own copy
  return qt::Kind(r->get());
}

BOOL FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
  qt::Surface* s = qt::SurfaceFromDC(dc);
  auto* r = Region(rgn);
  auto b = qt::Handles().brushes.find(brush);
  if (s == nullptr || r == nullptr || b == qt::Handles().brushes.end()) return FALSE;
  QRegion area = r->get().intersected(s->rect());
  if (s->clip()) area = area.intersected(*s->clip());
  const QRgb c = qt::ToQRgb(b->second);
  for (const QRect& q : area) s->Fill(q, c);
  return TRUE;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr || brush->lbStyle != BS_SOLID) return 0;  // solid brushes only
  const HBRUSH h = qt::NewHandle(qt::Handles().brushes, qt::kBrushTag);
  qt::Handles().brushes.emplace(h, brush->lbColor & 0xFFFFFFu);
  return h;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& t = qt::Handles();
  if (qt::RegionObject* r = t.regions.find(object)) {
    if (r->owner != 0) return FALSE;  // the window owns it now
    t.regions.erase(object);
    return TRUE;
  }
  return t.brushes.erase(object) == 1 ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int cx, int cy, HDC src, int x1, int y1, DWORD rop) {
  qt::Surface* d = qt::SurfaceFromDC(dest);
  qt::Surface* s = qt::SurfaceFromDC(src);
  if (d == nullptr || s == nullptr || rop != SRCCOPY) return FALSE;
  if (cx <= 0 || cy <= 0) return TRUE;
  // Clip the block to both surfaces, keeping source and destination aligned.
  QRect to(x, y, cx, cy);
  QRect from(x1, y1, cx, cy);
  const QRect src_ok = from & QRect(0, 0, s->width(), s->height());
  to = QRect(to.topLeft() + (src_ok.topLeft() - from.topLeft()), src_ok.size());
  to &= QRect(0, 0, d->width(), d->height());
  if (to.isEmpty()) return TRUE;
  const QPoint origin = from.topLeft() + (to.topLeft() - QPoint(x, y));
  if (d->clip()) {
    for (const QRect& part : d->clip()->intersected(to))
      d->CopyFrom(*s, origin + (part.topLeft() - to.topLeft()), part);
  } else {
    d->CopyFrom(*s, origin, to);
  }
  return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
  qt::Surface* s = qt::SurfaceFromDC(dc);
  if (s == nullptr || x < 0 || y < 0 || x >= s->width() || y >= s->height()) return CLR_INVALID;
  return qt::FromQRgb(s->Pixel(x, y));
}

int GetWindowRgn(HWND wnd, HRGN rgn) {
  qt::WindowRecord* w = qt::WindowFromHandle(wnd);
  auto* r = Region(rgn);
  if (w == nullptr || r == nullptr || !w->shape) return ERROR_RGN;
  r->set(qt::Coalesced(w->shape->intersected(w->form->impl().FormRect())));
  return qt::Kind(r->get());
}

int SetWindowRgn(HWND wnd, HRGN rgn, BOOL redraw) {
  qt::WindowRecord* w = qt::WindowFromHandle(wnd);
  if (w == nullptr) return 0;
  qt::RegionObject* r = nullptr;
  if (rgn != 0) {
    r = Region(rgn);
    if (r == nullptr || (r->owner != 0 && r->owner != wnd)) return 0;
  }
  if (w->owned_region != rgn) qt::ReleaseWindowRegion(*w);
  if (r != nullptr) {
    r->owner = wnd;
    w->owned_region = rgn;
    w->shape = r->get();
  } else {
    w->shape.reset();
  }
  qt::ApplyShape(*w, redraw != FALSE);
  return 1;
}

int GetSystemMetrics(int index) {
  QScreen* s = QGuiApplication::primaryScreen();
  switch (index) {
    case SM_CXSCREEN:
      return s ? s->geometry().width() : 0;
    case SM_CYSCREEN:
      return s ? s->geometry().height() : 0;
    case SM_CYCAPTION:
      return qt::CaptionHeightPixels();
    case SM_CYFULLSCREEN:
      return detail::WorkArea().height - qt::CaptionHeightPixels();
    default:
      return 0;
  }
}

BOOL SetWindowPos(HWND wnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  qt::WindowRecord* w = qt::WindowFromHandle(wnd);
  if (w == nullptr) return FALSE;
  if (insert_after == HWND_TOPMOST) qt::SetWindowTopmost(*w, true);
  if (insert_after == HWND_NOTOPMOST) qt::SetWindowTopmost(*w, false);
  if ((flags & SWP_NOMOVE) == 0) qt::MoveForm(w->form->impl(), x, y);
  if ((flags & SWP_NOSIZE) == 0) qt::ResizeForm(w->form->impl(), cx, cy);
  if ((flags & SWP_SHOWWINDOW) != 0) qt::ShowWindow(*w);
  return TRUE;
}

std::size_t LiveObjectCount() {
  return qt::Handles().regions.size() + qt::Handles().brushes.size();
}

}  // namespace pelto::tk::gdi
