#include "toolkit/qt/x11/x11.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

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

// Our regions are banded already; saying so spares the server a sort.
// Edges are scaled to the window's device pixels (high-DPI screens), which
// keeps the bands in order.
static void BandedRects(const QRegion& region, qreal dpr, std::vector<DeviceRect>& rects) {
  static_assert(sizeof(DeviceRect) == sizeof(xcb_rectangle_t));
  rects.clear();
  const auto device = [dpr](int v) {
    return dpr == 1 ? v : static_cast<int>(std::lround(v * dpr));
  };
  for (const QRect& r : region) {
    const int x0 = device(r.left()), x1 = device(r.right() + 1);
    const int y0 = device(r.top()), y1 = device(r.bottom() + 1);
    if (x1 <= x0 || y1 <= y0) continue;
    rects.push_back({static_cast<std::int16_t>(x0), static_cast<std::int16_t>(y0),
                     static_cast<std::uint16_t>(x1 - x0), static_cast<std::uint16_t>(y1 - y0)});
  }
}

static void SendShape(xcb_connection_t* c, xcb_window_t window,
                      const std::vector<DeviceRect>* rects, bool input_only) {
  const auto kind = input_only ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
  if (rects == nullptr)
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, kind, window, 0, 0, XCB_NONE);
  else
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                         static_cast<std::uint32_t>(rects->size()),
                         reinterpret_cast<const xcb_rectangle_t*>(rects->data()));
}

bool SetShape(QWidget& widget, const QRegion* region, bool input_only) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || widget.windowHandle() == nullptr) return false;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  if (region == nullptr) {
    SendShape(c, window, nullptr, input_only);
    return true;
  }
  static std::vector<DeviceRect> rects;
  BandedRects(*region, widget.devicePixelRatioF(), rects);
  SendShape(c, window, &rects, input_only);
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

namespace {

// The direct windows' own connection, used on the main thread, where the
// frames are made: a frame hands nothing to Qt's X event reader thread.
// Nothing is selected on it, and it is read only when a frame starts: what
// comes in is the answer a frame waits for and the rare error (a request
// about a window Qt has just destroyed), dropped.
xcb_connection_t* OwnConnection() {
  static xcb_connection_t* own = nullptr;
  static bool tried = false;
  if (tried) return own;
  tried = true;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return nullptr;
  }
  own = c;
  return own;
}

// Whether the X server takes shared memory by file descriptor (MIT-SHM 1.2).
bool SharesMemory(xcb_connection_t* c) {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  if (shm == nullptr || !shm->present) return false;
  xcb_shm_query_version_reply_t* v =
      xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
  const bool fd = v != nullptr && (v->major_version > 1 || v->minor_version >= 2);
  free(v);
  return fd;
}

// A slot's first size, and the most it grows to (the ring four times that):
// a frame of walking ants takes a few dozen KiB; a larger repaint is rare
// and goes in plain puts.
constexpr std::size_t kSlotFirst = 64 * 1024;
constexpr std::size_t kSlotMost = 256 * 1024;

// Whether sequence number a comes no later than b, across the wrap.
bool NoLater(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) <= 0; }

}  // namespace

std::unique_ptr<DirectWindow> DirectWindow::Create(QWidget& widget) {
  xcb_connection_t* qc = Connection();
  if (qc == nullptr || widget.windowHandle() == nullptr) return nullptr;
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const xcb_setup_t* setup = xcb_get_setup(qc);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return nullptr;

  // Once per window, on Qt's connection, which made it: its depth, visual and
  // Qt's event mask. The answers also mean the window exists by the time our
  // own connection's requests about it arrive.
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(qc, xcb_get_geometry(qc, window), nullptr);
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(qc, xcb_get_window_attributes(qc, window), nullptr);
  const std::uint8_t depth = geometry ? geometry->depth : 0;
  const xcb_visualid_t visual = attributes ? attributes->visual : 0;
  const std::uint32_t qt_mask = attributes ? attributes->your_event_mask : 0;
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
  xcb_connection_t* c = OwnConnection();
  if (c == nullptr) return nullptr;

  std::unique_ptr<DirectWindow> w(new DirectWindow);
  w->window_ = window;
  w->depth_ = depth;
  w->format_ = depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
  w->max_request_bytes_ = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  static const bool shares = SharesMemory(c);
  w->shares_ = shares;
  w->shared_.wanted = kSlotFirst;
  w->gc_ = xcb_generate_id(c);
  const std::uint32_t no_exposures = 0;
  xcb_create_gc(c, w->gc_, window, XCB_GC_GRAPHICS_EXPOSURES, &no_exposures);
  // The X server paints the exposures from the background by itself; Qt's
  // reader thread would only wake for them, every frame.
  const std::uint32_t mask = qt_mask & ~std::uint32_t{XCB_EVENT_MASK_EXPOSURE};
  w->masked_at_ = xcb_change_window_attributes(qc, window, XCB_CW_EVENT_MASK, &mask).sequence;
  xcb_flush(qc);
  return w;
}

