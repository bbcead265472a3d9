// The application and its loop, a form's dismissal, popup menus, message box
// and yield.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/x11.h"
#include "toolkit/testing.h"

namespace pelto::tk::qt {
namespace {

QPointer<QMessageBox>& OpenBox() {
  static QPointer<QMessageBox> box;
  return box;
}

void BuildMenu(QMenu& into, const tk::Menu& menu, std::map<QAction*, tk::Menu*>& actions) {
  for (tk::Menu* item : menu.Items()) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      into.addSeparator();
      continue;
    }
    const QString caption = QString::fromStdString(item->Caption());
    if (!item->Items().empty()) {
      QMenu* sub = into.addMenu(caption);
      sub->menuAction()->setEnabled(item->Enabled());
      BuildMenu(*sub, *item, actions);
      continue;
    }
    QAction* a = into.addAction(caption);
    // Only the marked entry shows a mark, as in a classic popup menu.
    a->setCheckable(item->Checked());
    a->setChecked(item->Checked());
    a->setEnabled(item->Enabled());
    actions[a] = item;
  }
}

// Only the left button chooses an entry, as in a classic popup menu: QMenu
// would take a right press-drag-release over an entry as a choice. A press
// of any button outside the menus still closes them.
class LeftButtonOnly : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease &&
        e->type() != QEvent::MouseButtonDblClick)
      return false;
    auto* m = static_cast<QMouseEvent*>(e);
    auto* menu = qobject_cast<QMenu*>(watched);
    return m->button() != Qt::LeftButton && menu != nullptr &&
           menu->rect().contains(m->position().toPoint());
  }
};

// Tells the layer surfaces where the menus are.
class MenuWatch : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const QEvent::Type t = e->type();
    if (t == QEvent::Show || t == QEvent::Hide || t == QEvent::Move || t == QEvent::Resize)
      PopupsChanged();
    return false;
  }
};

void SendKey(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(to, &release);
}

class QtPopupView : public tk::testing::PopupView {
 public:
  explicit QtPopupView(QMenu* top) : top_(top) {}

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
  bool Choose(const std::vector<std::string>& path) override {
    QMenu* m = top_;
    for (std::size_t i = 0; i < path.size() && m != nullptr; ++i) {
      QAction* a = Find(m, path[i]);
      if (a == nullptr) return false;
      m->setActiveAction(a);
      const bool last = i + 1 == path.size();
      // The keys a user would press; a switched-off entry ignores them.
      SendKey(m, last ? Qt::Key_Return : Qt::Key_Right);
      if (last) return !top_ || !top_->isVisible();
      if (a->menu() == nullptr || !a->menu()->isVisible()) return false;
      m = a->menu();
    }
    return false;
  }
  void Dismiss() override {
    for (int guard = 0; guard < 16; ++guard) {
      QWidget* p = QApplication::activePopupWidget();
      if (p == nullptr) break;
      SendKey(p, Qt::Key_Escape);
    }
  }

 private:
  static QAction* Find(QMenu* m, const std::string& caption) {
    for (QAction* a : m->actions())
      if (a->isVisible() && !a->isSeparator() && a->text().toStdString() == caption) return a;
    return nullptr;
  }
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
  QPointer<QMenu> top_;
};

}  // namespace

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

namespace pelto::tk {

void backend::Dismiss(Form& form) {
  Form::Impl& impl = form.impl();
  impl.widget->hide();
  if (impl.layer) impl.layer->Hide();
  if (qt::WindowRecord* w = qt::WindowFromHandle(impl.hwnd)) {
    qt::ReleaseWindowRegion(*w);
    w->shape.reset();
  }
  if (impl.modal_loop != nullptr) impl.modal_loop->quit();
}

int backend::RunMainLoop() { return QApplication::exec(); }

void backend::QuitMainLoop() { QCoreApplication::exit(0); }

void backend::Post(std::function<void()> fn) {
  QTimer::singleShot(0, qApp, [fn = std::move(fn)] { Guard(fn); });
}

Menu* backend::TrackPopupMenu(Form& form, Menu& menu) {
  QMenu popup(form.impl().widget.get());
  std::map<QAction*, Menu*> actions;
  qt::BuildMenu(popup, menu, actions);
  qt::LeftButtonOnly left_only;
  qt::MenuWatch watch;
  popup.installEventFilter(&left_only);
  popup.installEventFilter(&watch);
  for (QMenu* sub : popup.findChildren<QMenu*>()) {
    sub->installEventFilter(&left_only);
    sub->installEventFilter(&watch);
  }
  qt::RunPopupHook(&popup);
  QAction* chosen = popup.exec(qt::PointerPos());
  auto it = actions.find(chosen);
  return it != actions.end() ? it->second : nullptr;
}

void backend::ShowMessageBox(const std::string& caption, const std::string& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption),
                  QString::fromStdString(text), QMessageBox::Ok);
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  qt::OpenBox() = &box;
  detail::RunModalHook();
  box.exec();
  qt::OpenBox() = nullptr;
}

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

