// The forms' native windows: the shape, the strip on XWayland, the layer
// surface, the window flags, topmost and showing.
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/region_qt.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

// A few boxes that cover the shape: one per cluster of its columns. The
// shape clips the rest, so repainting them shows the same pixels while the
// painter and the window system get a handful of blocks instead of a
// shape's hundreds of rectangles, and nothing as wide as the screen.
// The offscreen platform has no window shapes; asking only costs a warning.
static bool Offscreen() {
  static const bool offscreen = QGuiApplication::platformName() == QLatin1String("offscreen");
  return offscreen;
}

static QRegion Cover(const QRegion& shape) {
  // Painting a box costs a fixed toll plus its pixels, which are cheap:
  // close clusters share a box, and no box grows wide enough for the
  // painter to farm it out to other threads.
  constexpr int kGap = 128;
  constexpr int kMaxWidth = 1024;
  const QRect box = shape.boundingRect();
  // Columns the shape uses, marked in one pass over its rectangles.
  static std::vector<char> used;
  used.assign(static_cast<std::size_t>(box.width()), 0);
  for (const QRect& r : shape)
    std::fill(used.begin() + (r.left() - box.left()), used.begin() + (r.right() + 1 - box.left()),
              1);
  std::vector<QRect> boxes;
  int start = -1;
  int last = -1;
  for (int x = 0; x < box.width(); ++x) {
    if (!used[static_cast<std::size_t>(x)]) continue;
    if (start >= 0 && (x > last + 1 + kGap || x - start >= kMaxWidth)) {
      boxes.emplace_back(box.left() + start, box.top(), last + 1 - start, box.height());
      start = -1;
    }
    if (start < 0) start = x;
    last = x;
  }
  boxes.emplace_back(box.left() + start, box.top(), last + 1 - start, box.height());
  QRegion cover;  // one band of boxes apart from each other: already banded
  cover.setRects(boxes.data(), static_cast<int>(boxes.size()));
  return cover;
}

// The native window takes the shape's rows. It grows to take in new rows and
// moves when the shape has left it; it never shrinks around a shape that
// still overlaps it, so ants of a few heights do not resize it every tick.
static void FitStrip(tk::Form::Impl& impl, const QRect& box) {
  const QRect strip(0, impl.strip_top, 1, impl.widget->height());
  const int top = box.top(), bottom = box.bottom();
  if (impl.strip_fitted && top >= strip.top() && bottom <= strip.bottom()) return;
  QRect rows(0, top, 1, bottom - top + 1);
  if (impl.strip_fitted && rows.intersects(strip)) rows |= strip;
  impl.strip_fitted = true;
  const int form_y = impl.widget->y() - impl.strip_top;
  impl.strip_top = rows.top();
  impl.widget->setGeometry(impl.widget->x(), form_y + rows.top(), impl.widget->width(),
                           rows.height());
  impl.PlaceLayer();
}

// A direct window's shape (none: the whole window) goes out with the next
// repaint, asked for even where none is needed. What a shape set without a
// repaint uncovers is painted all the same, as X exposes it.
static void ShapeDirect(tk::Form::Impl& impl, const QRegion* shape, const QRegion& visible,
                        const QRegion& area, bool repaint) {
  const bool input_only = impl.strip || impl.composited;
  impl.direct->SetShape(shape, impl.widget->devicePixelRatioF(), input_only, repaint);
  RepaintForm(impl.widget.get(), repaint ? area : input_only ? QRegion() : visible - impl.shaped);
  impl.shaped = visible;
}

void ApplyShape(WindowRecord& w, bool repaint) {
  FormWidget* widget = w.widget;
  tk::Form::Impl& impl = w.form->impl();
  // The shape goes to the native window only: a widget mask would make Qt
  // clip every paint to hundreds of rectangles and repaint what leaves it,
  // all of which the window system's own shape does for nothing.
  QWindow* window = widget->windowHandle();
  if (!w.shape) {
    if (impl.strip) FitStrip(impl, impl.FormRect());
    if (impl.layer) {
      impl.layer->SetInput(QRegion(widget->rect()));
      RepaintForm(widget, repaint ? QRegion(widget->rect()) : QRegion());
      return;
    }
    if (impl.direct) {
      ShapeDirect(impl, nullptr, QRegion(widget->rect()), QRegion(widget->rect()), repaint);
      return;
    }
    if (window && !x11::SetShape(*widget, nullptr, impl.strip) && !Offscreen())
      window->setMask(QRegion());
    if (repaint) RepaintForm(widget, widget->rect());
    return;
  }
  const QRect form = impl.FormRect();
  QRegion visible = form.contains(w.shape->boundingRect()) ? *w.shape : Clipped(*w.shape, form);
  if (impl.strip && !visible.isEmpty()) FitStrip(impl, visible.boundingRect());
  // A direct window puts boxes around the shape itself.
  QRegion area = visible.isEmpty() ? QRegion() : impl.direct ? visible : Cover(visible);
  if (impl.translucent) {
    // Compositors that draw the whole window show what the buffer still
    // holds outside the shape: what the last frame painted goes transparent.
    // A shape set again without a repaint keeps what still waits for one.
    const QRegion shown = area;
    area |= impl.painted;
    impl.painted = repaint ? shown : area;
  }
  // From here on in the native window's coordinates.
  visible.translate(0, -impl.strip_top);
  if (impl.layer) {
    impl.layer->SetInput(visible);
    RepaintForm(widget, repaint ? area.translated(0, -impl.strip_top) : QRegion());
    return;
  }
  if (impl.direct) {
    ShapeDirect(impl, &visible, visible, area.translated(0, -impl.strip_top), repaint);
    return;
  }
  // X11 takes an empty shape as it is; Qt reads an empty mask as no mask at
  // all, so there a pixel outside the window keeps the window empty.
  if (window && !x11::SetShape(*widget, &visible, impl.strip) && !Offscreen())
    window->setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : visible);
  if (repaint && !area.isEmpty()) RepaintForm(widget, area.translated(0, -impl.strip_top));
}

