// The test hooks: the user's keys, mouse and choices on the real widgets,
// and what the window system shows of a form.
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/impl.h"
#include "toolkit/testing.h"

namespace pelto::tk::qt {
namespace {

// QApplication::sendEvent delivers on the spot, so whatever the key sets off has run by the time
// this returns. The events carry no text, only the key code.
void SendKey(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(to, &release);
}

class QtPopupView : public tk::testing::PopupView {
 public:
  explicit QtPopupView(QMenu* top) : top_(top) {}

  // An empty path lists the top menu. A path that leads to no submenu gives an empty list, just as
  // a menu without visible entries does.
  std::vector<std::string> Captions(const std::vector<std::string>& path) const override {
    std::vector<std::string> out;
    QMenu* m = path.empty() ? top_.data() : SubmenuAt(path);
    if (m == nullptr) return out;
    for (QAction* a : m->actions()) {
      if (!a->isVisible()) continue;
      out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
    }
    return out;
  }
  bool Checked(const std::vector<std::string>& path) const override {
    QAction* a = At(path);
    return a != nullptr && a->isChecked();
  }
  // Each entry on the way must be enabled, not just the last: for {"A", "B"} it asks about A, then
  // about B inside A. An empty path counts as not enabled.
  bool Enabled(const std::vector<std::string>& path) const override {
    std::vector<std::string> prefix;
    for (const auto& step : path) {
      prefix.push_back(step);
      QAction* a = At(prefix);
      if (a == nullptr || !a->isEnabled()) return false;
    }
    return !path.empty();
  }
  bool HasSubmenu(const std::vector<std::string>& path) const override {
    QAction* a = At(path);
    return a != nullptr && a->menu() != nullptr && Enabled(path);
  }
  // Walks down as a user would: for {"A", "B"}, Right on A has to open its submenu, then Return
  // goes to B there. A step that is missing or opens nothing ends the walk with false.
  bool Choose(const std::vector<std::string>& path) override {
    QMenu* m = top_;
    for (std::size_t i = 0; i < path.size() && m != nullptr; ++i) {
      QAction* a = Find(m, path[i]);
      if (a == nullptr) return false;
      // QMenu acts on keys for its current entry, so the entry has to be made current before the
      // key is sent.
      m->setActiveAction(a);
      const bool last = i + 1 == path.size();
      // The keys a user would press; a switched-off entry ignores them.
      SendKey(m, last ? Qt::Key_Return : Qt::Key_Right);
      // Success is read from the menu closing. A disabled last entry leaves it open and so gives
      // false; a menu already destroyed counts as closed.
      if (last) return !top_ || !top_->isVisible();
      if (a->menu() == nullptr || !a->menu()->isVisible()) return false;
      m = a->menu();
    }
    return false;
  }
  void Dismiss() override {
    // Escape goes to the active popup, so nested menus close from the innermost out. The bound
    // keeps a popup that ignores Escape from looping forever.
    for (int guard = 0; guard < 16; ++guard) {
      QWidget* p = QApplication::activePopupWidget();
      if (p == nullptr) break;
      SendKey(p, Qt::Key_Escape);
    }
  }

 private:
  // The caption must equal the action's text exactly, including any mnemonic "&". Of several equal
  // captions the first visible one wins.
  static QAction* Find(QMenu* m, const std::string& caption) {
    for (QAction* a : m->actions())
      if (a->isVisible() && !a->isSeparator() && a->text().toStdString() == caption) return a;
    return nullptr;
  }
  // Gives null for an empty path, for an unknown caption, and when an entry before the last has no
  // submenu.
  QAction* At(const std::vector<std::string>& path) const {
    QMenu* m = top_;
    QAction* a = nullptr;
    for (const auto& step : path) {
      if (m == nullptr) return nullptr;
      a = Find(m, step);
      if (a == nullptr) return nullptr;
      m = a->menu();
    }
    return a;
  }
  QMenu* SubmenuAt(const std::vector<std::string>& path) const {
    QAction* a = At(path);
    return a ? a->menu() : nullptr;
  }
  // Becomes null by itself if the menu is destroyed while the hook is still using the view.
  QPointer<QMenu> top_;
};

}  // namespace

// The hook runs from the event loop, not from this call, so it can work on a menu whose own loop
// is blocking the caller. The menu may be gone by then, hence the guarded pointer.
void RunPopupHook(QMenu* menu) {
  auto hook = tk::detail::NextPopupHook();
  if (!hook) return;
  QPointer<QMenu> guard(menu);
  QTimer::singleShot(0, qApp, [hook, guard] {
    if (!guard) return;
    QtPopupView view(guard);
    Guard([&] { hook(view); });
    // A hook that only looked leaves the menu to be dismissed.
    if (guard && guard->isVisible()) view.Dismiss();
  });
}

}  // namespace pelto::tk::qt

