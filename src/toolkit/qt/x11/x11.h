// What Qt does not offer for X11 windows, set straight on the window: the
// Qt backend's X11 path. Built without it (PELTO_QT_X11 off), every answer
// below is "not an X11 window", and Qt's own window mask shapes the window.
#pragma once

#include <QImage>
#include <QRegion>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pelto::tk::qt::x11 {

#if PELTO_QT_X11

// Keeps the window out of taskbars and pagers. Call before it is first shown.
void SkipTaskbar(QWidget& widget);

// Asks the window manager for a fixed dialog's frame: a title bar with a
// close box, no minimise or maximise box and no resizing (Motif hints; Qt
// would ask for resizing too). Call before it is first shown.
void MoveAndCloseOnly(QWidget& widget);

// Sets the window's bounding shape (and with it the input shape) to the
// region, or removes the shape with none. An empty region leaves nothing of
// the window visible. With input_only, sets the input shape alone: where the
// compositor draws the window whole, the bounding shape would only keep the
// pixels outside it from ever being cleared. False where the window is not
// an X11 window.
bool SetShape(QWidget& widget, const QRegion* region, bool input_only = false);

// Why the program cannot run on the X display named by DISPLAY (no display,
// no server there, a screen without true colour), or empty when it can.
// Asked before Qt connects: Qt aborts on the first and floods warnings on
// the last.
std::string DisplayProblem();

// Keeps the program's windows above, out of the taskbar and (frameless
// ones) on every desktop, whatever other clients do to them.
void KeepWindowState();

// Whether the program runs on an X server of its own, not a Wayland
// compositor's (XWayland).
bool OnPlainX11();

// Keeps an unmanaged (override-redirect) topmost window above every managed
// window, as no window manager does for it. Call once it has its X window.
// compositor_changed runs (on the main thread) with true whenever a
// compositing manager takes the screen after that, with false when the
// last one leaves it.
void KeepOnTop(QWidget& widget, std::function<void(bool)> compositor_changed = {});

// The work area the docks' struts leave (in Qt's pixels), where the window
// manager publishes no _NET_WORKAREA; nothing where it does or no dock
// reserves a strip.
std::optional<QRect> WorkAreaFromStruts(qreal device_pixel_ratio);

// Whether a compositing manager runs on the program's screen (it owns the
// _NET_WM_CM_Sn selection).
bool CompositorRunning();

// Whether the X server is XWayland, a Wayland compositor's X server (its
// RandR outputs are named XWAYLAND0, XWAYLAND1 …).
bool OnXWayland();

// Whether a pointer button is down, as the X server has it once it has done
// every request sent before (a grab let go). Asks it: a round trip.
bool PointerButtonDown();

// A window whose pixels we put into its X window ourselves, a few boxes at a
// time, instead of through Qt's backing store, which would hold a copy of
// the whole screen-wide window. It talks to the X server on a connection of
// its own, read on the main thread, so that a frame wakes no other thread:
// the boxes go into a pixmap that is the window's background, which the X
// server then shows wherever the window is exposed (a new shape's slivers,
// a window moved away), and no client selects its exposures.
// A rectangle of device pixels, laid out as X's.
struct DeviceRect {
  std::int16_t x, y;
  std::uint16_t width, height;
};

class DirectWindow {
 public:
  // Null where the window is not an X11 window or its visual is not one
  // whose pixels are laid out as ours; Qt paints it then.
  static std::unique_ptr<DirectWindow> Create(QWidget& widget);
  ~DirectWindow();
  DirectWindow(const DirectWindow&) = delete;
  DirectWindow& operator=(const DirectWindow&) = delete;

  // RGB32 for an opaque visual, premultiplied ARGB32 for one with alpha.
  QImage::Format format() const { return format_; }
  // The shape (bounding and input, or with input_only the input shape
  // alone; none removes it), sent with the next Flush, after its pixels.
  // `repainted`: the next repaint puts all of it.
  void SetShape(const QRegion* region, qreal device_pixel_ratio, bool input_only, bool repainted);
  // Starts a repaint of a window of `size` device pixels. True when the
  // background is new (first, or the window's size changed): all of it
  // that shows must be put again; until then it holds `empty`.
  bool BeginRepaint(QSize size, std::uint32_t empty);
  // An image of `size` device pixels over the memory the next Put takes its
  // pixels from, so that they are composed there and not copied; null where
  // they would not fit there.
  QImage Place(QSize size);
  // Puts the image's pixels at `at` (device pixels) in the background.
  void Put(const QImage& image, QPoint at);
  // Fills a box (device pixels) of the background with one pixel, as a put
  // of it in that colour would.
  void Fill(const QRect& box, std::uint32_t pixel);
  // Sends the shape and shows what was put since BeginRepaint, in one write.
  void Flush();
  // Waits until the X server has done all we sent (before the window maps).
  void Sync();
  // Takes the window's expose events on Qt's connection (an xcb event, as Qt
  // hands it over), where Qt selected them again.
  bool Filter(void* message);
  std::uint32_t window() const { return window_; }