DirectWindow::~DirectWindow() {
  xcb_connection_t* c = OwnConnection();
  xcb_free_gc(c, gc_);
  if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
  if (shared_.segment != 0) {
    ReleaseAll();
    xcb_shm_detach(c, shared_.segment);
    munmap(shared_.data, shared_.size());
  }
  xcb_flush(c);
}

// The puts read a slot on the X server's own time: the answer to a request
// sent after them says they are done. One fence covers every slot written
// before it, so it is sent only when the next frame's slot has none: once
// a ring turn, which also spares the reads of an answer every frame (xcb
// reads whatever has come before each write).
void DirectWindow::Fence() {
  const std::uint32_t fence = xcb_get_input_focus(OwnConnection()).sequence;
  for (Slot& slot : shared_.ring) {
    if (slot.state != Slot::kWritten) continue;
    slot.state = Slot::kFenced;
    slot.fence = fence;
  }
  shared_.fences.push_back(fence);
}

// The slot may be written again once its fence is answered; the answers are
// taken oldest first, so none is left behind in xcb. The fence went out a
// tick before, with the last frame: its answer has come.
void DirectWindow::Release(Slot& slot) {
  if (slot.state == Slot::kWritten) Fence();
  if (slot.state == Slot::kFenced) {
    xcb_connection_t* c = OwnConnection();
    auto& fences = shared_.fences;
    std::size_t taken = 0;
    for (; taken < fences.size() && NoLater(fences[taken], slot.fence); ++taken) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(c, fences[taken], &reply, &error) == 0)
        reply = xcb_wait_for_reply(c, fences[taken], &error);
      free(reply);
      free(error);
    }
    fences.erase(fences.begin(), fences.begin() + static_cast<std::ptrdiff_t>(taken));
  }
  slot.state = Slot::kFree;
}

void DirectWindow::ReleaseAll() {
  for (Slot& slot : shared_.ring) Release(slot);
}

// A new ring of slots of `slot_size` bytes, once the X server has done
// with the old one.
void DirectWindow::Share(std::size_t slot_size) {
  xcb_connection_t* c = OwnConnection();
  if (shared_.segment != 0) {
    ReleaseAll();
    xcb_shm_detach(c, shared_.segment);
    munmap(shared_.data, shared_.size());
    shared_ = Shared{};
  }
  const std::size_t size = slot_size * kSlots;
  const int fd = memfd_create("pelto-frame", MFD_CLOEXEC);
  void* data = MAP_FAILED;
  if (fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0)
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    if (fd >= 0) close(fd);
    shares_ = false;
    return;
  }
  const std::uint32_t segment = xcb_generate_id(c);
  // The connection sends the descriptor and closes it.
  xcb_generic_error_t* error =
      xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, /*read_only=*/1));
  if (error != nullptr) {
    free(error);
    munmap(data, size);
    shares_ = false;
    return;
  }
  shared_.segment = segment;
  shared_.data = static_cast<std::uint8_t*>(data);
  shared_.slot_size = slot_size;
  shared_.wanted = slot_size;
}

