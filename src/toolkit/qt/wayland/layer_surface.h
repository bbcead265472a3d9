// A layer surface of our own on the Wayland compositor, beside Qt's X11
// connection: the Qt backend's Wayland path. Built without it
// (PELTO_QT_WAYLAND off), no layer surface is ever made and the X window
// is the ants' window everywhere.
//
// KWin and sway give an X window's whole rectangle to XWayland's pointer,
// whatever its input shape; a layer surface takes the pointer only inside
// the input region it is given.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;

namespace pelto::tk::qt::wl {

// What the surface tells its window, with or without the Wayland path.
struct LayerHandlers {
  // A button went down or up at a point of the surface; button is
  // tk::kLeftButton …, or 0 for one the toolkit has no name for.
  std::function<void(int button, bool down, QPoint at)> button;
  // The surface's top left on the screen, in the X server's pixels.
  std::function<QPoint()> origin;
  // Pixels asked for before the compositor was ready can go now.
  std::function<void()> ready;
  // The compositor went away or refused us: the surface is gone for good.
  std::function<void()> lost;
};

#if PELTO_QT_WAYLAND

class LayerSurface {
 public:
  using Handlers = LayerHandlers;

  // Null where WAYLAND_DISPLAY is not set, the compositor offers no
  // zwlr_layer_shell_v1 (or no wl_compositor, wl_shm, wl_seat), or it does
  // not configure the surface.
  static std::unique_ptr<LayerSurface> Create(Handlers handlers, int height);
  ~LayerSurface();
  LayerSurface(const LayerSurface&) = delete;
  LayerSurface& operator=(const LayerSurface&) = delete;

  // `height` rows, ending `above_bottom` rows above the usable area's bottom.
  void Place(int height, int above_bottom);
  void SetInput(const QRegion& region);
  // An input region that stands in for the one above while it is set.
  void SetInputOverride(std::optional<QRegion> region);
  bool Ready() const;
  int width() const { return width_; }
  int height() const { return rows_; }

  // One frame: Begin says what must be composed (the changed area and what
  // the buffer it goes to missed while the compositor held it), Put copies
  // composed pixels (premultiplied ARGB32) in, Commit shows the frame.
  // Nothing while the compositor is not ready or holds every buffer: the
  // ready handler says when to come again.
  std::optional<QRegion> Begin(const QRegion& changed);
  void Put(const QImage& image, QPoint at);
  void Commit();

  void Show();
  void Hide();
  bool shown() const { return shown_; }
  // Where the pointer is on the screen while it is over the surface.
  std::optional<QPoint> PointerOnScreen() const;

  struct Globals;
  struct Buffer;

 private:
  LayerSurface() = default;
  bool Connect(int height);
  void Dispatch();
  void Fail();
  void Flush();
  void Block();
  bool Roomy();
  Buffer* FreeBuffer();
  void FollowScale();
  void Resize();

  Handlers handlers_;
  std::unique_ptr<Globals> g_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unique_ptr<QSocketNotifier> writable_;  // on while the socket is full
  std::vector<std::unique_ptr<Buffer>> buffers_;
  Buffer* current_ = nullptr;  // the one Begin chose
  QRegion changed_;
  QRegion input_;
  std::optional<QRegion> input_override_;
  bool input_dirty_ = true;
  int width_ = 0, height_ = 0, above_bottom_ = 0;
  int rows_ = 0;               // the form's rows, the surface's lowest
  int sized_rows_ = 0;         // the rows the surface was last made for
  int scale_ = 120;            // the buffers' pixels across 120 of the surface's
  int committed_scale_ = 120;  // the one the compositor was told
  bool configured_ = false;
  bool shown_ = false;
  bool attached_ = false;
  bool failed_ = false;
  bool waiting_ = false;  // a frame waits for a configure, a free buffer or room
  bool blocked_ = false;  // the socket has too little room; waiting to drain
  // Buttons are handed on after the dispatch that read them: a handler may
  // run an event loop of its own, which reads the connection again.
  struct Press {
    int button;
    bool down;
    QPoint at;
  };
  std::vector<Press> presses_;
  void HandOn();

  friend struct Listeners;
};

// The pointer's place on the screen while it is over a layer surface of
// ours (the X server's idea of it is stale then).
std::optional<QPoint> PointerOnLayer();

#else

// Never made: the X window is the ants' window.
class LayerSurface {
 public:
  using Handlers = LayerHandlers;
  static std::unique_ptr<LayerSurface> Create(Handlers, int) { return nullptr; }
  void Place(int, int) {}
  void SetInput(const QRegion&) {}
  void SetInputOverride(std::optional<QRegion>) {}
  bool Ready() const { return false; }
  int width() const { return 0; }
  int height() const { return 0; }
  std::optional<QRegion> Begin(const QRegion&) { return std::nullopt; }
  void Put(const QImage&, QPoint) {}
  void Commit() {}
  void Show() {}
  void Hide() {}
  bool shown() const { return false; }
  std::optional<QPoint> PointerOnScreen() const { return std::nullopt; }

 private:
  LayerSurface() = default;
};

inline std::optional<QPoint> PointerOnLayer() { return std::nullopt; }

#endif

}  // namespace pelto::tk::qt::wl
