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
#include <QPixmapCache>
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
#include "toolkit/qt/start_qt.h"
#include "toolkit/qt/x11/x11.h"
#include "toolkit/testing.h"

namespace pelto::tk::qt {

QPointer<QMessageBox>& OpenBox() {
  static QPointer<QMessageBox> box;
  return box;
}

namespace {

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

}  // namespace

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
  // Where the pointer is before anything new comes under it.
  const QPoint at = qt::PointerPos();
  qt::OutsideClicks outside;
  QAction* chosen = popup.exec(at);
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

void DoEvents() {
  qt::PaintWaiting();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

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
  // Whole device pixels per logical pixel: the window then covers the
  // screen to the last pixel, and the ants are drawn and cut at a whole
  // multiple of their size, not smeared across pixel edges.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  app = qt::StartPlatform(argc, argv);
  // Each popup menu is a new widget whose palette gives the style's pixmaps
  // new keys, so Qt's pixmap cache would fill to its 10 MiB with copies of
  // the same arrows and marks. One menu and one dialog are all the program
  // ever shows: their pixmaps fit many times over.
  QPixmapCache::setCacheLimit(256);  // KiB
  qt::EndOnSignals();
  qt::EndWithSession();
  qt::WatchDesktop();
  qt::x11::KeepWindowState();
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    default_handler = qInstallMessageHandler(QuietOffscreen);
  app->setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

}  // namespace pelto::tk
