// A form's pixels: through Qt's painter, or composed strip by strip and put
// straight into the X window or onto the layer surface.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "toolkit/qt/impl.h"
#include "toolkit/qt/region_qt.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

const QEvent::Type kPaintDirect = static_cast<QEvent::Type>(QEvent::registerEventType());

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
    } else if (auto* line = dynamic_cast<tk::detail::LineImpl*>(&ci)) {
      QPen pen(line->window_text ? palette().color(QPalette::WindowText)
                                 : QColor(ToQRgb(line->color)));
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

void PaintDirectly(tk::Form::Impl& impl) {
  FormWidget* widget = impl.widget.get();
  impl.direct = x11::DirectWindow::Create(*widget);
  if (impl.direct) {
    widget->windowHandle()->removeEventFilter(widget);
    widget->windowHandle()->installEventFilter(widget);
  }
}

void PaintBeforeShowing(tk::Form::Impl& impl) {
  if (!impl.direct) return;
  impl.widget->PaintPending();
  impl.direct->Sync();
}

// A direct window's repaint waits for the event loop to be about to sleep
// (or for DoEvents): an event posted for it would wake the loop once more
// every frame.
void RepaintForm(FormWidget* widget, const QRegion& area) {
  tk::Form::Impl& impl = widget->form().impl();
  if (!impl.direct && !impl.layer) {
    widget->update(area);
    return;
  }
  impl.unpainted += area;
  if (impl.paint_waiting) return;
  impl.paint_waiting = true;
  if (impl.layer) {
    QCoreApplication::postEvent(widget, new QEvent(kPaintDirect));
    return;
  }
  static QPointer<QAbstractEventDispatcher> watched;
  if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance(); loop != watched) {
    watched = loop;
    QObject::connect(loop, &QAbstractEventDispatcher::aboutToBlock, loop, PaintWaiting);
  }
}

void PaintWaiting() {
  for (tk::Form* f : tk::Forms())
    if (f->impl().direct && !f->impl().layer) f->impl().widget->PaintPending();
}