namespace pelto::tk::testing {

// Test discovery runs the programs without ctest's environment.
void ChooseTestPlatform() {
  // Has to run before the application object is created, which is when Qt reads the variable. A
  // platform already chosen is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool FontFamilyInstalled(const std::string& family) {
  return QFontDatabase::hasFamily(QString::fromStdString(family));
}

bool MessageBoxOpen() { return !qt::OpenBox().isNull(); }
std::string MessageBoxText() {
  // An empty string means either no box or a box without text; MessageBoxOpen tells them apart.
  return qt::OpenBox() ? qt::OpenBox()->text().toStdString() : std::string();
}
std::string MessageBoxCaption() {
  return qt::OpenBox() ? qt::OpenBox()->windowTitle().toStdString() : std::string();
}
void AcceptMessageBox() {
  if (QMessageBox* box = qt::OpenBox()) box->button(QMessageBox::Ok)->click();
}

void PressKey(Form& form, const std::string& key) {
  const int code = key == "Return"   ? Qt::Key_Return
                   : key == "Escape" ? Qt::Key_Escape
                   : key == "Space"  ? Qt::Key_Space
                                     : 0;
  if (code == 0) throw Error("unknown key '" + key + "'");
  QWidget* w = qt::WidgetOf(form);
  // A window remembers its focus child even while inactive, so the key reaches the right widget
  // without the window being activated.
  QWidget* target = w->focusWidget() ? w->focusWidget() : w;
  qt::Guard([&] { qt::SendKey(target, code); });
}

// The event goes straight to the form's widget with no search for a child under the point; x and y
// are in that widget's coordinates.
static void SendMouse(Form& form, QEvent::Type type, int button, int x, int y) {
  const Qt::MouseButton b = button == kLeftButton     ? Qt::LeftButton
                            : button == kRightButton  ? Qt::RightButton
                            : button == kMiddleButton ? Qt::MiddleButton
                                                      : Qt::NoButton;
  if (b == Qt::NoButton) throw Error("unknown mouse button " + std::to_string(button));
  QWidget* w = qt::WidgetOf(form);
  const QPointF local(x, y);
  // Qt's buttons() is the state after the event: a press includes its own button, a release no
  // longer does.
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? b : Qt::NoButton;
  QMouseEvent e(type, local, local, w->mapToGlobal(local), b, held, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void PressMouse(Form& form, int button, int x, int y) {
  SendMouse(form, QEvent::MouseButtonPress, button, x, y);
}
void ReleaseMouse(Form& form, int button, int x, int y) {
  SendMouse(form, QEvent::MouseButtonRelease, button, x, y);
}

// The form gets a close event and may refuse it, so it can still be open afterwards.
void RequestClose(Form& form) { qt::WidgetOf(form)->close(); }

Bitmap Grab(Form& form) {
  // grab() has the widget paint itself, so the form need not be visible on a screen. The size is
  // in device pixels: at a ratio of 2, a 100 by 50 form gives 200 by 100.
  const QImage img = qt::WidgetOf(form)->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  Bitmap out{img.width(), img.height(), {}};
  out.argb.resize(static_cast<std::size_t>(img.width()) * static_cast<std::size_t>(img.height()));
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    std::copy(row, row + img.width(), out.argb.begin() + std::ptrdiff_t{y} * img.width());
  }
  return out;
}

WindowTraits Traits(Form& form) {
  QWidget* w = qt::WidgetOf(form);
  // The native window's flags are preferred once it exists; before that only the widget's are
  // there to read.
  const Qt::WindowFlags f = w->windowHandle() ? w->windowHandle()->flags() : w->windowFlags();
  WindowTraits t;
  t.frameless = f.testFlag(Qt::FramelessWindowHint);
  t.topmost = f.testFlag(Qt::WindowStaysOnTopHint);
  t.in_taskbar = form.impl().in_taskbar;
  t.takes_focus = !f.testFlag(Qt::WindowDoesNotAcceptFocus);
  t.resizable = w->minimumSize() != w->maximumSize();
  // Without CustomizeWindowHint a framed window counts as having all three buttons. With it, only
  // those named count: adding just the close hint gives has_close alone.
  const bool custom = f.testFlag(Qt::CustomizeWindowHint);
  t.has_minimize = !t.frameless && (!custom || f.testFlag(Qt::WindowMinimizeButtonHint));
  t.has_maximize = !t.frameless && (!custom || f.testFlag(Qt::WindowMaximizeButtonHint));
  t.has_close = !t.frameless && (!custom || f.testFlag(Qt::WindowCloseButtonHint));
  t.modal = w->isModal();
  return t;
}

PixelRect ClientRect(Form& form) {
  // geometry() leaves out the window frame, unlike frameGeometry().
  const QRect g = qt::WidgetOf(form)->geometry();
  return PixelRect{g.x(), g.y(), g.width(), g.height()};
}

}  // namespace pelto::tk::testing