void MoveForm(tk::Form::Impl& f, int x, int y) { f.widget->move(x, y + f.strip_top); }

void ResizeForm(tk::Form::Impl& f, int w, int h) {
  if (!f.strip) {
    f.widget->resize(w, h);
    return;
  }
  f.form_h = h;
  f.widget->resize(w, f.widget->height());
  f.PlaceLayer();
  if (WindowRecord* r = WindowFromHandle(f.hwnd); r && r->shape) ApplyShape(*r, true);
}

void SetWindowTopmost(WindowRecord& w, bool on) {
  tk::Form::Impl& impl = w.form->impl();
  if (impl.topmost == on) return;
  impl.topmost = on;
  if (!impl.flags_applied) return;  // applied when it first shows
  if (QWindow* win = w.widget->windowHandle()) {
    // Changing a QWidget's flags re-creates its window; the QWindow's do not.
    win->setFlag(Qt::WindowStaysOnTopHint, on);
  } else {
    w.widget->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  }
  if (on) w.widget->raise();
}

QPoint PointerPos() {
  if (const std::optional<QPoint> p = wl::PointerOnLayer()) return *p;
  return QCursor::pos();
}

// The X window stays as it was when the layer surface went: it shows the
// ants from now on.
static void FallBackToX(tk::Form::Impl& impl) {
  if (!impl.layer) return;
  const bool shown = impl.layer->shown();
  impl.layer.reset();
  PaintDirectly(impl);
  if (shown) impl.widget->show();
  if (WindowRecord* w = WindowFromHandle(impl.hwnd)) ApplyShape(*w, true);
}

// The layer surface goes where the native window would be: the X window's
// rows, counted from the bottom of the form, which ends on the work area's.
static std::unique_ptr<wl::LayerSurface> MakeLayer(tk::Form::Impl& impl) {
  FormWidget* widget = impl.widget.get();
  wl::LayerSurface::Handlers h;
  h.button = [widget](int button, bool down, QPoint at) {
    if (QApplication::activePopupWidget() != nullptr) {
      // A press beside the menus closes them, as an X grab would.
      if (down)
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      return;
    }
    if (down)
      widget->Pressed(button, QGuiApplication::queryKeyboardModifiers(), at);
    else
      widget->Released(button, at);
  };
  h.origin = [widget] { return widget->geometry().topLeft(); };
  h.ready = [widget] { RepaintForm(widget, QRegion()); };
  tk::Form::Impl* f = &impl;
  // Not from inside the connection's own callbacks, which the reset would end.
  h.lost = [widget, f] { QTimer::singleShot(0, widget, [f] { FallBackToX(*f); }); };
  return wl::LayerSurface::Create(std::move(h), widget->height());
}

// While a popup menu is open the layer surfaces take every press on their
// rows but on the menus, so that one beside them closes them as it did when
// those rows were an X window.
void PopupsChanged() {
  QRegion menus;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->windowType() == Qt::Popup) menus += w->geometry();
  for (tk::Form* f : tk::Forms()) {
    tk::Form::Impl& impl = f->impl();
    if (!impl.layer) continue;
    FormWidget* widget = impl.widget.get();
    if (menus.isEmpty())
      impl.layer->SetInputOverride(std::nullopt);
    else
      impl.layer->SetInputOverride(QRegion(widget->rect()) -
                                   menus.translated(-widget->geometry().topLeft()));
    RepaintForm(widget, QRegion());
  }
}

void ShowWindow(WindowRecord& w) {
  w.form->Show();
  w.widget->raise();
}

