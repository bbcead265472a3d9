// A desktop toy's window keeps what it is whatever other clients do to it:
// after another client unmaps and maps it, a new window manager adopts it or
// someone iconifies it, it is again above the others, out of the taskbar and
// on every virtual desktop. No window of ours without a taskbar button stays
// iconified. A window that opens centred on the screen is centred with the
// frame the window manager gives it, once that frame is known.
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/x11/connection.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt::x11 {

namespace {

struct Atoms {
  xcb_atom_t wm_state, net_wm_state, above, skip_taskbar, skip_pager, sticky, net_wm_desktop,
      frame_extents;
};

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return atom;
}

// The form whose top-level window this is, if it is one of ours.
tk::Form* FormOf(xcb_window_t window) {
  for (tk::Form* f : tk::Forms()) {
    QWidget* w = f->impl().widget.get();
    if (w->windowHandle() != nullptr && static_cast<xcb_window_t>(w->winId()) == window) return f;
  }
  return nullptr;
}

bool Toy(const tk::Form::Impl& impl) {
  return tk::detail::IsDesktopToy(impl.border, impl.in_taskbar);
}

// The window's client area and its frame as the desktop shows it, on the
// screen (native pixels): the frame from the window manager's
// _NET_FRAME_EXTENTS, or where it publishes none, its frame window (the
// root's child that holds the window). Nothing while that frame does not
// hold the client area yet (kwin starts it at 1x1).
std::optional<std::pair<QRect, QRect>> ClientAndFrame(xcb_connection_t* c, xcb_window_t window,
                                                      xcb_window_t root, xcb_atom_t extents) {
  const auto extents_asked = xcb_get_property(c, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4);
  const auto size_asked = xcb_get_geometry(c, window);
  const auto at_asked = xcb_translate_coordinates(c, window, root, 0, 0);
  xcb_get_property_reply_t* published = xcb_get_property_reply(c, extents_asked, nullptr);
  xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c, size_asked, nullptr);
  xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(c, at_asked, nullptr);
  std::optional<QRect> client;
  if (size != nullptr && at != nullptr)
    client = QRect(at->dst_x, at->dst_y, size->width, size->height);
  std::optional<QRect> frame;
  if (client && published != nullptr && published->format == 32 &&
      xcb_get_property_value_length(published) >= 16) {
    std::uint32_t v[4];  // left, right, top, bottom
    std::memcpy(v, xcb_get_property_value(published), sizeof v);
    frame = client->adjusted(-static_cast<int>(v[0]), -static_cast<int>(v[2]),
                             static_cast<int>(v[1]), static_cast<int>(v[3]));
  }
  free(published);
  free(size);
  free(at);
  if (!client || frame) return client ? std::optional(std::pair(*client, *frame)) : std::nullopt;
  xcb_window_t top = window;
  for (int depth = 0; depth < 8; ++depth) {
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, top), nullptr);
    if (tree == nullptr) return std::nullopt;
    const xcb_window_t parent = tree->parent;
    free(tree);
    if (parent == root || parent == XCB_NONE) break;
    top = parent;
  }
  if (top == window) return std::pair(*client, *client);
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, top), nullptr);
  if (g != nullptr)
    frame = QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
  free(g);
  if (!frame || !frame->contains(*client)) return std::nullopt;
  return std::pair(*client, *frame);
}

// Window managers place a new window by its frame, by its client area or
// as they see fit (i3 puts its frame where the client was asked to be,
// fvwm3 moves it down): once the frame is known, the window goes where it
// was meant to be, its frame centred on the screen.
void CentreLater(tk::Form* form, xcb_connection_t* c, xcb_window_t root, xcb_atom_t extents) {
  if (form->impl().start != tk::StartPosition::CenterScreen) return;
  QWidget* w = form->impl().widget.get();
  // After Qt has taken in the same event.
  QTimer::singleShot(0, w, [w, c, root, extents] {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !w->isVisible()) return;
    const auto now = ClientAndFrame(c, static_cast<xcb_window_t>(w->winId()), root, extents);
    if (!now) return;
    const qreal dpr = w->devicePixelRatioF();
    const QPointF frame_centre = QRectF(now->second).center() / dpr;
    const QPointF off = QRectF(screen->geometry()).center() - frame_centre;
    if (off.manhattanLength() <= 1) return;
    const QPoint client = (QPointF(now->first.topLeft()) / dpr + off).toPoint();
    w->setGeometry(QRect(client, w->size()));
  });
}

