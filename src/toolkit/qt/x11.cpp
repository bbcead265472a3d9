#include "toolkit/qt/x11.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QRegion>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tkqt::x11 {

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x ? x->connection() : nullptr;
}

}  // namespace

void SkipTaskbar(QWidget& widget) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  // Qt keeps states already on an unmapped window when it adds its own.
  const xcb_atom_t states[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      2, states);
  xcb_flush(c);
}

bool SetShape(QWidget& widget, const QRegion* region) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || widget.windowHandle() == nullptr) return false;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  if (region == nullptr) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, XCB_NONE);
    return true;
  }
  // Our regions are banded already; saying so spares the server a sort.
  // Edges are scaled to the window's device pixels (high-DPI screens), which
  // keeps the bands in order.
  static std::vector<xcb_rectangle_t> rects;
  rects.clear();
  const qreal dpr = widget.devicePixelRatioF();
  const auto device = [dpr](int v) { return static_cast<int>(std::lround(v * dpr)); };
  for (const QRect& r : *region) {
    const int x0 = device(r.left()), x1 = device(r.right() + 1);
    const int y0 = device(r.top()), y1 = device(r.bottom() + 1);
    if (x1 <= x0 || y1 <= y0) continue;
    rects.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                     static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
  }
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                       window, 0, 0, static_cast<std::uint32_t>(rects.size()), rects.data());
  return true;
}

bool CompositorRunning() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return false;
  // The program's windows live on the display's first screen.
  const auto cookie = xcb_get_selection_owner(c, Atom(c, "_NET_WM_CM_S0"));
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_NONE;
  free(reply);
  return owned;
}

}  // namespace tkqt::x11