// A compositing manager that takes the screen after the window was mapped
// may never draw it (xfwm4 replaced by another draws no unmanaged window
// mapped before it started, whatever is done to that window), but draws a
// window made after it started: the shown window is made anew.
void RemakeNativeWindow(tk::Form::Impl& impl) {
  FormWidget* widget = impl.widget.get();
  if (impl.layer || !widget->isVisible()) return;
  const QRect geometry = widget->geometry();
  widget->hide();
  widget->destroy();
  // Started after the window, the compositor may draw all of it: the pixels
  // outside the shape go transparent from now on.
  WindowRecord* record = WindowFromHandle(impl.hwnd);
  if (!impl.translucent && record != nullptr && record->shape && x11::CompositorRunning()) {
    impl.translucent = true;
    widget->setAttribute(Qt::WA_TranslucentBackground);
  }
  impl.composited = impl.translucent && !impl.strip;
  widget->create();
  widget->setGeometry(geometry);
  if (!impl.in_taskbar) x11::SkipTaskbar(*widget);
  if (impl.direct) PaintDirectly(impl);
  if (record != nullptr && record->shape) ApplyShape(*record, true);
  PaintBeforeShowing(impl);
  widget->show();
}

// Without a compositing manager the X server shows the window's pixels as
// they are, transparent ones too: the shape is its bounding shape again.
void CompositorLeft(tk::Form::Impl& impl) {
  if (!impl.composited) return;
  impl.composited = false;
  if (WindowRecord* record = WindowFromHandle(impl.hwnd); record != nullptr && record->shape)
    ApplyShape(*record, true);
}

}  // namespace pelto::tk::qt

namespace pelto::tk {

void Form::Impl::PlaceLayer() {
  if (layer) layer->Place(widget->height(), FormHeight() - strip_top - widget->height());
}

void Form::Impl::ApplyFlags() {
  if (flags_applied) return;
  flags_applied = true;
  Qt::WindowFlags flags = Qt::Window;
  switch (border) {
    case FormBorder::None:
      flags |= Qt::FramelessWindowHint;
      break;
    case FormBorder::FixedDialog:
      flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
              Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
    case FormBorder::FixedSingle:
      flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
               Qt::WindowMinimizeButtonHint | Qt::MSWindowsFixedSizeDialogHint;
      break;
    case FormBorder::Sizable:
      break;
  }
  if (topmost) flags |= Qt::WindowStaysOnTopHint;
  if (no_activate) flags |= Qt::WindowDoesNotAcceptFocus;
  qt::WindowRecord* record = qt::WindowFromHandle(hwnd);
  const bool shaped = record != nullptr && record->shape.has_value();
  // On X11 the desktop toy's window is one no window manager takes in: they
  // frame, focus, float, maximise or unmap a managed one as they see fit.
  const bool unmanaged = tk::detail::IsDesktopToy(border, in_taskbar) && qt::x11::OnPlainX11();
  if (unmanaged) flags |= Qt::BypassWindowManagerHint;
  if (border == FormBorder::None && shaped && qt::x11::OnXWayland()) {
    // Wayland compositors tile, centre, frame or maximise managed X windows
    // as they see fit; an unmanaged one stays where and as it is, on top.
    strip = true;
    form_h = widget->height();
    flags |= Qt::BypassWindowManagerHint;
  }
  widget->setWindowFlags(flags);
  // Scaled screens keep to the X window, whose pixels Qt scales.
  if (strip && widget->devicePixelRatioF() == 1) layer = qt::MakeLayer(*this);
  if (no_activate) {
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
  }
  if (shaped && (strip || qt::x11::CompositorRunning())) {
    translucent = true;
    composited = !strip;
    widget->setAttribute(Qt::WA_TranslucentBackground);
  }
  if (border == FormBorder::FixedDialog || border == FormBorder::FixedSingle)
    widget->setFixedSize(widget->size());
  widget->winId();  // the native window exists from here on
  if (!in_taskbar) qt::x11::SkipTaskbar(*widget);
  if (unmanaged)
    qt::x11::KeepOnTop(*widget, [this](bool present) {
      if (present)
        qt::RemakeNativeWindow(*this);
      else
        qt::CompositorLeft(*this);
    });
  if (border == FormBorder::FixedDialog) qt::x11::MoveAndCloseOnly(*widget);
  // A borderless window is shaped, or a screen-wide canvas, or both: Qt would
  // keep a copy of all of it for the few pixels that show. It puts its
  // pixels itself.
  if (border == FormBorder::None && !layer &&
      widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
    qt::PaintDirectly(*this);
  // A shape set before the window existed reaches it now.
  if (qt::WindowRecord* w = qt::WindowFromHandle(hwnd); w && w->shape) qt::ApplyShape(*w, false);
}

}  // namespace pelto::tk
