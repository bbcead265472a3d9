#include "toolkit/qt/x11/x11.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include "toolkit/qt/x11/connection.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace pelto::tk::qt::x11 {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (reply == nullptr) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  free(reply);
  return atom;
}

xcb_connection_t* Connection() {
  if (qGuiApp == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x ? x->connection() : nullptr;
}

int ProgramScreenNumber() {
  int screen = 0;
  char* host = nullptr;
  int display = 0;
  if (xcb_parse_display(nullptr, &host, &display, &screen) == 0) screen = 0;
  free(host);
  return screen;
}

const xcb_screen_t* ProgramScreen(xcb_connection_t* c) {
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = ProgramScreenNumber(); i > 0 && it.rem > 1; --i) xcb_screen_next(&it);
  return it.data;
}

std::optional<QRect> StrutWorkArea(xcb_connection_t* c, const xcb_screen_t* screen) {
  const xcb_window_t root = screen->root;
  const xcb_atom_t workarea = Atom(c, "_NET_WORKAREA");
  const xcb_atom_t partial = Atom(c, "_NET_WM_STRUT_PARTIAL");
  const xcb_atom_t strut = Atom(c, "_NET_WM_STRUT");
  xcb_get_property_reply_t* published = xcb_get_property_reply(
      c, xcb_get_property(c, 0, root, workarea, XCB_ATOM_CARDINAL, 0, 4), nullptr);
  const bool has_workarea = published && xcb_get_property_value_length(published) >= 16;
  free(published);
  if (has_workarea) return std::nullopt;
  // Docks are the root's children or, where the window manager frames them,
  // its grandchildren; each request goes out before any answer is read.
  std::vector<xcb_window_t> windows;
  if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    windows.assign(kids, kids + xcb_query_tree_children_length(tree));
    free(tree);
  }
  std::vector<xcb_query_tree_cookie_t> below;
  for (xcb_window_t w : windows) below.push_back(xcb_query_tree(c, w));
  for (const auto& cookie : below) {
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, cookie, nullptr)) {
      const xcb_window_t* kids = xcb_query_tree_children(tree);
      windows.insert(windows.end(), kids, kids + xcb_query_tree_children_length(tree));
      free(tree);
    }
  }
  struct Asked {
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t partial, strut;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (xcb_window_t w : windows)
    asked.push_back({xcb_get_window_attributes(c, w),
                     xcb_get_property(c, 0, w, partial, XCB_ATOM_CARDINAL, 0, 12),
                     xcb_get_property(c, 0, w, strut, XCB_ATOM_CARDINAL, 0, 4)});
  // left, right, top, bottom, as every window manager sums them up: the
  // widest strip reserved at each edge.
  std::uint32_t edges[4] = {0, 0, 0, 0};
  bool any = false;
  for (const Asked& a : asked) {
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, a.attributes, nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    free(attributes);
    std::uint32_t values[4] = {0, 0, 0, 0};
    bool found = false;
    for (const auto& cookie : {a.partial, a.strut}) {
      xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
      if (!found && reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        std::memcpy(values, xcb_get_property_value(reply), sizeof values);
        found = true;
      }
      free(reply);
    }
    if (!shown || !found) continue;
    any = true;
    for (int i = 0; i < 4; ++i) edges[i] = std::max(edges[i], values[i]);
  }
  if (!any) return std::nullopt;
  const int w = screen->width_in_pixels, h = screen->height_in_pixels;
  const auto clamp = [](std::uint32_t v, int most) {
    return static_cast<int>(std::min<std::uint32_t>(v, static_cast<std::uint32_t>(most)));
  };
  const int left = clamp(edges[0], w), right = clamp(edges[1], w - left);
  const int top = clamp(edges[2], h), bottom = clamp(edges[3], h - top);
  return QRect(left, top, w - left - right, h - top - bottom);
}