// Boxes around the clusters of the area's columns, each as high as its own
// rectangles: a put costs its pixels and hardly anything else, so boxes
// hug the ants, a few rows high, instead of spanning the frame.
static std::vector<QRect> Hug(const QRegion& area) {
  constexpr int kGap = 16;
  constexpr int kMaxWidth = 1024;
  const QRect box = area.boundingRect();
  // Where rectangles start and end, then per column of the box its cluster
  // (-1 for unused): a shape's hundreds of short rows cover the same
  // columns over and over, and filling them each time cost more.
  static std::vector<int> cluster;
  cluster.assign(static_cast<std::size_t>(box.width()) + 1, 0);
  for (const QRect& r : area) {
    ++cluster[static_cast<std::size_t>(r.left() - box.left())];
    --cluster[static_cast<std::size_t>(r.right() + 1 - box.left())];
  }
  std::vector<std::pair<int, int>> columns;  // of each cluster, inclusive
  int last = -1;
  int covering = 0;
  for (int x = 0; x < box.width(); ++x) {
    int& c = cluster[static_cast<std::size_t>(x)];
    covering += c;
    c = -1;
    if (covering == 0) continue;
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
    if (first == end) {  // the usual rectangle, inside one cluster
      Edges& e = edges[static_cast<std::size_t>(first)];
      e.left = std::min(e.left, r.left());
      e.right = std::max(e.right, r.right());
      e.top = std::min(e.top, r.top());
      e.bottom = std::max(e.bottom, r.bottom());
      continue;
    }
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
// rows, each composed as Qt would paint it and put into the window's
// background, then shown with the shape. The shape clips what lies outside
// it. Hidden, the background is kept up all the same: the window shows it
// the moment it maps.
void FormWidget::PaintDirect() {
  tk::Form::Impl& impl = form_->impl();
  if (impl.layer) {
    PaintLayer();
    return;
  }
  impl.paint_waiting = false;
  QRegion area = std::move(impl.unpainted);
  impl.unpainted = QRegion();
  WindowRecord* w = WindowFromHandle(impl.hwnd);
  if (impl.direct && impl.direct->window() != internalWinId()) {  // made anew
    PaintDirectly(impl);
    if (impl.direct && w && w->shape) ApplyShape(*w, false);
  }
  if (!impl.direct) {
    update(area);
    return;
  }
  const QRegion* shape = w && w->shape ? &*w->shape : nullptr;
  x11::DirectWindow& direct = *impl.direct;
  const qreal dpr = devicePixelRatioF();
  const QSize device(static_cast<int>(std::ceil(width() * dpr)),
                     static_cast<int>(std::ceil(height() * dpr)));
  const std::uint32_t empty = impl.translucent ? 0u : ToQRgb(impl.surface.back_color());
  const QRect shape_box =
      shape ? shape->boundingRect().translated(0, -impl.strip_top) & rect() : rect();
  // A new background holds nothing yet of what shows.
  if (direct.BeginRepaint(device, empty)) area = shape_box;
  // Only what shows: the window, and of it the shape's box (a translucent
  // window also clears what lies beyond its shape). Qt's intersection copies
  // even a region that lies inside already.
  const QRect within = impl.translucent ? rect() : shape_box;
  if (!within.contains(area.boundingRect())) area = Clipped(area, within);
  const bool straight = !impl.translucent && dpr == 1;
  if (!area.isEmpty())
    Compose(
        area, direct.format(), [&](const QImage& image, QPoint at) { direct.Put(image, at); },
        [&](QSize size) { return direct.Place(size); },
        [&](const QRect& box) { return straight && FillPlain(box); });
  direct.Flush();
}

// A box all of one colour in the picture is filled with it by the X server
// instead of composed and put: the ants are of one colour. Only where
// composing would copy the picture's pixels as they are.
bool FormWidget::FillPlain(const QRect& box) {
  tk::Form::Impl& impl = form_->impl();
  // In the picture's coordinates, which the native window may be a strip of.
  const tk::detail::PixelBox from{box.left(), box.top() + impl.strip_top, box.right() + 1,
                                  box.bottom() + 1 + impl.strip_top};
  if (!impl.surface.rect().contains(box.translated(0, impl.strip_top))) return false;
  const std::optional<QRgb> colour =
      impl.auto_redraw ? impl.surface.pixels().OneColour(from) : ToQRgb(impl.surface.back_color());
  if (!colour) return false;
  impl.direct->Fill(box, *colour);
  return true;
}

void FormWidget::PaintPending() {
  if (form_->impl().paint_waiting) PaintDirect();
}

// A frame on the layer surface: what changed, and what the buffer it goes
// to missed, composed as for the X window; one commit.
void FormWidget::PaintLayer() {
  tk::Form::Impl& impl = form_->impl();
  impl.paint_waiting = false;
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
                         const std::function<void(const QImage&, QPoint)>& put,
                         const std::function<QImage(QSize)>& place,
                         const std::function<bool(const QRect&)>& filled) {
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
    if (ci.visible && ci.DrawnByForm())
      controls += QRect(ci.x, ci.y - impl.strip_top, ci.w, ci.h) & rect();
  }
  for (const QRect& box : Hug(area)) {
    if (filled && !controls.intersects(box) && filled(box)) continue;
    for (int top = box.top(); top <= box.bottom(); top += kStripRows) {
      const QRect strip(box.left(), top, box.width(), std::min(kStripRows, box.bottom() + 1 - top));
      const QRect to = QRect(QPoint(static_cast<int>(std::floor(strip.left() * dpr)),
                                    static_cast<int>(std::floor(strip.top() * dpr))),
                             QPoint(static_cast<int>(std::ceil((strip.right() + 1) * dpr)) - 1,
                                    static_cast<int>(std::ceil((strip.bottom() + 1) * dpr)) - 1)) &
                       device;
      if (to.isEmpty()) continue;
      QImage image = place ? place(to.size()) : QImage();
      if (image.isNull()) {
        strip_.resize(static_cast<std::size_t>(to.width()) * static_cast<std::size_t>(to.height()));
        image = QImage(reinterpret_cast<uchar*>(strip_.data()), to.width(), to.height(),
                       to.width() * 4, format);
      }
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
  // Rows found once: scanLine is a call, with its detach check, per span.
  uchar* const bits = image.bits();
  const qsizetype stride = image.bytesPerLine();
  const auto row = [&](int y) {
    return reinterpret_cast<QRgb*>(bits + (y - box.top()) * stride) - box.left();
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

}  // namespace pelto::tk::qt
