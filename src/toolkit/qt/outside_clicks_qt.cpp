// A popup menu's X grab reaches only what XWayland is shown: the compositor
// gives a press on a native Wayland window (or, where it takes the input
// shape, on the ants' rows beside the ants) to that window, and the menu
// would stay open. While a menu is open on XWayland, a transparent X window
// over the whole desktop takes those presses to XWayland, where the grab
// hands them to the menu, which closes as it does on any outside press.
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "toolkit/qt/backend.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

namespace {

class Catcher : public QWidget {
 public:
  Catcher()
      : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint |
                             Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    // Not a window of the program's: its going must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setGeometry(QGuiApplication::primaryScreen()->virtualGeometry());
    winId();
    // Its window sees the buttons before Qt's popup handling eats them.
    windowHandle()->installEventFilter(this);
  }
  // The menu is closed; the press that closed it took the grab with it, and
  // its release comes here. The X server says whether it is still to come:
  // Qt would not, when the release went through the grab to the menu's
  // window after it had gone (the program busy while the button went down
  // and up), and this window would then cover the desktop until the next
  // press.
  void Release() {
    releasing_ = true;
    if (!x11::PointerButtonDown()) deleteLater();
  }

 protected:
  // A release it never saw (let go over a surface above it): the next press
  // ends it.
  bool eventFilter(QObject*, QEvent* e) override {
    if (!releasing_) return false;
    if (e->type() == QEvent::MouseButtonPress ||
        (e->type() == QEvent::MouseButtonRelease &&
         static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton))
      deleteLater();
    return false;
  }

 private:
  bool releasing_ = false;
};

}  // namespace

OutsideClicks::OutsideClicks() {
  if (!x11::OnXWayland()) return;
  auto* catcher = new Catcher;
  // Without an alpha channel it would hide the desktop.
  if (!catcher->windowHandle()->format().hasAlpha()) {
    delete catcher;
    return;
  }
  catcher->show();
  catcher_ = catcher;
}

// Gone at once when no button is down; else it takes the release of the
// press that closed the menu, which Qt would otherwise never see, and would
// take the next button's release for a choice in the next menu.
OutsideClicks::~OutsideClicks() {
  if (catcher_) static_cast<Catcher*>(catcher_.data())->Release();
}

}  // namespace pelto::tk::qt