class StateKeeper : public QAbstractNativeEventFilter {
 public:
  StateKeeper(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
    a_.wm_state = Intern(c, "WM_STATE");
    a_.net_wm_state = Intern(c, "_NET_WM_STATE");
    a_.above = Intern(c, "_NET_WM_STATE_ABOVE");
    a_.skip_taskbar = Intern(c, "_NET_WM_STATE_SKIP_TASKBAR");
    a_.skip_pager = Intern(c, "_NET_WM_STATE_SKIP_PAGER");
    a_.sticky = Intern(c, "_NET_WM_STATE_STICKY");
    a_.net_wm_desktop = Intern(c, "_NET_WM_DESKTOP");
    a_.frame_extents = Intern(c, "_NET_FRAME_EXTENTS");
  }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
      case XCB_MAP_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // A window manager forgets a window's state when it is withdrawn;
        // whoever mapped it again, it is mapped with ours.
        if (tk::Form* f = FormOf(e->window)) {
          Reassert(e->window, f->impl());
          CentreLater(f, c_, root_, a_.frame_extents);
        }
        break;
      }
      case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        // A new window manager adopting the window.
        if (e->parent != root_)
          if (tk::Form* f = FormOf(e->window)) {
            Reassert(e->window, f->impl());
            CentreLater(f, c_, root_, a_.frame_extents);
          }
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->atom == a_.frame_extents) {
          if (tk::Form* f = FormOf(e->window)) CentreLater(f, c_, root_, a_.frame_extents);
          break;
        }
        if (e->atom != a_.wm_state || e->state != XCB_PROPERTY_NEW_VALUE) break;
        tk::Form* f = FormOf(e->window);
        // Mapping an iconic window is how a client asks to be normal again.
        if (f != nullptr && tk::detail::ComesBackFromIconic(f->impl().in_taskbar) &&
            Iconic(e->window)) {
          xcb_map_window(c_, e->window);
          xcb_flush(c_);
        }
        break;
      }
      default:
        break;
    }
    return false;  // Qt handles every event as usual
  }

 private:
  bool Iconic(xcb_window_t window) {
    const auto cookie = xcb_get_property(c_, 0, window, a_.wm_state, a_.wm_state, 0, 1);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c_, cookie, nullptr);
    bool iconic = false;
    if (reply != nullptr && xcb_get_property_value_length(reply) >= 4) {
      std::uint32_t state = 0;
      std::memcpy(&state, xcb_get_property_value(reply), 4);
      iconic = state == 3;  // IconicState
    }
    free(reply);
    return iconic;
  }

  void Send(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
            std::uint32_t d2) {
    xcb_client_message_event_t m{};
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = window;
    m.type = type;
    m.data.data32[0] = d0;
    m.data.data32[1] = d1;
    m.data.data32[2] = d2;
    m.data.data32[3] = 1;  // from an application
    xcb_send_event(c_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&m));
  }

  void Reassert(xcb_window_t window, const tk::Form::Impl& impl) {
    constexpr std::uint32_t kAdd = 1;
    if (impl.topmost) Send(window, a_.net_wm_state, kAdd, a_.above, 0);
    if (!impl.in_taskbar) Send(window, a_.net_wm_state, kAdd, a_.skip_taskbar, a_.skip_pager);
    if (Toy(impl)) {
      Send(window, a_.net_wm_state, kAdd, a_.sticky, 0);
      Send(window, a_.net_wm_desktop, 0xFFFFFFFFu, 1, 0);
    }
    xcb_flush(c_);
  }

  xcb_connection_t* c_;
  xcb_window_t root_;
  Atoms a_{};
};

}  // namespace

void KeepWindowState() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x == nullptr || x->connection() == nullptr) return;
  xcb_connection_t* c = x->connection();
  static StateKeeper keeper(c, ProgramScreen(c)->root);
  QCoreApplication::instance()->installNativeEventFilter(&keeper);
}

}  // namespace pelto::tk::qt::x11
