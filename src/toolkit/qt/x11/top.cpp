// The desktop toy's window is unmanaged (override-redirect): no window
// manager frames, focuses, maximises, floats, lists or unmaps it, whatever
// it makes of Motif hints and states. Nothing keeps such a window above the
// others either, so it keeps its own place: whenever a managed window that
// overlaps it is mapped or raised above it, it restacks itself just above
// the highest of them. Windows of ours (the menu, the dialog's frame) and other clients'
// unmanaged ones (their menus, a compositor's overlay) stay above it.
//
// Where the window manager publishes no work area, the docks' struts are
// the only record of it; their coming and going is a change of the desktop.
// A compositing manager taking the screen is reported too (one that starts
// after the window was mapped may never draw it), and one leaving it.
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <QApplication>
#include <QRect>
#include <QSocketNotifier>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/x11/connection.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt::x11 {

namespace {

std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t w, xcb_window_t* parent) {
  std::vector<xcb_window_t> kids;
  if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
    const xcb_window_t* k = xcb_query_tree_children(tree);
    kids.assign(k, k + xcb_query_tree_children_length(tree));
    if (parent != nullptr) *parent = tree->parent;
    free(tree);
  }
  return kids;
}

class TopKeeper : public QObject {
 public:
  TopKeeper(QWidget& widget, xcb_connection_t* own, std::function<void(bool)> compositor_changed)
      : QObject(&widget),
        widget_(widget),
        c_(own),
        compositor_changed_(std::move(compositor_changed)) {
    screen_ = ProgramScreen(c_);
    WatchCompositor();
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
    const xcb_setup_t* qt = xcb_get_setup(Connection());
    qt_base_ = qt->resource_id_base;
    qt_mask_ = qt->resource_id_mask;
    work_area_ = StrutWorkArea(c_, screen_);
    xcb_flush(c_);
    // Read on the main thread, where the stacking is decided.
    auto* notifier = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
      Drain();
      if (xcb_connection_has_error(c_) != 0) notifier->setEnabled(false);
    });
  }
  ~TopKeeper() override { xcb_disconnect(c_); }

 private:
  // The compositor selection's changes of owner, through XFixes.
  void WatchCompositor() {
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c_, &xcb_xfixes_id);
    if (xfixes == nullptr || !xfixes->present) return;
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        c_, xcb_xfixes_query_version(c_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
        nullptr);
    free(version);
    const std::string name = "_NET_WM_CM_S" + std::to_string(ProgramScreenNumber());
    xcb_xfixes_select_selection_input(c_, screen_->root, Atom(c_, name.c_str()),
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    selection_notify_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
  }

  void Drain() {
    bool restack = false, desktop = false;
    std::optional<bool> compositor;  // the last change of owner: a new one, or none
    for (;;) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) Note(e, restack, desktop, compositor);
      if (compositor && compositor_changed_) compositor_changed_(*compositor);
      if (!restack && !desktop) return;
      if (restack) Restack();
      if (desktop) CheckWorkArea();
      restack = desktop = false;
      compositor.reset();
      // Answers read meanwhile may have queued events the socket no longer
      // signals.
      xcb_generic_event_t* queued = xcb_poll_for_queued_event(c_);
      if (queued == nullptr) return;
      Note(queued, restack, desktop, compositor);
    }
  }

  void Note(xcb_generic_event_t* e, bool& restack, bool& desktop,
            std::optional<bool>& compositor) const {
    if (selection_notify_ != 0 && e->response_type == selection_notify_) {
      const auto* n = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(e);
      // A compositor that ends leaves the selection with its window.
      compositor =
          n->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER && n->owner != XCB_NONE;
      free(e);
      return;
    }
    switch (e->response_type & 0x7f) {
      case XCB_CONFIGURE_NOTIFY:
      case XCB_CIRCULATE_NOTIFY:
        restack = true;
        break;
      case XCB_MAP_NOTIFY:
      case XCB_REPARENT_NOTIFY:
        restack = desktop = true;
        break;
      case XCB_PROPERTY_NOTIFY:  // also a window manager's new list of clients
        restack = desktop = true;
        break;
      case XCB_UNMAP_NOTIFY:
      case XCB_DESTROY_NOTIFY:
        desktop = true;
        break;
      default:  // errors of a restack above a window just gone
        break;
    }
    free(e);
  }

  bool Topmost() const {
    const QWindow* w = widget_.windowHandle();
    return w != nullptr && w->isVisible() && (w->flags() & Qt::WindowStaysOnTopHint);
  }

  bool FromQt(xcb_window_t w) const { return (w & ~qt_mask_) == qt_base_; }

  // The root's children that hold a window of ours: a dialog's frame.
  std::vector<xcb_window_t> OurFrames(xcb_window_t ants) const {
    std::vector<xcb_window_t> frames;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (!w->isVisible() || w->internalWinId() == 0) continue;
      auto id = static_cast<xcb_window_t>(w->internalWinId());
      if (id == ants) continue;
      for (int depth = 0; depth < 8; ++depth) {
        xcb_window_t parent = XCB_NONE;
        Children(c_, id, &parent);
        if (parent == XCB_NONE || parent == screen_->root) break;
        id = parent;
      }
      frames.push_back(id);
    }
    return frames;
  }

  // The root's children that frame a window the window manager lists:
  // some window managers (icewm) make their frames override-redirect too.
  std::vector<xcb_window_t> Frames() const {
    std::vector<xcb_window_t> level, frames;
    const xcb_atom_t list = Atom(c_, "_NET_CLIENT_LIST");
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(
            c_, xcb_get_property(c_, 0, screen_->root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr)) {
      if (r->format == 32) {
        const auto* w = static_cast<const xcb_window_t*>(xcb_get_property_value(r));
        level.assign(w, w + xcb_get_property_value_length(r) / 4);
      }
      free(r);
    }
    // Up one level at a time, every window's question sent before any answer is read.
    for (int depth = 0; depth < 8 && !level.empty(); ++depth) {
      std::vector<xcb_query_tree_cookie_t> asked;
      for (xcb_window_t w : level) asked.push_back(xcb_query_tree(c_, w));
      std::vector<xcb_window_t> next;
      for (std::size_t i = 0; i < asked.size(); ++i) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, asked[i], nullptr);
        if (tree != nullptr) (tree->parent == screen_->root ? frames : next).push_back(level[i]);
        free(tree);
      }
      level = std::move(next);
    }
    return frames;
  }

  // The ants go just above the highest managed window of another client
  // that overlaps them, and below every window of ours above that one.
  void Restack() {
    if (!Topmost()) return;
    const auto ants = static_cast<xcb_window_t>(widget_.internalWinId());
    const std::vector<xcb_window_t> stack = Children(c_, screen_->root, nullptr);  // bottom first
    const auto at = std::find(stack.begin(), stack.end(), ants);
    if (at == stack.end()) return;
    struct Asked {
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Asked> asked;
    asked.reserve(stack.size());
    for (xcb_window_t w : stack)
      asked.push_back({xcb_get_window_attributes(c_, w), xcb_get_geometry(c_, w)});
    std::vector<bool> candidate(stack.size(), false);
    std::vector<std::size_t> framed_or;  // unmanaged: only a window manager's frame counts
    std::vector<QRect> boxes(stack.size());
    for (std::size_t i = 0; i < stack.size(); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(c_, asked[i].attributes, nullptr);
      xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, asked[i].geometry, nullptr);
      if (g != nullptr) {
        const int border = 2 * g->border_width;
        boxes[i] = QRect(g->x, g->y, g->width + border, g->height + border);
      }
      candidate[i] = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE &&
                     a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT && !FromQt(stack[i]);
      if (candidate[i] && a->override_redirect) framed_or.push_back(i);
      free(a);
      free(g);
    }
    const auto ants_at = static_cast<std::size_t>(at - stack.begin());
    const QRect mine = boxes[ants_at];
    const std::vector<xcb_window_t> ours = OurFrames(ants);
    const auto is_ours = [&](std::size_t i) {
      return std::find(ours.begin(), ours.end(), stack[i]) != ours.end();
    };
    if (!framed_or.empty()) {
      const std::vector<xcb_window_t> frames = Frames();
      for (std::size_t i : framed_or)
        candidate[i] =
            is_ours(i) || std::find(frames.begin(), frames.end(), stack[i]) != frames.end();
    }
    // The highest other client's window over the ants' rectangle.
    std::size_t foreign = 0;
    bool any = false;
    for (std::size_t i = 0; i < stack.size(); ++i)
      if (i != ants_at && candidate[i] && !is_ours(i) && boxes[i].intersects(mine))
        foreign = i, any = true;
    // Our lowest window above that one.
    std::size_t own = stack.size();
    for (std::size_t i = any ? foreign + 1 : 0; i < stack.size() && own == stack.size(); ++i)
      if (i != ants_at && candidate[i] && is_ours(i)) own = i;
    // Some window managers (metacity) keep every managed window below the
    // unmanaged ones and put the dialog back under the ants at once: the
    // ants give way to a window of ours once, not in a loop.
    yielded_.erase(std::remove_if(yielded_.begin(), yielded_.end(),
                                  [&](xcb_window_t w) {
                                    return std::find(ours.begin(), ours.end(), w) == ours.end();
                                  }),
                   yielded_.end());
    if (own < ants_at && std::find(yielded_.begin(), yielded_.end(), stack[own]) != yielded_.end())
      own = stack.size();
    std::uint32_t values[2];
    if (own < ants_at) {
      yielded_.push_back(stack[own]);
      values[0] = stack[own];
      values[1] = XCB_STACK_MODE_BELOW;
    } else if (any && foreign > ants_at) {
      values[0] = stack[foreign];
      values[1] = XCB_STACK_MODE_ABOVE;
    } else {
      return;
    }
    xcb_configure_window(c_, ants, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         values);
    xcb_flush(c_);
  }

  void CheckWorkArea() {
    std::optional<QRect> now = StrutWorkArea(c_, screen_);
    if (now == work_area_) return;
    work_area_ = now;
    tk::detail::NoteDesktopChange();
  }

  QWidget& widget_;
  xcb_connection_t* c_;
  const xcb_screen_t* screen_ = nullptr;
  std::uint32_t qt_base_ = 0, qt_mask_ = 0;
  std::optional<QRect> work_area_;
  std::vector<xcb_window_t> yielded_;  // frames of ours the ants went below
  std::function<void(bool)> compositor_changed_;
  std::uint8_t selection_notify_ = 0;  // XFixes' event, where the server has it
};

}  // namespace

void KeepOnTop(QWidget& widget, std::function<void(bool)> compositor_changed) {
  if (Connection() == nullptr || widget.findChild<TopKeeper*>() != nullptr) return;
  xcb_connection_t* own = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(own) != 0) {
    xcb_disconnect(own);
    return;
  }
  new TopKeeper(widget, own, std::move(compositor_changed));
}

std::optional<QRect> WorkAreaFromStruts(qreal device_pixel_ratio) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return std::nullopt;
  std::optional<QRect> area = StrutWorkArea(c, ProgramScreen(c));
  if (!area || device_pixel_ratio == 1) return area;
  // Whole logical pixels inside the native ones.
  const auto in = [device_pixel_ratio](int v) {
    return static_cast<int>(std::ceil(v / device_pixel_ratio));
  };
  const auto out = [device_pixel_ratio](int v) {
    return static_cast<int>(std::floor(v / device_pixel_ratio));
  };
  const int left = in(area->left()), top = in(area->top());
  return QRect(left, top, out(area->right() + 1) - left, out(area->bottom() + 1) - top);
}

}  // namespace pelto::tk::qt::x11
