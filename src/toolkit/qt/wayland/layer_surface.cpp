// The layer surface: its own wl_display connection, read when Qt's event
// loop sees the socket readable, and wl_shm buffers that are reused once the
// compositor releases them.
#include "toolkit/qt/wayland/layer_surface.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "fractional-scale-v1-client-protocol.h"
#include "toolkit/toolkit.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace pelto::tk::qt::wl {

namespace {
constexpr std::uint32_t kLayerTop = 2;
constexpr std::uint32_t kAnchorBottom = 2, kAnchorLeft = 4, kAnchorRight = 8;
constexpr std::size_t kMaxBuffers = 3;
LayerSurface* g_pointer_over = nullptr;  // the surface the pointer is on, if ours
}  // namespace

struct LayerSurface::Globals {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  zwlr_layer_shell_v1* shell = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* surface = nullptr;
  zwlr_layer_surface_v1* layer = nullptr;
  wp_viewporter* viewporter = nullptr;
  wp_fractional_scale_manager_v1* fractions = nullptr;
  wp_viewport* viewport = nullptr;
  wp_fractional_scale_v1* fraction = nullptr;
  std::uint32_t preferred = 0;  // the compositor's scale for the surface, in 120ths
  struct Output {
    wl_output* output;
    std::uint32_t name;
    int scale;
  };
  std::vector<Output> outputs;
  std::vector<wl_output*> entered;  // the outputs the surface is on
  std::uint32_t configure_serial = 0;
  bool ack_pending = false;
  bool closed = false;
  QPoint at;  // the pointer on the surface
  QMetaObject::Connection about_to_block;
};

struct LayerSurface::Buffer {
  wl_buffer* buffer = nullptr;
  void* data = nullptr;
  std::size_t bytes = 0;
  int width = 0, height = 0;  // the surface's, in its own pixels
  int scale = 120;            // buffer pixels across 120 of them
  bool busy = false;          // the compositor holds it
  bool stale = false;         // of an old size: dropped once released
  QRegion missed;             // changed since it was last drawn
  ~Buffer() {
    if (buffer) wl_buffer_destroy(buffer);
    if (data) munmap(data, bytes);
  }
  // Where the surface's pixel v starts in the buffer: every pixel of the
  // buffer belongs to one of the surface's, in their own colour.
  int Map(int v) const { return v * scale / 120; }
  QImage Image() {
    return QImage(static_cast<uchar*>(data), Map(width), Map(height), Map(width) * 4,
                  QImage::Format_ARGB32_Premultiplied);
  }
};