float ScreenWidth() {
  QScreen* s = QGuiApplication::primaryScreen();
  return static_cast<float>(s ? s->geometry().width() : 0) * qt::Tppx();
}

float ScreenHeight() {
  QScreen* s = QGuiApplication::primaryScreen();
  return static_cast<float>(s ? s->geometry().height() : 0) * qt::Tppy();
}

namespace {
QtMessageHandler default_handler = nullptr;

// The offscreen platform says so for every shape and grab it cannot pass on
// to a screen; the widgets keep what they were given all the same.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
  if (type == QtWarningMsg && msg.startsWith(QLatin1String("This plugin does not support"))) return;
  if (default_handler) default_handler(type, context, msg);
}
}  // namespace

Application::Application(int& argc, char** argv) {
  static QApplication* app = nullptr;
  if (app != nullptr) return;
  QApplication::setApplicationName(QString::fromStdString(AppTitle()));
  // Window shapes, placement and staying on top need X11: on a Wayland
  // desktop the program runs through XWayland.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "xcb");
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  const bool x11 =
      platform == "xcb" || (platform.isEmpty() && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"));
  if (x11) {
    if (const std::string problem = qt::x11::DisplayProblem(); !problem.empty()) {
      std::fprintf(stderr, "pelto: cannot open display %s\n", problem.c_str());
      std::exit(1);
    }
  }
  // Whole device pixels per logical pixel: the window then covers the
  // screen to the last pixel, and the ants are drawn and cut at a whole
  // multiple of their size, not smeared across pixel edges.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  app = new QApplication(argc, argv);
  qt::EndOnSignals();
  qt::WatchDesktop();
  qt::x11::KeepWindowState();
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    default_handler = qInstallMessageHandler(QuietOffscreen);
  app->setQuitOnLastWindowClosed(false);
  // The session is ending: every form is asked to close, as on logoff.
  QObject::connect(app, &QGuiApplication::commitDataRequest,
                   [](QSessionManager&) { detail::EndSession(); });
}

Application::~Application() = default;

}  // namespace pelto::tk

namespace pelto::tk::testing {

// Test discovery runs the programs without ctest's environment.
void ChooseTestPlatform() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool FontFamilyInstalled(const std::string& family) {
  return QFontDatabase::hasFamily(QString::fromStdString(family));
}

bool MessageBoxOpen() { return !qt::OpenBox().isNull(); }
std::string MessageBoxText() {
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
  QWidget* target = w->focusWidget() ? w->focusWidget() : w;
  qt::Guard([&] { qt::SendKey(target, code); });
}

static void SendMouse(Form& form, QEvent::Type type, int button, int x, int y) {
  const Qt::MouseButton b = button == kLeftButton     ? Qt::LeftButton
                            : button == kRightButton  ? Qt::RightButton
                            : button == kMiddleButton ? Qt::MiddleButton
                                                      : Qt::NoButton;
  if (b == Qt::NoButton) throw Error("unknown mouse button " + std::to_string(button));
  QWidget* w = qt::WidgetOf(form);
  const QPointF local(x, y);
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

void RequestClose(Form& form) { qt::WidgetOf(form)->close(); }

Bitmap Grab(Form& form) {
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
  const Qt::WindowFlags f = w->windowHandle() ? w->windowHandle()->flags() : w->windowFlags();
  WindowTraits t;
  t.frameless = f.testFlag(Qt::FramelessWindowHint);
  t.topmost = f.testFlag(Qt::WindowStaysOnTopHint);
  t.in_taskbar = form.impl().in_taskbar;
  t.takes_focus = !f.testFlag(Qt::WindowDoesNotAcceptFocus);
  t.resizable = w->minimumSize() != w->maximumSize();
  const bool custom = f.testFlag(Qt::CustomizeWindowHint);
  t.has_minimize = !t.frameless && (!custom || f.testFlag(Qt::WindowMinimizeButtonHint));
  t.has_maximize = !t.frameless && (!custom || f.testFlag(Qt::WindowMaximizeButtonHint));
  t.has_close = !t.frameless && (!custom || f.testFlag(Qt::WindowCloseButtonHint));
  t.modal = w->isModal();
  return t;
}

PixelRect ClientRect(Form& form) {
  const QRect g = qt::WidgetOf(form)->geometry();
  return PixelRect{g.x(), g.y(), g.width(), g.height()};
}

}  // namespace pelto::tk::testing