void SkipTaskbar(QWidget& widget) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  // Qt keeps states already on an unmapped window when it adds its own.
  const xcb_atom_t states[] = {Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                               Atom(c, "_NET_WM_STATE_SKIP_PAGER")};
  xcb_change_property(c, XCB_PROP_MODE_APPEND, window, Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 32,
                      2, states);
  // mutter lists a dialog in the taskbar, whatever its state says, unless it
  // has a managed window to belong to, and the one ours would belong to, the
  // ants' window, is unmanaged. Typed a normal window first, it is kept out;
  // the window managers that read every type (i3, awesome) still float it as
  // the dialog it is next.
  const xcb_atom_t type = Atom(c, "_NET_WM_WINDOW_TYPE");
  const xcb_atom_t dialog = Atom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
  bool is_dialog = false;
  if (xcb_get_property_reply_t* r = xcb_get_property_reply(
          c, xcb_get_property(c, 0, window, type, XCB_ATOM_ATOM, 0, 16), nullptr)) {
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    const int n = r->format == 32 ? xcb_get_property_value_length(r) / 4 : 0;
    is_dialog = std::find(types, types + n, dialog) != types + n;
    free(r);
  }
  if (is_dialog) {
    const xcb_atom_t types[] = {Atom(c, "_NET_WM_WINDOW_TYPE_NORMAL"), dialog};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, type, XCB_ATOM_ATOM, 32, 2, types);
  }
  xcb_flush(c);
}

void MoveAndCloseOnly(QWidget& widget) {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return;
  // _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
  constexpr std::uint32_t kFunctions = 1, kDecorations = 2;
  constexpr std::uint32_t kMove = 4, kClose = 32;
  constexpr std::uint32_t kBorder = 2, kTitle = 8, kMenu = 16;
  const std::uint32_t hints[] = {kFunctions | kDecorations, kMove | kClose,
                                 kBorder | kTitle | kMenu, 0, 0};
  const xcb_atom_t atom = Atom(c, "_MOTIF_WM_HINTS");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.winId()), atom,
                      atom, 32, 5, hints);
  xcb_flush(c);
}

bool SetShape(QWidget& widget, const QRegion* region, bool input_only) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || widget.windowHandle() == nullptr) return false;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const auto kind = input_only ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
  if (region == nullptr) {
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_NONE);
    return true;
  }
  // Our regions are banded already; saying so spares the server a sort.
  // Edges are scaled to the window's device pixels (high-DPI screens), which
  // keeps the bands in order.
  static std::vector<xcb_rectangle_t> rects;
  rects.clear();
  const qreal dpr = widget.devicePixelRatioF();
  const auto device = [dpr](int v) {
    return dpr == 1 ? v : static_cast<int>(std::lround(v * dpr));
  };
  for (const QRect& r : *region) {
    const int x0 = device(r.left()), x1 = device(r.right() + 1);
    const int y0 = device(r.top()), y1 = device(r.bottom() + 1);
    if (x1 <= x0 || y1 <= y0) continue;
    rects.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                     static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
  }
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                       static_cast<std::uint32_t>(rects.size()), rects.data());
  return true;
}

std::string DisplayProblem() {
  const char* env = std::getenv("DISPLAY");
  if (env == nullptr || *env == '\0') return "(DISPLAY is not set)";
  const std::string name = env;
  int preferred = 0;
  xcb_connection_t* c = xcb_connect(env, &preferred);
  std::string problem;
  if (xcb_connection_has_error(c) != 0) {
    problem = name;
  } else {
    // Qt paints into the root visual; only true colour of 15 bits or more
    // has an image format it can paint with.
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < preferred && it.rem > 0; ++i) xcb_screen_next(&it);
    if (it.rem > 0) {
      const xcb_screen_t* screen = it.data;
      const xcb_visualtype_t* root = nullptr;
      for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem > 0 && !root;
           xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem > 0; xcb_visualtype_next(&v))
          if (v.data->visual_id == screen->root_visual) root = v.data;
      const bool true_colour = root != nullptr && (root->_class == XCB_VISUAL_CLASS_TRUE_COLOR ||
                                                   root->_class == XCB_VISUAL_CLASS_DIRECT_COLOR);
      if (!true_colour || screen->root_depth < 15)
        problem = name + " (depth " + std::to_string(screen->root_depth) + ", no true colour)";
    } else {
      problem = name + " (no such screen)";
    }
  }
  xcb_disconnect(c);
  return problem;
}

