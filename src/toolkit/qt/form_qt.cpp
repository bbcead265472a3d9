// Forms over top-level QWidgets: lifetime, persistent image, shape, events.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/x11.h"

namespace tkqt {

float Tppx() {
  QScreen* s = QGuiApplication::primaryScreen();
  return tk::detail::TwipsPerPixelAt(s ? s->logicalDotsPerInchX() : 96.0);
}

float Tppy() {
  QScreen* s = QGuiApplication::primaryScreen();
  return tk::detail::TwipsPerPixelAt(s ? s->logicalDotsPerInchY() : 96.0);
}

int ToPixelsX(float twips) { return tk::detail::ToPixels(twips, Tppx()); }
int ToPixelsY(float twips) { return tk::detail::ToPixels(twips, Tppy()); }

FormWidget::FormWidget(tk::Form& form) : form_(&form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
}

void FormWidget::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  Paint(p, e->region());
}

void FormWidget::Paint(QPainter& p, const QRegion& native) {
  tk::Form::Impl& impl = form_->impl();
  // Painted in the form's coordinates, whatever part of it the native window is.
  p.translate(0, -impl.strip_top);
  const QRegion dirty = native.translated(0, impl.strip_top);
  const Surface& surface = impl.surface;
  const auto fill = [&](const QRect& r) {
    if (impl.auto_redraw)
      surface.Draw(p, r.topLeft(), r);
    else
      p.fillRect(r, QColor(ToQRgb(surface.back_color())));
  };
  if (impl.translucent) {
    // Transparent everywhere, then the picture inside the shape only.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : dirty) p.fillRect(r, Qt::transparent);
    const WindowRecord* w = WindowFromHandle(impl.hwnd);
    if (w && w->shape) p.setClipRegion(w->shape->intersected(dirty.boundingRect()));
    fill(dirty.boundingRect());
    p.setClipping(false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  } else {
    for (const QRect& r : dirty) fill(r);
  }
  // Lightweight controls are drawn by their form.
  for (std::size_t i = 0; i < form_->Controls().Count(); ++i) {
    tk::Control& c = form_->Controls()[i];
    auto& ci = c.impl();
    if (!ci.visible) continue;
    const QRect box(ci.x, ci.y, ci.w, ci.h);
    if (auto* img = dynamic_cast<ImageImpl*>(&ci)) {
      if (!img->image.isNull() && dirty.intersects(QRect(box.topLeft(), img->image.size())))
        p.drawImage(box.topLeft(), img->image);
    } else if (auto* line = dynamic_cast<LineImpl*>(&ci)) {
      QPen pen(line->window_text ? palette().color(QPalette::WindowText) : line->color);
      pen.setWidth(line->width);
      pen.setCapStyle(Qt::FlatCap);
      p.setPen(pen);
      p.drawLine(QPointF(line->x1 / Tppx(), line->y1 / Tppy() + (line->width - 1) * 0.5),
                 QPointF(line->x2 / Tppx(), line->y2 / Tppy() + (line->width - 1) * 0.5));
    } else if (auto* pic = dynamic_cast<PictureBoxImpl*>(&ci)) {
      const QRect shown = box & impl.FormRect();
      if (shown.isEmpty() || !dirty.intersects(shown)) continue;
      pic->surface.Draw(p, shown.topLeft(), shown.translated(-box.topLeft()));
    }
  }
}

namespace {
const QEvent::Type kPaintDirect = static_cast<QEvent::Type>(QEvent::registerEventType());
}

bool FormWidget::event(QEvent* e) {
  if (e->type() == kPaintDirect) {
    PaintDirect();
    return true;
  }
  // Qt's own repaint would make its window-sized backing store.
  if (form_->impl().direct &&
      (e->type() == QEvent::UpdateRequest || e->type() == QEvent::UpdateLater))
    return true;
  return QWidget::event(e);
}

// Qt announces the window as shown by an expose of its own, and would answer
// it by painting through its backing store.
bool FormWidget::eventFilter(QObject* watched, QEvent* e) {
  if (form_->impl().direct && watched == windowHandle() &&
      (e->type() == QEvent::Expose || e->type() == QEvent::Paint)) {
    RepaintForm(this, e->type() == QEvent::Paint ? static_cast<QPaintEvent*>(e)->region()
                                                 : QRegion(rect()));
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool FormWidget::nativeEvent(const QByteArray& type, void* message, qintptr* result) {
  const auto& direct = form_->impl().direct;
  if (direct && type == QByteArrayLiteral("xcb_generic_event_t") && direct->Filter(message))
    return true;
  return QWidget::nativeEvent(type, message, result);
}

static QRegion Cover(const QRegion& shape);
static QRegion Clipped(const QRegion& region, const QRect& to);

void PaintDirectly(tk::Form::Impl& impl) {
  FormWidget* widget = impl.widget.get();
  impl.direct = x11::DirectWindow::Create(*widget, [widget](const QRect& exposed) {
    const qreal dpr = widget->devicePixelRatioF();
    const QPoint tl(static_cast<int>(std::floor(exposed.left() / dpr)),
                    static_cast<int>(std::floor(exposed.top() / dpr)));
    const QPoint br(static_cast<int>(std::ceil((exposed.right() + 1) / dpr)) - 1,
                    static_cast<int>(std::ceil((exposed.bottom() + 1) / dpr)) - 1);
    RepaintForm(widget, QRect(tl, br));
  });
  if (impl.direct) {
    widget->windowHandle()->removeEventFilter(widget);
    widget->windowHandle()->installEventFilter(widget);
  }
}

void RepaintForm(FormWidget* widget, const QRegion& area) {
  tk::Form::Impl& impl = widget->form().impl();
  if (!impl.direct && !impl.layer) {
    widget->update(area);
    return;
  }
  impl.unpainted += area;
  if (impl.paint_posted) return;
  impl.paint_posted = true;
  QCoreApplication::postEvent(widget, new QEvent(kPaintDirect));
}

// Boxes around the clusters of the area's columns, each as high as its own
// rectangles: a put costs its pixels and hardly anything else, so boxes
// hug the ants, a few rows high, instead of spanning the frame.
static std::vector<QRect> Hug(const QRegion& area) {
  constexpr int kGap = 16;
  constexpr int kMaxWidth = 1024;
  const QRect box = area.boundingRect();
  static std::vector<int> cluster;  // per column of the box, -1 for unused
  cluster.assign(static_cast<std::size_t>(box.width()), -1);
  for (const QRect& r : area)
    std::fill(cluster.begin() + (r.left() - box.left()),
              cluster.begin() + (r.right() + 1 - box.left()), 0);
  std::vector<std::pair<int, int>> columns;  // of each cluster, inclusive
  int last = -1;
  for (int x = 0; x < box.width(); ++x) {
    int& c = cluster[static_cast<std::size_t>(x)];
    if (c < 0) continue;
    if (columns.empty() || x > last + 1 + kGap || x - columns.back().first >= kMaxWidth)
      columns.emplace_back(x, x);
    columns.back().second = x;
    c = static_cast<int>(columns.size()) - 1;
    last = x;
  }
  struct Edges {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;  // inclusive
  };
  static std::vector<Edges> edges;
  edges.assign(columns.size(), Edges{});
  for (const QRect& r : area) {
    // A rectangle may reach across clusters that the width limit split.
    const int first = cluster[static_cast<std::size_t>(r.left() - box.left())];
    const int end = cluster[static_cast<std::size_t>(r.right() - box.left())];
    for (int k = first; k <= end; ++k) {
      const auto [x0, x1] = columns[static_cast<std::size_t>(k)];
      Edges& e = edges[static_cast<std::size_t>(k)];
      e.left = std::min(e.left, std::max(r.left(), box.left() + x0));
      e.right = std::max(e.right, std::min(r.right(), box.left() + x1));
      e.top = std::min(e.top, r.top());
      e.bottom = std::max(e.bottom, r.bottom());
    }
  }
  std::vector<QRect> boxes;
  boxes.reserve(edges.size());
  for (const Edges& e : edges) boxes.emplace_back(QPoint(e.left, e.top), QPoint(e.right, e.bottom));
  return boxes;
}

// A direct repaint: the boxes around what was asked for, in strips of a few
// rows, each composed as Qt would paint it and put straight into the X
// window. The shape clips what lies outside it.
void FormWidget::PaintDirect() {
  tk::Form::Impl& impl = form_->impl();
  if (impl.layer) {
    PaintLayer();
    return;
  }
  impl.paint_posted = false;
  QRegion area = std::move(impl.unpainted);
  impl.unpainted = QRegion();
  const WindowRecord* w = WindowFromHandle(impl.hwnd);
  const QRegion* shape = w && w->shape ? &*w->shape : nullptr;
  // Only what shows: the window, and of it the shape's box (a translucent
  // window also clears what lies beyond its shape). Qt's intersection copies
  // even a region that lies inside already.
  QRect within = rect();
  if (shape && !impl.translucent) within &= shape->boundingRect().translated(0, -impl.strip_top);
  if (!within.contains(area.boundingRect())) area = Clipped(area, within);
  if (impl.direct && impl.direct->window() != internalWinId()) PaintDirectly(impl);  // made anew
  if (!impl.direct) {
    update(area);
    return;
  }
  if (area.isEmpty() || !isVisible()) return;
  x11::DirectWindow& direct = *impl.direct;
  direct.BeginRepaint();
  Compose(area, direct.format(), [&](const QImage& image, QPoint at) { direct.Put(image, at); });
  direct.Flush();
}

// A frame on the layer surface: what changed, and what the buffer it goes
// to missed, composed as for the X window; one commit.
void FormWidget::PaintLayer() {
  tk::Form::Impl& impl = form_->impl();
  impl.paint_posted = false;
  QRegion changed = std::move(impl.unpainted);
  impl.unpainted = QRegion();
  wl::LayerSurface& layer = *impl.layer;
  const std::optional<QRegion> area = layer.Begin(Clipped(changed, rect()));
  if (!area) return;  // comes again when the compositor is ready
  Compose(*area, QImage::Format_ARGB32_Premultiplied,
          [&](const QImage& image, QPoint at) { layer.Put(image, at); });
  layer.Commit();
}

void FormWidget::Compose(const QRegion& area, QImage::Format format,
                         const std::function<void(const QImage&, QPoint)>& put) {
  tk::Form::Impl& impl = form_->impl();
  const WindowRecord* w = WindowFromHandle(impl.hwnd);
  const QRegion* shape = w && w->shape ? &*w->shape : nullptr;
  constexpr int kStripRows = 64;
  const qreal dpr = devicePixelRatioF();
  const bool whole = dpr == std::floor(dpr);
  const QRect device(0, 0, static_cast<int>(std::ceil(width() * dpr)),
                     static_cast<int>(std::ceil(height() * dpr)));
  // What the lightweight controls cover needs the painter.
  QRegion controls;
  for (std::size_t i = 0; i < form_->Controls().Count(); ++i) {
    const auto& ci = form_->Controls()[i].impl();
    if (ci.visible && ci.widget == nullptr)
      controls += QRect(ci.x, ci.y - impl.strip_top, ci.w, ci.h) & rect();
  }
  for (const QRect& box : Hug(area)) {
    for (int top = box.top(); top <= box.bottom(); top += kStripRows) {
      const QRect strip(box.left(), top, box.width(), std::min(kStripRows, box.bottom() + 1 - top));
      const QRect to = QRect(QPoint(static_cast<int>(std::floor(strip.left() * dpr)),
                                    static_cast<int>(std::floor(strip.top() * dpr))),
                             QPoint(static_cast<int>(std::ceil((strip.right() + 1) * dpr)) - 1,
                                    static_cast<int>(std::ceil((strip.bottom() + 1) * dpr)) - 1)) &
                       device;
      if (to.isEmpty()) continue;
      strip_.resize(static_cast<std::size_t>(to.width()) * static_cast<std::size_t>(to.height()));
      QImage image(reinterpret_cast<uchar*>(strip_.data()), to.width(), to.height(), to.width() * 4,
                   format);
      if (dpr == 1 && !controls.intersects(strip)) {
        ComposeStraight(image, strip.translated(0, impl.strip_top), shape);
      } else {
        // Edges that fall inside a device pixel start from the background.
        if (!whole) image.fill(impl.translucent ? 0u : ToQRgb(impl.surface.back_color()));
        image.setDevicePixelRatio(dpr);
        QPainter p(&image);
        p.translate(-QPointF(to.topLeft()) / dpr);
        Paint(p, QRegion(strip));
      }
      put(image, to.topLeft());
    }
  }
}

// What Paint gives for a box without controls at one device pixel per
// pixel, without a painter: the picture, and under a compositor nothing
// (transparent) outside the shape.
void FormWidget::ComposeStraight(QImage& image, const QRect& box, const QRegion* shape) const {
  const tk::Form::Impl& impl = form_->impl();
  const auto row = [&](int y) {
    return reinterpret_cast<QRgb*>(image.scanLine(y - box.top())) - box.left();
  };
  const auto put = [&](const QRect& part) {
    if (!impl.auto_redraw) {
      const QRgb c = ToQRgb(impl.surface.back_color());
      for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill(row(y) + part.left(), row(y) + part.right() + 1, c);
      return;
    }
    impl.surface.pixels().Read({part.left(), part.top(), part.right() + 1, part.bottom() + 1},
                               [&](int x, int y, const QRgb* px, QRgb value, int n) {
                                 QRgb* to = row(y) + x;
                                 if (px != nullptr)
                                   std::memcpy(to, px, static_cast<std::size_t>(n) * sizeof(QRgb));
                                 else
                                   std::fill(to, to + n, value);
                               });
  };
  if (!impl.translucent || shape == nullptr) {
    put(box);
    return;
  }
  image.fill(0u);
  for (const QRect& r : *shape) {
    if (r.top() > box.bottom()) break;
    const QRect part = r & box;
    if (!part.isEmpty()) put(part);
  }
}

static int ButtonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton:
      return tk::kLeftButton;
    case Qt::RightButton:
      return tk::kRightButton;
    case Qt::MiddleButton:
      return tk::kMiddleButton;
    default:
      return 0;
  }
}

void FormWidget::mousePressEvent(QMouseEvent* e) {
  Pressed(ButtonOf(e->button()), e->modifiers(), e->position());
}

void FormWidget::mouseReleaseEvent(QMouseEvent* e) {
  Released(ButtonOf(e->button()), e->position().toPoint());
}

void FormWidget::Pressed(int button, Qt::KeyboardModifiers modifiers, QPointF native) {
  if (button == 0) {
    tk::detail::Clicks().Cancel();
    return;
  }
  const QPoint at = native.toPoint() + QPoint(0, form_->impl().strip_top);
  tk::detail::Clicks().Press(*form_, button, at.x(), at.y());
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= 1;
  if (modifiers & Qt::ControlModifier) shift |= 2;
  if (modifiers & Qt::AltModifier) shift |= 4;
  const float x = static_cast<float>(native.x() * Tppx());
  const float y = static_cast<float>(at.y() * Tppy());
  tk::Form* form = form_;
  Guard([&] { form->MouseDown(button, shift, x, y); });
}

void FormWidget::Released(int button, QPoint native) {
  const QPoint at = native + QPoint(0, form_->impl().strip_top);
  const int slop = QGuiApplication::styleHints()->startDragDistance();
  if (!tk::detail::Clicks().Release(*form_, button, at.x(), at.y(), {slop, slop})) return;
  tk::Form* form = form_;
  Guard([&] { form->Click(); });
}

void FormWidget::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  const bool esc = e->key() == Qt::Key_Escape;
  if (enter || esc) {
    for (std::size_t i = 0; i < form_->Controls().Count(); ++i) {
      auto* b = dynamic_cast<tk::CommandButton*>(&form_->Controls()[i]);
      if (b == nullptr) continue;
      auto& bi = static_cast<ButtonImpl&>(b->impl());
      if ((enter && bi.is_default) || (esc && bi.is_cancel)) {
        b->Press();
        return;
      }
    }
  }
  QWidget::keyPressEvent(e);
}