 private:
  DirectWindow() = default;

  std::uint32_t window_ = 0;
  std::uint32_t masked_at_ = 0;  // Qt's connection's request that dropped its exposures
  std::uint32_t gc_ = 0;
  std::uint32_t pixmap_ = 0;
  QSize pixmap_size_;
  bool clear_all_ = false;                   // a new background: show all of it
  bool input_shaped_ = false;                // an input shape of its own was sent
  std::optional<std::uint32_t> foreground_;  // the fills' pixel, once set
  std::uint8_t depth_ = 0;
  QImage::Format format_ = QImage::Format_RGB32;
  std::size_t max_request_bytes_ = 0;
  std::vector<QRect> puts_;  // what this repaint put, box by box
  // Where the X server takes it, the pixels go through a segment of memory
  // shared with it: the requests stay small enough to go out in one write.
  // The segment is a ring of slots, a frame in each, so that a frame waits
  // only for the one written a ring turn ago, and one answer from the X
  // server (a fence: a request sent after the puts) frees a whole turn.
  static constexpr int kSlots = 4;
  struct Slot {
    enum State : std::uint8_t { kFree, kWritten, kFenced } state = kFree;
    std::uint32_t fence = 0;  // once fenced: a request sent after its puts
  };
  struct Shared {
    std::uint32_t segment = 0;  // none yet
    std::uint8_t* data = nullptr;
    std::size_t slot_size = 0;  // each of kSlots
    std::size_t used = 0;       // of the current slot
    std::size_t wanted = 0;     // what the last repaint would have used
    int current = 0;
    Slot ring[kSlots];
    std::vector<std::uint32_t> fences;  // sent and not yet answered, oldest first
    std::size_t size() const { return slot_size * kSlots; }
  } shared_;
  bool shares_ = false;  // the X server takes shared memory from us
  std::uint8_t* SlotData() const {
    return shared_.data + static_cast<std::size_t>(shared_.current) * shared_.slot_size;
  }
  void Fence();
  void Release(Slot& slot);
  void ReleaseAll();
  void Share(std::size_t slot_size);
  struct Shape {
    bool set = false;  // waits for the next Flush
    bool none = false;
    bool input_only = false;
    bool repainted = false;
    std::vector<DeviceRect> rects;
  } shape_;
};

#else

inline void SkipTaskbar(QWidget&) {}
inline void MoveAndCloseOnly(QWidget&) {}
inline bool SetShape(QWidget&, const QRegion*, bool = false) { return false; }
// Qt reports a display it cannot open itself.
inline std::string DisplayProblem() { return {}; }
inline void KeepWindowState() {}
inline bool CompositorRunning() { return false; }
inline bool OnXWayland() { return false; }
inline bool PointerButtonDown() { return false; }
inline bool OnPlainX11() { return false; }
inline void KeepOnTop(QWidget&, std::function<void(bool)> = {}) {}
inline std::optional<QRect> WorkAreaFromStruts(qreal) { return std::nullopt; }

// Never made: Qt paints every window.
class DirectWindow {
 public:
  static std::unique_ptr<DirectWindow> Create(QWidget&) { return nullptr; }
  QImage::Format format() const { return QImage::Format_RGB32; }
  void SetShape(const QRegion*, qreal, bool, bool) {}
  bool BeginRepaint(QSize, std::uint32_t) { return false; }
  void Fill(const QRect&, std::uint32_t) {}
  QImage Place(QSize) { return {}; }
  void Put(const QImage&, QPoint) {}
  void Flush() {}
  void Sync() {}
  bool Filter(void*) { return false; }
  std::uint32_t window() const { return 0; }

 private:
  DirectWindow() = default;
};

#endif

}  // namespace pelto::tk::qt::x11