struct Listeners {
  static void Global(void* data, wl_registry* r, std::uint32_t name, const char* iface,
                     std::uint32_t version) {
    auto& s = *static_cast<LayerSurface*>(data);
    auto& g = *s.g_;
    const auto is = [&](const wl_interface& i) { return std::strcmp(iface, i.name) == 0; };
    if (is(wl_compositor_interface) && version >= 4)
      g.compositor =
          static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
    else if (is(wl_shm_interface))
      g.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
    else if (is(wl_seat_interface) && g.seat == nullptr)
      g.seat = static_cast<wl_seat*>(
          wl_registry_bind(r, name, &wl_seat_interface, std::min<std::uint32_t>(version, 5)));
    else if (is(zwlr_layer_shell_v1_interface))
      g.shell = static_cast<zwlr_layer_shell_v1*>(
          wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
    else if (is(wp_viewporter_interface))
      g.viewporter =
          static_cast<wp_viewporter*>(wl_registry_bind(r, name, &wp_viewporter_interface, 1));
    else if (is(wp_fractional_scale_manager_v1_interface))
      g.fractions = static_cast<wp_fractional_scale_manager_v1*>(
          wl_registry_bind(r, name, &wp_fractional_scale_manager_v1_interface, 1));
    else if (is(wl_output_interface)) {
      auto* o = static_cast<wl_output*>(
          wl_registry_bind(r, name, &wl_output_interface, std::min<std::uint32_t>(version, 2)));
      g.outputs.push_back({o, name, 1});
      wl_output_add_listener(o, &kOutput, &s);
    }
  }
  static void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
    auto& s = *static_cast<LayerSurface*>(data);
    auto& g = *s.g_;
    for (auto it = g.outputs.begin(); it != g.outputs.end(); ++it) {
      if (it->name != name) continue;
      std::erase(g.entered, it->output);
      wl_output_destroy(it->output);
      g.outputs.erase(it);
      s.FollowScale();
      return;
    }
  }
  static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};

  static void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t, std::int32_t, const char*, const char*, std::int32_t) {}
  static void OutputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t,
                         std::int32_t) {}
  static void OutputDone(void* data, wl_output*) {
    static_cast<LayerSurface*>(data)->FollowScale();
  }
  static void OutputScale(void* data, wl_output* output, std::int32_t factor) {
    for (auto& o : static_cast<LayerSurface*>(data)->g_->outputs)
      if (o.output == output) o.scale = std::max(1, factor);
  }
  static constexpr wl_output_listener kOutput = {OutputGeometry, OutputMode, OutputDone,
                                                 OutputScale,    nullptr,    nullptr};  // v4's

  static void SurfaceEnter(void* data, wl_surface*, wl_output* output) {
    auto& s = *static_cast<LayerSurface*>(data);
    s.g_->entered.push_back(output);
    s.FollowScale();
  }
  static void SurfaceLeave(void* data, wl_surface*, wl_output* output) {
    auto& s = *static_cast<LayerSurface*>(data);
    std::erase(s.g_->entered, output);
    s.FollowScale();
  }
  static constexpr wl_surface_listener kSurface = {SurfaceEnter, SurfaceLeave};

  static void Preferred(void* data, wp_fractional_scale_v1*, std::uint32_t scale) {
    auto& s = *static_cast<LayerSurface*>(data);
    s.g_->preferred = scale;
    s.FollowScale();
  }
  static constexpr wp_fractional_scale_v1_listener kFraction = {Preferred};

  static void Configure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t w,
                        std::uint32_t) {
    auto& s = *static_cast<LayerSurface*>(data);
    s.g_->configure_serial = serial;
    s.g_->ack_pending = true;
    if (w > 0 && static_cast<int>(w) != s.width_) {
      s.width_ = static_cast<int>(w);
      for (auto& b : s.buffers_) b->stale = true;
    }
    const bool was = s.configured_;
    s.configured_ = true;
    if (!was && s.waiting_ && s.handlers_.ready) s.handlers_.ready();
  }
  static void Closed(void* data, zwlr_layer_surface_v1*) {
    auto& s = *static_cast<LayerSurface*>(data);
    s.g_->closed = true;
  }
  static constexpr zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};

  static void Release(void* data, wl_buffer* buffer) {
    auto& s = *static_cast<LayerSurface*>(data);
    for (auto it = s.buffers_.begin(); it != s.buffers_.end(); ++it) {
      if ((*it)->buffer != buffer) continue;
      (*it)->busy = false;
      if ((*it)->stale) s.buffers_.erase(it);
      break;
    }
    if (s.waiting_ && s.handlers_.ready) s.handlers_.ready();
  }
  static constexpr wl_buffer_listener kBuffer = {Release};

  static void Enter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                    wl_fixed_t y) {
    auto& s = *static_cast<LayerSurface*>(data);
    if (surface != s.g_->surface) return;
    g_pointer_over = &s;
    s.g_->at = QPoint(static_cast<int>(std::floor(wl_fixed_to_double(x))),
                      static_cast<int>(std::floor(wl_fixed_to_double(y))));
  }
  static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    if (g_pointer_over == data) g_pointer_over = nullptr;
  }
  static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    auto& s = *static_cast<LayerSurface*>(data);
    s.g_->at = QPoint(static_cast<int>(std::floor(wl_fixed_to_double(x))),
                      static_cast<int>(std::floor(wl_fixed_to_double(y))));
  }
  static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    auto& s = *static_cast<LayerSurface*>(data);
    if (g_pointer_over != &s || !s.handlers_.button) return;
    int b = 0;
    if (button == BTN_LEFT) b = tk::kLeftButton;
    if (button == BTN_RIGHT) b = tk::kRightButton;
    if (button == BTN_MIDDLE) b = tk::kMiddleButton;
    s.presses_.push_back({b, state == WL_POINTER_BUTTON_STATE_PRESSED, s.g_->at});
  }
  static void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
  static void Frame(void*, wl_pointer*) {}
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
  static void AxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
  static constexpr wl_pointer_listener kPointer = {
      Enter, Leave,      Motion,   Button,       Axis,
      Frame, AxisSource, AxisStop, AxisDiscrete, nullptr};  // v8's, never sent to v5

  static void Capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto& s = *static_cast<LayerSurface*>(data);
    if ((caps & WL_SEAT_CAPABILITY_POINTER) && s.g_->pointer == nullptr) {
      s.g_->pointer = wl_seat_get_pointer(seat);
      wl_pointer_add_listener(s.g_->pointer, &kPointer, &s);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && s.g_->pointer != nullptr) {
      wl_pointer_destroy(s.g_->pointer);
      s.g_->pointer = nullptr;
      if (g_pointer_over == &s) g_pointer_over = nullptr;
    }
  }
  static void SeatName(void*, wl_seat*, const char*) {}
  static constexpr wl_seat_listener kSeat = {Capabilities, SeatName};
};