void FormWidget::closeEvent(QCloseEvent* e) {
  // The program decides about its windows itself.
  e->ignore();
  tk::Form* form = form_;
  if (form->impl().border != tk::FormBorder::None && form->Visible()) {
    Guard([&] { tk::Unload(*form, tk::UnloadMode::ControlMenu); });
  } else {
    // A close request to a window the user cannot close ends the session
    // of the whole program, as a shutdown would.
    Guard([] {
      for (tk::Form* f : tk::Forms()) tk::Unload(*f, tk::UnloadMode::AppWindows);
    });
  }
}

void FormWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (WindowRecord* w = WindowFromHandle(form_->hwnd()); w && w->shape) ApplyShape(*w, false);
}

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

// A banded region cut to a rectangle stays banded rectangle by rectangle;
// Qt's general intersection costs far more for the ants at a screen edge.
static QRegion Clipped(const QRegion& region, const QRect& to) {
  static std::vector<QRect> rects;
  rects.clear();
  for (const QRect& r : region) {
    const QRect part = r & to;
    if (!part.isEmpty()) rects.push_back(part);
  }
  QRegion out;
  out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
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

}  // namespace tkqt

namespace tk {

using tkqt::Tppx;
using tkqt::Tppy;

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
  tkqt::WindowRecord* record = tkqt::WindowFromHandle(hwnd);
  const bool shaped = record != nullptr && record->shape.has_value();
  if (border == FormBorder::None && shaped && tkqt::x11::OnXWayland()) {
    // Wayland compositors tile, centre, frame or maximise managed X windows
    // as they see fit; an unmanaged one stays where and as it is, on top.
    strip = true;
    form_h = widget->height();
    flags |= Qt::BypassWindowManagerHint;
  }
  widget->setWindowFlags(flags);
  // Scaled screens keep to the X window, whose pixels Qt scales.
  if (strip && widget->devicePixelRatioF() == 1) layer = tkqt::MakeLayer(*this);
  if (no_activate) {
    widget->setAttribute(Qt::WA_ShowWithoutActivating);
    widget->setAttribute(Qt::WA_X11DoNotAcceptFocus);
  }
  if (shaped && (strip || tkqt::x11::CompositorRunning())) {
    translucent = true;
    widget->setAttribute(Qt::WA_TranslucentBackground);
  }
  if (border == FormBorder::FixedDialog || border == FormBorder::FixedSingle)
    widget->setFixedSize(widget->size());
  widget->winId();  // the native window exists from here on
  if (!in_taskbar) tkqt::x11::SkipTaskbar(*widget);
  if (border == FormBorder::FixedDialog) tkqt::x11::MoveAndCloseOnly(*widget);
  // A borderless window is shaped, or a screen-wide canvas, or both: Qt would
  // keep a copy of all of it for the few pixels that show. It puts its
  // pixels itself.
  if (border == FormBorder::None && !layer &&
      widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
    tkqt::PaintDirectly(*this);
  // A shape set before the window existed reaches it now.
  if (tkqt::WindowRecord* w = tkqt::WindowFromHandle(hwnd); w && w->shape)
    tkqt::ApplyShape(*w, false);
}

Form::Form(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()), controls_(*this) {
  impl_->form = this;
  impl_->widget = std::make_unique<tkqt::FormWidget>(*this);
  impl_->widget->setWindowTitle(QString::fromStdString(name_));
  impl_->hwnd = tkqt::RegisterWindow(impl_->widget.get(), this);
}

Form::~Form() {
  controls_.Clear();
  tkqt::UnregisterWindow(impl_->hwnd);
}

std::string Form::Caption() const { return impl_->widget->windowTitle().toStdString(); }
void Form::SetCaption(const std::string& text) {
  impl_->widget->setWindowTitle(QString::fromStdString(text));
}

float Form::Left() const { return static_cast<float>(impl_->widget->x()) * Tppx(); }
float Form::Top() const {
  return static_cast<float>(impl_->widget->y() - impl_->strip_top) * Tppy();
}
float Form::Width() const { return static_cast<float>(impl_->widget->width()) * Tppx(); }
float Form::Height() const { return static_cast<float>(impl_->FormHeight()) * Tppy(); }
void Form::SetLeft(float v) {
  tkqt::MoveForm(*impl_, tkqt::ToPixelsX(v), impl_->widget->y() - impl_->strip_top);
}
void Form::SetTop(float v) { tkqt::MoveForm(*impl_, impl_->widget->x(), tkqt::ToPixelsY(v)); }

void Form::SetWidth(float v) {
  const int w = std::max(1, tkqt::ToPixelsX(v));
  tkqt::ResizeForm(*impl_, w, impl_->FormHeight());
  impl_->surface.Resize(w, impl_->FormHeight());
}

void Form::SetHeight(float v) {
  const int h = std::max(1, tkqt::ToPixelsY(v));
  tkqt::ResizeForm(*impl_, impl_->widget->width(), h);
  impl_->surface.Resize(impl_->widget->width(), h);
}

void Form::SetClientSize(float w, float h) {
  SetWidth(w);
  SetHeight(h);
}
float Form::ScaleWidth() const { return Width(); }
float Form::ScaleHeight() const { return Height(); }

void Form::SetBorderStyle(FormBorder border) { impl_->border = border; }
void Form::SetShowInTaskbar(bool on) { impl_->in_taskbar = on; }
void Form::SetStartPosition(StartPosition pos) { impl_->start = pos; }
void Form::SetNoActivate(bool on) { impl_->no_activate = on; }

static QImage ToQImage(const Bitmap& icon) {
  QImage img(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      img.setPixel(x, y, icon.argb[static_cast<std::size_t>(y * icon.width + x)]);
  return img;
}

void Form::SetIcon(const Bitmap& icon) {
  impl_->icon = ToQImage(icon);
  impl_->widget->setWindowIcon(QIcon(QPixmap::fromImage(impl_->icon)));
}

void SetAppIcon(const Bitmap& icon) {
  QApplication::setWindowIcon(QIcon(QPixmap::fromImage(ToQImage(icon))));
}

bool Form::AutoRedraw() const { return impl_->auto_redraw; }
void Form::SetAutoRedraw(bool on) { impl_->auto_redraw = on; }
Color Form::BackColor() const { return impl_->surface.back_color(); }
void Form::SetBackColor(Color c) {
  impl_->surface.set_back_color(c & 0xFFFFFF);
  impl_->surface.Clear();  // as the platform does: a new background shows at once
  tkqt::RepaintForm(impl_->widget.get(), impl_->widget->rect());
}
void Form::Cls() { impl_->surface.Clear(); }
Handle Form::hwnd() const { return impl_->hwnd; }
Handle Form::hdc() const { return impl_->surface.hdc(); }

bool Form::Visible() const {
  return impl_->layer ? impl_->layer->shown() : impl_->widget->isVisible();
}

void Form::Show() {
  if (Visible()) return;
  impl_->ApplyFlags();
  if (impl_->layer) {
    impl_->PlaceLayer();
    impl_->layer->Show();
    tkqt::RepaintForm(impl_->widget.get(), impl_->widget->rect());
    return;
  }
  if (impl_->start == StartPosition::CenterScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect r = impl_->widget->frameGeometry();
    r.moveCenter(screen.center());
    impl_->widget->move(r.topLeft());
  }
  impl_->widget->show();
}

void Form::ShowModal() {
  tkqt::HandlerScope scope;   // keeps this form alive until the call returns
  detail::Clicks().Cancel();  // the dialog takes the mouse
  impl_->widget->setWindowModality(Qt::ApplicationModal);
  Show();
  QEventLoop loop;
  impl_->modal_loop = &loop;
  if (tkqt::HasModalHook()) tkqt::RunModalHook();
  if (detail::IsListed(*this)) loop.exec();
  impl_->modal_loop = nullptr;
}

void Form::Hide() {
  if (impl_->layer) impl_->layer->Hide();
  impl_->widget->hide();
}

}  // namespace tk