void DirectWindow::SetShape(const QRegion* region, qreal dpr, bool input_only, bool repainted) {
  shape_.set = true;
  shape_.none = region == nullptr;
  shape_.input_only = input_only;
  shape_.repainted = repainted;
  if (region != nullptr) BandedRects(*region, dpr, shape_.rects);
}

bool DirectWindow::BeginRepaint(QSize size, std::uint32_t empty) {
  puts_.clear();
  xcb_connection_t* own = OwnConnection();
  if (shares_) {
    shared_.current = (shared_.current + 1) % kSlots;
    Release(shared_.ring[shared_.current]);
    shared_.used = 0;
    if (shared_.wanted > shared_.slot_size && shared_.wanted <= kSlotMost)
      Share((shared_.wanted + 0xFFFF) & ~std::size_t{0xFFFF});
    shared_.wanted = 0;
    while (xcb_generic_event_t* e = xcb_poll_for_queued_event(own)) free(e);
  } else {
    while (xcb_generic_event_t* e = xcb_poll_for_event(own)) free(e);
  }
  size = size.expandedTo(QSize(1, 1)).boundedTo(QSize(32767, 32767));
  if (pixmap_ != 0 && size == pixmap_size_) return false;
  xcb_connection_t* c = OwnConnection();
  if (pixmap_ != 0) xcb_free_pixmap(c, pixmap_);
  pixmap_ = xcb_generate_id(c);
  pixmap_size_ = size;
  const auto w = static_cast<std::uint16_t>(size.width());
  const auto h = static_cast<std::uint16_t>(size.height());
  xcb_create_pixmap(c, depth_, pixmap_, window_, w, h);
  xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &empty);
  foreground_ = empty;
  const xcb_rectangle_t all{0, 0, w, h};
  xcb_poly_fill_rectangle(c, pixmap_, gc_, 1, &all);
  xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXMAP, &pixmap_);
  clear_all_ = true;
  return true;
}

QImage DirectWindow::Place(QSize size) {
  if (!shares_ || pixmap_ == 0 || size.isEmpty()) return {};
  const auto row_bytes = static_cast<std::size_t>(size.width()) * 4;
  if (shared_.used + row_bytes * static_cast<std::size_t>(size.height()) > shared_.slot_size)
    return {};
  return QImage(SlotData() + shared_.used, size.width(), size.height(),
                static_cast<qsizetype>(row_bytes), format_);
}

void DirectWindow::Fill(const QRect& box, std::uint32_t pixel) {
  if (pixmap_ == 0 || box.isEmpty()) return;
  xcb_connection_t* c = OwnConnection();
  if (depth_ < 32) pixel &= (1u << depth_) - 1;
  if (foreground_ != pixel) xcb_change_gc(c, gc_, XCB_GC_FOREGROUND, &pixel);
  foreground_ = pixel;
  const xcb_rectangle_t r{static_cast<std::int16_t>(box.x()), static_cast<std::int16_t>(box.y()),
                          static_cast<std::uint16_t>(box.width()),
                          static_cast<std::uint16_t>(box.height())};
  xcb_poly_fill_rectangle(c, pixmap_, gc_, 1, &r);
  puts_.push_back(box);
}

void DirectWindow::Put(const QImage& image, QPoint at) {
  xcb_connection_t* c = OwnConnection();
  const int width = image.width();
  const auto row_bytes = static_cast<std::size_t>(width) * 4;
  if (pixmap_ == 0 || width <= 0 || image.height() <= 0 ||
      static_cast<std::size_t>(image.bytesPerLine()) != row_bytes)
    return;
  puts_.push_back(QRect(at, image.size()));
  const std::size_t bytes = row_bytes * static_cast<std::size_t>(image.height());
  if (shares_) {
    shared_.wanted += bytes;
    if (shared_.used + bytes <= shared_.slot_size) {
      // Composed where Place put it, the pixels are there already.
      std::uint8_t* to = SlotData() + shared_.used;
      if (image.constBits() != to) std::memcpy(to, image.constBits(), bytes);
      const auto w = static_cast<std::uint16_t>(width);
      const auto h = static_cast<std::uint16_t>(image.height());
      xcb_shm_put_image(c, pixmap_, gc_, w, h, 0, 0, w, h, static_cast<std::int16_t>(at.x()),
                        static_cast<std::int16_t>(at.y()), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP,
                        /*send_event=*/0, shared_.segment,
                        static_cast<std::uint32_t>(SlotData() - shared_.data + shared_.used));
      shared_.used += bytes;
      return;
    }
  }
  // A put larger than the server takes goes in bands of rows.
  constexpr std::size_t kHeader = 24;
  const int rows_per_put =
      std::max(1, static_cast<int>((max_request_bytes_ - kHeader) / row_bytes));
  for (int y = 0; y < image.height(); y += rows_per_put) {
    const int rows = std::min(rows_per_put, image.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap_, gc_, static_cast<std::uint16_t>(width),
                  static_cast<std::uint16_t>(rows), static_cast<std::int16_t>(at.x()),
                  static_cast<std::int16_t>(at.y() + y), 0, depth_,
                  static_cast<std::uint32_t>(row_bytes * static_cast<std::size_t>(rows)),
                  image.constScanLine(y));
  }
}