std::unique_ptr<LayerSurface> LayerSurface::Create(Handlers handlers, int height) {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') return nullptr;
  std::unique_ptr<LayerSurface> s(new LayerSurface);
  s->handlers_ = std::move(handlers);
  if (!s->Connect(height)) return nullptr;
  return s;
}

bool LayerSurface::Connect(int height) {
  g_ = std::make_unique<Globals>();
  Globals& g = *g_;
  g.display = wl_display_connect(nullptr);
  if (g.display == nullptr) return false;
  g.registry = wl_display_get_registry(g.display);
  wl_registry_add_listener(g.registry, &Listeners::kRegistry, this);
  if (wl_display_roundtrip(g.display) < 0) return false;
  if (!g.compositor || !g.shm || !g.seat || !g.shell) return false;
  wl_seat_add_listener(g.seat, &Listeners::kSeat, this);
  g.surface = wl_compositor_create_surface(g.compositor);
  wl_surface_add_listener(g.surface, &Listeners::kSurface, this);
  // A fractional scale needs both: the compositor's word for it, and a
  // buffer of the output's pixels shown at the surface's size.
  if (g.viewporter && g.fractions) {
    g.viewport = wp_viewporter_get_viewport(g.viewporter, g.surface);
    g.fraction = wp_fractional_scale_manager_v1_get_fractional_scale(g.fractions, g.surface);
    wp_fractional_scale_v1_add_listener(g.fraction, &Listeners::kFraction, this);
  }
  g.layer = zwlr_layer_shell_v1_get_layer_surface(g.shell, g.surface, nullptr, kLayerTop, "pelto");
  zwlr_layer_surface_v1_add_listener(g.layer, &Listeners::kLayer, this);
  zwlr_layer_surface_v1_set_anchor(g.layer, kAnchorBottom | kAnchorLeft | kAnchorRight);
  zwlr_layer_surface_v1_set_keyboard_interactivity(g.layer, 0);
  rows_ = std::max(1, height);
  Resize();
  // Nothing takes the pointer until the first frame says where the ants are.
  wl_region* none = wl_compositor_create_region(g.compositor);
  wl_surface_set_input_region(g.surface, none);
  wl_region_destroy(none);
  wl_surface_commit(g.surface);
  if (wl_display_roundtrip(g.display) < 0 || !configured_ || g.closed || width_ <= 0) return false;
  notifier_ =
      std::make_unique<QSocketNotifier>(wl_display_get_fd(g.display), QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
  writable_ =
      std::make_unique<QSocketNotifier>(wl_display_get_fd(g.display), QSocketNotifier::Write);
  writable_->setEnabled(false);
  QObject::connect(writable_.get(), &QSocketNotifier::activated, [this] { Flush(); });
  // Events read along with a reply elsewhere wait in the queue, not on the
  // socket.
  if (auto* loop = QAbstractEventDispatcher::instance())
    g.about_to_block = QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, [this] {
      if (failed_) return;
      if (wl_display_dispatch_pending(g_->display) < 0)
        Fail();
      else
        Flush();
      HandOn();
    });
  return true;
}

