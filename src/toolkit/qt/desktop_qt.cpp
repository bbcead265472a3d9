// The desktop under the program as Qt's screens report it: its changes (on
// X11 they follow RandR and the window manager's _NET_WORKAREA, or the
// docks' struts where none is published), its work area and its DPI.
#include <QGuiApplication>
#include <QScreen>
#include <optional>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/backend.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

namespace {

void Note() { tk::detail::NoteDesktopChange(); }

void Watch(QScreen* screen) {
  QObject::connect(screen, &QScreen::geometryChanged, qApp, Note);
  QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, Note);
  QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, Note);
  QObject::connect(screen, &QScreen::physicalDotsPerInchChanged, qApp, Note);
}

}  // namespace

void WatchDesktop() {
  for (QScreen* screen : QGuiApplication::screens()) Watch(screen);
  QObject::connect(qApp, &QGuiApplication::screenAdded, qApp, [](QScreen* screen) {
    Watch(screen);
    Note();
  });
  QObject::connect(qApp, &QGuiApplication::screenRemoved, qApp, Note);
  QObject::connect(qApp, &QGuiApplication::primaryScreenChanged, qApp, Note);
}

}  // namespace pelto::tk::qt

namespace pelto::tk {

// On X11 Qt follows the window manager's _NET_WORKAREA; where none is
// published, the docks' struts say what is left.
detail::PixelArea backend::PlatformWorkArea() {
  QScreen* s = QGuiApplication::primaryScreen();
  QRect r = s ? s->availableGeometry() : QRect(0, 0, 640, 480);
  if (s != nullptr)
    if (const std::optional<QRect> struts = qt::x11::WorkAreaFromStruts(s->devicePixelRatio()))
      r = *struts & s->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

float TwipsPerPixelX() {
  QScreen* s = QGuiApplication::primaryScreen();
  return detail::TwipsPerPixelAt(s ? s->logicalDotsPerInchX() : 96.0);
}

float TwipsPerPixelY() {
  QScreen* s = QGuiApplication::primaryScreen();
  return detail::TwipsPerPixelAt(s ? s->logicalDotsPerInchY() : 96.0);
}

}  // namespace pelto::tk