// The new pixels are in the background before the shape changes; then the
// boxes put are shown. Where they cover the new shape, the slivers it
// uncovers are left to them: the X server's own fill of those, clipped to
// the shape's hundreds of rectangles, would cost it as much again.
void DirectWindow::Flush() {
  xcb_connection_t* c = OwnConnection();
  if (shape_.set) {
    const bool covered = shape_.repainted && !shape_.input_only && !clear_all_;
    const std::uint32_t none = XCB_BACK_PIXMAP_NONE;
    if (covered) xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXMAP, &none);
    SendShape(c, window_, shape_.none ? nullptr : &shape_.rects, shape_.input_only);
    // Set once, the input shape stays as it was: after input shapes alone,
    // it goes back to following the bounding one.
    if (!shape_.input_only && input_shaped_) SendShape(c, window_, nullptr, true);
    input_shaped_ = shape_.input_only;
    if (covered) xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXMAP, &pixmap_);
    shape_.set = false;
  }
  if (clear_all_) {
    xcb_clear_area(c, 0, window_, 0, 0, 0, 0);
    clear_all_ = false;
  } else {
    for (const QRect& r : puts_)
      xcb_copy_area(c, pixmap_, window_, gc_, static_cast<std::int16_t>(r.x()),
                    static_cast<std::int16_t>(r.y()), static_cast<std::int16_t>(r.x()),
                    static_cast<std::int16_t>(r.y()), static_cast<std::uint16_t>(r.width()),
                    static_cast<std::uint16_t>(r.height()));
  }
  puts_.clear();
  if (shared_.used > 0) shared_.ring[shared_.current].state = Slot::kWritten;
  if (shared_.ring[(shared_.current + 1) % kSlots].state == Slot::kWritten) Fence();
  xcb_flush(c);
}

void DirectWindow::Sync() {
  xcb_connection_t* c = OwnConnection();
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Qt selects its window's exposures again whenever it sets the window's
// flags; they are taken out again at the first one.
bool DirectWindow::Filter(void* message) {
  auto* event = static_cast<xcb_generic_event_t*>(message);
  if ((event->response_type & 0x7F) != XCB_EXPOSE) return false;
  const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
  if (e->window != window_) return false;
  xcb_connection_t* qc = Connection();
  if (qc != nullptr && static_cast<std::int32_t>(event->full_sequence - masked_at_) > 0) {
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(qc, xcb_get_window_attributes(qc, window_), nullptr);
    if (a != nullptr) {
      const std::uint32_t mask = a->your_event_mask & ~std::uint32_t{XCB_EVENT_MASK_EXPOSURE};
      masked_at_ = xcb_change_window_attributes(qc, window_, XCB_CW_EVENT_MASK, &mask).sequence;
      xcb_flush(qc);
    }
    free(a);
  }
  return true;
}

bool OnXWayland() {
  if (Connection() == nullptr) return false;
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr && s->name().startsWith(QLatin1String("XWAYLAND"));
}

bool OnPlainX11() { return Connection() != nullptr && !OnXWayland(); }

}  // namespace pelto::tk::qt::x11