LayerSurface::~LayerSurface() {
  if (g_pointer_over == this) g_pointer_over = nullptr;
  notifier_.reset();
  writable_.reset();
  if (!g_) return;
  Globals& g = *g_;
  QObject::disconnect(g.about_to_block);
  buffers_.clear();
  if (g.fraction) wp_fractional_scale_v1_destroy(g.fraction);
  if (g.viewport) wp_viewport_destroy(g.viewport);
  if (g.fractions) wp_fractional_scale_manager_v1_destroy(g.fractions);
  if (g.viewporter) wp_viewporter_destroy(g.viewporter);
  if (g.layer) zwlr_layer_surface_v1_destroy(g.layer);
  if (g.surface) wl_surface_destroy(g.surface);
  if (g.pointer) wl_pointer_destroy(g.pointer);
  if (g.shell) zwlr_layer_shell_v1_destroy(g.shell);
  if (g.seat) wl_seat_destroy(g.seat);
  for (const auto& o : g.outputs) wl_output_destroy(o.output);
  if (g.shm) wl_shm_destroy(g.shm);
  if (g.compositor) wl_compositor_destroy(g.compositor);
  if (g.registry) wl_registry_destroy(g.registry);
  // No flush: the compositor drops all a client had when it goes.
  if (g.display) wl_display_disconnect(g.display);
}

void LayerSurface::Dispatch() {
  if (failed_) return;
  if (wl_display_dispatch(g_->display) < 0 || g_->closed) Fail();
  HandOn();
}

void LayerSurface::HandOn() {
  while (!presses_.empty() && !failed_) {
    const Press p = presses_.front();
    presses_.erase(presses_.begin());
    if (handlers_.button) handlers_.button(p.button, p.down, p.at);
  }
}

// A full socket is a busy compositor, not a lost one: what is queued goes
// once it drains.
void LayerSurface::Flush() {
  if (failed_) return;
  if (wl_display_flush(g_->display) >= 0) {
    if (!blocked_) return;
    blocked_ = false;
    writable_->setEnabled(false);
    if (waiting_ && handlers_.ready) handlers_.ready();
    return;
  }
  // A fatal error keeps its errno, which may be EAGAIN too.
  if (errno != EAGAIN || wl_display_get_error(g_->display) != 0) {
    Fail();
    return;
  }
  Block();
}

void LayerSurface::Block() {
  blocked_ = true;
  writable_->setEnabled(true);
}

// Frames wait while the socket is more than a quarter full (then it no
// longer polls writable): libwayland gives up on the connection when a
// request finds both its own small buffer and the socket full, and a frame's
// input region alone can fill its buffer.
bool LayerSurface::Roomy() {
  if (blocked_) return false;
  pollfd p{wl_display_get_fd(g_->display), POLLOUT, 0};
  if (poll(&p, 1, 0) == 1 && (p.revents & POLLOUT)) return true;
  Block();
  return false;
}

void LayerSurface::Fail() {
  if (failed_) return;
  failed_ = true;
  notifier_->setEnabled(false);
  writable_->setEnabled(false);
  if (g_pointer_over == this) g_pointer_over = nullptr;
  if (handlers_.lost) handlers_.lost();
}

void LayerSurface::Place(int height, int above_bottom) {
  height = std::max(1, height);
  if (height == rows_ && above_bottom == above_bottom_) return;
  rows_ = height;
  if (above_bottom != above_bottom_) {
    above_bottom_ = above_bottom;
    zwlr_layer_surface_v1_set_margin(g_->layer, 0, 0, above_bottom_, 0);
  }
  Resize();
  input_dirty_ = true;
}

// At a fractional scale the surface is a whole number of the output's pixels
// high, or the compositor would stretch its buffer: it takes a few rows more
// above the form's.
void LayerSurface::Resize() {
  int step = 1;
  if (scale_ % 120 != 0) step = 120 / std::gcd(scale_, 120);
  const int height = (rows_ + step - 1) / step * step;
  // New rows under the same height move the form's pixels in the buffers.
  if (height == height_ && rows_ == sized_rows_) return;
  sized_rows_ = rows_;
  for (auto& b : buffers_) b->stale = true;
  changed_ = QRect(0, 0, width_, rows_);
  if (height == height_) return;
  height_ = height;
  zwlr_layer_surface_v1_set_size(g_->layer, 0, static_cast<std::uint32_t>(height_));
}

