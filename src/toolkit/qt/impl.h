// The Impl structs of the toolkit's public classes, for the Qt backend.
#pragma once

#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "toolkit/common/control_state.h"
#include "toolkit/qt/backend.h"
#include "toolkit/qt/wayland/layer_surface.h"
#include "toolkit/qt/x11/x11.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::qt {

class FormWidget : public QWidget {
 public:
  explicit FormWidget(tk::Form& form);
  tk::Form& form() const { return *form_; }

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  bool nativeEvent(const QByteArray& type, void* message, qintptr* result) override;
  void paintEvent(QPaintEvent* e) override;

 public:
  // A press or release at a point of the native window, from X or from the
  // layer surface.
  void Pressed(int button, Qt::KeyboardModifiers modifiers, QPointF at);
  void Released(int button, QPoint at);
  // A direct repaint asked for and not yet made, made now.
  void PaintPending();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  friend void RepaintForm(FormWidget* widget, const QRegion& area);
  friend void RemakeNativeWindow(tk::Form::Impl& impl);
  // The form's pixels in `dirty`, on a painter in the widget's coordinates.
  void Paint(QPainter& p, const QRegion& dirty);
  void PaintDirect();
  bool FillPlain(const QRect& box);
  void PaintLayer();
  // Composes the area's boxes strip by strip and hands each on. Each strip
  // is composed into the image `place` gives for its size, where it gives
  // one (the memory it goes to), else into strip_. A box that `filled`
  // takes care of (one without the controls) is not composed.
  void Compose(const QRegion& area, QImage::Format format,
               const std::function<void(const QImage&, QPoint)>& put,
               const std::function<QImage(QSize)>& place = {},
               const std::function<bool(const QRect&)>& filled = {});
  void ComposeStraight(QImage& image, const QRect& box, const QRegion* shape) const;

  tk::Form* form_;
  std::vector<std::uint32_t> strip_;  // one box of a direct repaint
};

// The event a direct repaint, once asked for, arrives as.
extern const QEvent::Type kPaintDirect;

}  // namespace pelto::tk::qt

namespace pelto::tk {

struct Form::Impl : tk::detail::FormBase {
  tk::Form* form = nullptr;
  std::unique_ptr<qt::FormWidget> widget;
  qt::Surface surface;
  gdi::HWND hwnd = 0;
  bool topmost = false;
  bool flags_applied = false;
  // A shaped window under a compositor keeps the pixels outside its shape
  // transparent too, for compositors that draw the whole window.
  bool translucent = false;
  // Under a compositing manager the window shows its whole buffer,
  // transparent outside the shape, and takes the shape as its input shape
  // only: a bounding reshape has the X server repaint what lies beneath
  // every tick, and marco's compositor never takes a new one.
  bool composited = false;
  // On XWayland the compositor hands an X window the pointer over its whole
  // rectangle, shape or not: there a shaped borderless form's native window
  // covers only the rows its shape uses. The form keeps its own geometry.
  bool strip = false;
  int strip_top = 0;          // the form's rows above the native window
  int form_h = 0;             // the form's height while in strip mode
  bool strip_fitted = false;  // the native window has taken the shape's rows
  QRegion painted;            // asked for by the last shape, cleared for the next
  int FormHeight() const { return strip ? form_h : widget->height(); }
  QRect FormRect() const { return QRect(0, 0, widget->width(), FormHeight()); }
  // Shaped windows on X11 put their pixels into the X window themselves,
  // with what was asked for and not yet put.
  std::unique_ptr<qt::x11::DirectWindow> direct;
  QRegion shaped;  // the direct window's last shape, in its own coordinates
  // Where the compositor offers a layer shell, the ants' window is a layer
  // surface of our own instead: its input region takes the pointer only on
  // the ants. The X window then stays unmapped and keeps the geometry.
  std::unique_ptr<qt::wl::LayerSurface> layer;
  void PlaceLayer();
  QRegion unpainted;
  bool paint_waiting = false;  // a repaint asked for and not yet made
  QEventLoop* modal_loop = nullptr;

  void ApplyFlags();
};

}  // namespace pelto::tk

namespace pelto::tk::qt {

// A control with a widget of its own, which follows its box and visibility.
template <class Base>
struct Windowed : Base {
  QWidget* widget = nullptr;
  bool DrawnByForm() const override { return false; }
  void ApplyGeometry() override {
    if (widget) widget->setGeometry(this->x, this->y, this->w, this->h);
  }
  void ApplyVisible() override {
    if (widget) widget->setVisible(this->visible);
  }
  void DropWindow() override {
    delete widget;
    widget = nullptr;
  }
};

struct PictureBoxImpl : tk::detail::PictureBoxBase {
  Surface surface;
  tk::detail::PersistentImage& Image() override { return surface; }
  void ApplyGeometry() override { surface.Resize(w, h); }
};

struct ImageImpl : tk::detail::ImageBase {
  QImage image;
  void ApplyPicture(const tk::Bitmap& picture) override;
};

struct TimerImpl : tk::detail::TimerBase {
  QTimer timer;
  void Sync() override {
    if (Runs())
      timer.start(interval);
    else
      timer.stop();
  }
};

struct LabelImpl : Windowed<tk::Control::Impl> {
  QLabel* label = nullptr;
};

struct ButtonImpl : Windowed<tk::detail::ButtonBase> {
  QPushButton* button = nullptr;
  void ApplyDefault(tk::Form& parent) override;
};

// The form's own position and size in pixels (not its persistent image's),
// whatever part of the form its native window shows.
void MoveForm(tk::Form::Impl& f, int x, int y);
void ResizeForm(tk::Form::Impl& f, int w, int h);

inline FormWidget* WidgetOf(const tk::Form& f) { return f.impl().widget.get(); }

}  // namespace pelto::tk::qt