bool CompositorRunning() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return false;
  const std::string name = "_NET_WM_CM_S" + std::to_string(ProgramScreenNumber());
  const auto cookie = xcb_get_selection_owner(c, Atom(c, name.c_str()));
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, cookie, nullptr);
  const bool owned = reply != nullptr && reply->owner != XCB_NONE;
  free(reply);
  return owned;
}

std::unique_ptr<DirectWindow> DirectWindow::Create(QWidget& widget,
                                                   std::function<void(const QRect&)> exposed) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || widget.windowHandle() == nullptr) return nullptr;
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return nullptr;

  // Once per window: its depth and visual, to know the layout of a pixel.
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const std::uint8_t depth = geometry ? geometry->depth : 0;
  const xcb_visualid_t visual = attributes ? attributes->visual : 0;
  free(geometry);
  free(attributes);
  if (depth != 24 && depth != 32) return nullptr;

  int bits_per_pixel = 0;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == depth) bits_per_pixel = f.data->bits_per_pixel;
  if (bits_per_pixel != 32) return nullptr;
  bool rgb = false;
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s))
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == visual)
          rgb = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
  if (!rgb) return nullptr;

  std::unique_ptr<DirectWindow> w(new DirectWindow);
  w->connection_ = c;
  w->window_ = window;
  w->depth_ = depth;
  w->format_ = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  w->max_request_bytes_ = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  w->exposed_ = std::move(exposed);
  w->gc_ = xcb_generate_id(c);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(c, w->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  return w;
}

DirectWindow::~DirectWindow() {
  if (Connection() == connection_) xcb_free_gc(static_cast<xcb_connection_t*>(connection_), gc_);
}

void DirectWindow::BeginRepaint() {
  starting_ = true;
  puts_.clear();
}

void DirectWindow::Put(const QImage& image, QPoint at) {
  auto* c = static_cast<xcb_connection_t*>(connection_);
  const int width = image.width();
  const auto row_bytes = static_cast<std::size_t>(width) * 4;
  if (width <= 0 || image.height() <= 0 ||
      static_cast<std::size_t>(image.bytesPerLine()) != row_bytes)
    return;
  // A put larger than the server takes goes in bands of rows.
  constexpr std::size_t kHeader = 24;
  const int rows_per_put =
      std::max(1, static_cast<int>((max_request_bytes_ - kHeader) / row_bytes));
  for (int y = 0; y < image.height(); y += rows_per_put) {
    const int rows = std::min(rows_per_put, image.height() - y);
    const xcb_void_cookie_t put =
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(at.x()),
                      static_cast<std::int16_t>(at.y() + y), 0, depth_,
                      static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(rows)),
                      image.constScanLine(y));
    if (starting_) repaint_sequence_ = put.sequence, starting_ = false;
  }
  puts_.push_back(QRect(at, image.size()));
}

void DirectWindow::Flush() { xcb_flush(static_cast<xcb_connection_t*>(connection_)); }

bool DirectWindow::Filter(void* message) {
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_EXPOSE) return false;
  const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
  if (e->window != window_) return false;
  const QRect area(e->x, e->y, e->width, e->height);
  // The server numbers an event by the last request it had done when the
  // event arose: an exposure from before our last repaint's first put, inside
  // what that repaint put, shows our pixels already (the slivers a new shape
  // uncovers, every frame).
  const bool before = static_cast<std::int32_t>(event->full_sequence - repaint_sequence_) < 0;
  if (before) {
    // Mostly inside one of the boxes put: that answers without a region.
    for (const QRect& put : puts_)
      if (put.contains(area)) return true;
    QRegion left(area);
    for (const QRect& put : puts_) left -= put;
    if (left.isEmpty()) return true;
  }
  if (exposed_) exposed_(area);
  return true;
}

bool OnXWayland() {
  if (Connection() == nullptr) return false;
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr && s->name().startsWith(QLatin1String("XWAYLAND"));
}

bool OnPlainX11() { return Connection() != nullptr && !OnXWayland(); }

}  // namespace pelto::tk::qt::x11