void LayerSurface::SetInput(const QRegion& region) {
  input_ = region;
  input_dirty_ = true;
}

void LayerSurface::SetInputOverride(std::optional<QRegion> region) {
  input_override_ = std::move(region);
  input_dirty_ = true;
}

bool LayerSurface::Ready() const { return configured_ && !failed_; }

LayerSurface::Buffer* LayerSurface::FreeBuffer() {
  std::erase_if(buffers_, [](const auto& b) { return b->stale && !b->busy; });
  for (auto& b : buffers_)
    if (!b->busy && !b->stale) return b.get();
  if (buffers_.size() >= kMaxBuffers) return nullptr;
  auto b = std::make_unique<Buffer>();
  b->width = width_;
  b->height = height_;
  b->scale = scale_;
  const int w = b->Map(width_), h = b->Map(height_);
  b->bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
  const int fd = memfd_create("pelto-ants", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  if (ftruncate(fd, static_cast<off_t>(b->bytes)) != 0) {
    close(fd);
    return nullptr;
  }
  b->data = mmap(nullptr, b->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (b->data == MAP_FAILED) {
    b->data = nullptr;
    close(fd);
    return nullptr;
  }
  wl_shm_pool* pool = wl_shm_create_pool(g_->shm, fd, static_cast<std::int32_t>(b->bytes));
  b->buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  wl_buffer_add_listener(b->buffer, &Listeners::kBuffer, this);
  buffers_.push_back(std::move(b));
  return buffers_.back().get();
}

std::optional<QRegion> LayerSurface::Begin(const QRegion& changed) {
  current_ = nullptr;
  changed_ += changed;
  for (auto& b : buffers_) b->missed += changed;
  if (!Ready() || !shown_ || !Roomy()) {
    waiting_ = true;
    return std::nullopt;
  }
  current_ = FreeBuffer();
  if (current_ == nullptr) {
    waiting_ = true;  // drawn again when one comes back
    return std::nullopt;
  }
  waiting_ = false;
  // A new buffer is transparent throughout: it needs only what changed.
  QRegion area = current_->missed.isEmpty() ? changed_ : current_->missed;
  current_->missed = QRegion();
  return area & QRect(0, 0, width_, rows_);
}

void LayerSurface::Put(const QImage& image, QPoint at) {
  if (current_ == nullptr) return;
  const Buffer& b = *current_;
  QImage to = current_->Image();
  const QPoint in = at + QPoint(0, height_ - rows_);  // on the surface
  const QRect r = QRect(in, image.size()) & QRect(0, 0, b.width, b.height);
  if (r.isEmpty()) return;
  const int x0 = b.Map(r.left()), x1 = b.Map(r.right() + 1);
  const auto bytes = static_cast<std::size_t>(x1 - x0) * 4;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* from = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y - in.y())) +
                       (r.left() - in.x());
    const int y0 = b.Map(y), y1 = b.Map(y + 1);
    if (y0 == y1) continue;
    auto* row = to.scanLine(y0) + static_cast<std::size_t>(x0) * 4;
    if (b.scale == 120) {
      std::memcpy(row, from, bytes);
      continue;
    }
    // Each pixel a block of the buffer's, which the compositor shows one to
    // one: never blended.
    auto* out = reinterpret_cast<std::uint32_t*>(row);
    for (int x = r.left(); x <= r.right(); ++x)
      for (int i = b.Map(x); i < b.Map(x + 1); ++i) *out++ = from[x - r.left()];
    for (int i = y0 + 1; i < y1; ++i) std::memcpy(to.scanLine(i) + x0 * 4, row, bytes);
  }
}

