#include "toolkit/qt/x11.h"

#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QWidget>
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

}  // namespace

void SkipTaskbar(QWidget& widget) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x == nullptr) return;
  xcb_connection_t* c = x->connection();
  const auto window = static_cast<xcb_window_t>(widget.winId());
  // Qt keeps states already on an unmapped window when it adds its own.
  const xcb_atom_t states[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      2, states);
  xcb_flush(c);
}

}  // namespace tkqt::x11