void LayerSurface::Commit() {
  if (current_ == nullptr || failed_) return;
  Globals& g = *g_;
  if (g.ack_pending) {
    zwlr_layer_surface_v1_ack_configure(g.layer, g.configure_serial);
    g.ack_pending = false;
  }
  if (input_dirty_) {
    wl_region* region = wl_compositor_create_region(g.compositor);
    const int pad = height_ - rows_;
    for (const QRect& r : input_override_ ? *input_override_ : input_)
      wl_region_add(region, r.x(), r.y() + pad, r.width(), r.height());
    wl_surface_set_input_region(g.surface, region);
    wl_region_destroy(region);
    input_dirty_ = false;
  }
  const Buffer& b = *current_;
  // A whole scale tells the compositor so; a fractional one shows the
  // buffer, of the output's pixels, at the surface's size.
  if (b.scale % 120 == 0) {
    if (b.scale != committed_scale_) {
      wl_surface_set_buffer_scale(g.surface, b.scale / 120);
      if (g.viewport) wp_viewport_set_destination(g.viewport, -1, -1);
    }
  } else {
    if (committed_scale_ % 120 == 0) wl_surface_set_buffer_scale(g.surface, 1);
    wp_viewport_set_destination(g.viewport, width_, height_);
  }
  committed_scale_ = b.scale;
  wl_surface_attach(g.surface, current_->buffer, 0, 0);
  if (!attached_) {
    wl_surface_damage_buffer(g.surface, 0, 0, b.Map(width_), b.Map(height_));
  } else {
    for (QRect r : changed_) {
      r.translate(0, height_ - rows_);
      if (b.scale % 120 != 0) {
        // KWin 5.27 left stale pixels (ants that had walked on) beside a
        // viewport's damage, in the buffer's pixels or the surface's: the
        // strip is damaged whole.
        wl_surface_damage_buffer(g.surface, 0, 0, b.Map(width_), b.Map(height_));
        break;
      }
      const int x0 = b.Map(r.left()), y0 = b.Map(r.top());
      wl_surface_damage_buffer(g.surface, x0, y0, b.Map(r.right() + 1) - x0,
                               b.Map(r.bottom() + 1) - y0);
    }
  }
  attached_ = true;
  current_->busy = true;
  current_ = nullptr;
  changed_ = QRegion();
  wl_surface_commit(g.surface);
  Flush();
}

void LayerSurface::Show() {
  if (shown_ || failed_) return;
  shown_ = true;
  if (!configured_) {
    // After an unmap the compositor wants the first commit again.
    wl_surface_commit(g_->surface);
    Flush();
  }
}

void LayerSurface::Hide() {
  if (!shown_ || failed_) return;
  shown_ = false;
  if (g_pointer_over == this) g_pointer_over = nullptr;
  if (!attached_) return;
  wl_surface_attach(g_->surface, nullptr, 0, 0);
  wl_surface_commit(g_->surface);
  Flush();
  if (failed_) return;
  attached_ = false;
  configured_ = false;
  // What the surface showed is gone; the next show draws it all.
  for (auto& b : buffers_) b->missed = QRect(0, 0, width_, rows_);
}

// The buffers follow the scale of the outputs the surface is on (before it
// is on any, of those there are): the compositor would stretch a buffer of
// fewer pixels, blending the ants' edges into what is beneath.
void LayerSurface::FollowScale() {
  const auto& g = *g_;
  int scale = 1;
  for (const auto& o : g.outputs)
    if (g.entered.empty() || std::ranges::find(g.entered, o.output) != g.entered.end())
      scale = std::max(scale, o.scale);
  int scale120 = scale * 120;
  if (g.fraction && g.preferred > 0) scale120 = static_cast<int>(g.preferred);
  if (scale120 == scale_) return;
  scale_ = scale120;
  for (auto& b : buffers_) b->stale = true;
  changed_ = QRect(0, 0, width_, rows_);
  if (g.layer) Resize();
  if (waiting_ || Ready()) {
    if (handlers_.ready) handlers_.ready();
  }
}

std::optional<QPoint> LayerSurface::PointerOnScreen() const {
  if (g_pointer_over != this) return std::nullopt;
  return g_->at - QPoint(0, height_ - rows_) + (handlers_.origin ? handlers_.origin() : QPoint());
}

std::optional<QPoint> PointerOnLayer() {
  return g_pointer_over ? g_pointer_over->PointerOnScreen() : std::nullopt;
}

}  // namespace pelto::tk::qt::wl
