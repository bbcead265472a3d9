// Forms over top-level QWidgets: lifetime, geometry, persistent image, icon.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <utility>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/qt/impl.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt {

FormWidget::FormWidget(tk::Form& form) : form_(&form) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(false);
}

}  // namespace pelto::tk::qt

namespace pelto::tk {

using qt::Tppx;
using qt::Tppy;

Form::Form(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()), controls_(*this) {
  impl_->form = this;
  impl_->widget = std::make_unique<qt::FormWidget>(*this);
  impl_->widget->setWindowTitle(QString::fromStdString(name_));
  impl_->hwnd = qt::RegisterWindow(impl_->widget.get(), this);
}

Form::~Form() {
  controls_.Clear();
  qt::UnregisterWindow(impl_->hwnd);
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
  qt::MoveForm(*impl_, qt::ToPixelsX(v), impl_->widget->y() - impl_->strip_top);
}
void Form::SetTop(float v) { qt::MoveForm(*impl_, impl_->widget->x(), qt::ToPixelsY(v)); }

void Form::SetWidth(float v) {
  const int w = std::max(1, qt::ToPixelsX(v));
  qt::ResizeForm(*impl_, w, impl_->FormHeight());
  impl_->surface.Resize(w, impl_->FormHeight());
}

void Form::SetHeight(float v) {
  const int h = std::max(1, qt::ToPixelsY(v));
  qt::ResizeForm(*impl_, impl_->widget->width(), h);
  impl_->surface.Resize(impl_->widget->width(), h);
}

void Form::SetClientSize(float w, float h) {
  SetWidth(w);
  SetHeight(h);
}
float Form::ScaleWidth() const { return Width(); }
float Form::ScaleHeight() const { return Height(); }

// The window takes its style when it first shows.
void backend::ApplyStyle(Form& /*form*/) {}

static QImage ToQImage(const Bitmap& icon) {
  QImage img(icon.width, icon.height, QImage::Format_ARGB32);
  for (int y = 0; y < icon.height; ++y)
    for (int x = 0; x < icon.width; ++x)
      img.setPixel(x, y, icon.argb[static_cast<std::size_t>(y * icon.width + x)]);
  return img;
}

// Qt's pixmap cache keeps the sizes made of an icon under its pixmap's own
// key: an icon made anew for every dialog would leave a few kilobytes
// behind each time. The same picture is one icon, made once; a program has
// only a few.
static const QIcon& IconOf(const Bitmap& picture) {
  struct Made {
    Bitmap picture;
    QIcon icon;
  };
  // Kept past the application, whose end would leave a pixmap nothing to go to.
  static auto& made = *new std::vector<Made>;
  for (const Made& m : made)
    if (m.picture.width == picture.width && m.picture.height == picture.height &&
        m.picture.argb == picture.argb)
      return m.icon;
  made.push_back({picture, QIcon(QPixmap::fromImage(ToQImage(picture)))});
  return made.back().icon;
}

void Form::SetIcon(const Bitmap& icon) { impl_->widget->setWindowIcon(IconOf(icon)); }

void SetAppIcon(const Bitmap& icon) { QApplication::setWindowIcon(IconOf(icon)); }

detail::FormBase& backend::FormSettings(const Form& form) { return form.impl(); }
detail::PersistentImage& backend::FormImage(const Form& form) { return form.impl().surface; }
void backend::BackgroundChanged(Form& form) {
  qt::RepaintForm(form.impl().widget.get(), form.impl().widget->rect());
}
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
    qt::RepaintForm(impl_->widget.get(), impl_->widget->rect());
    return;
  }
  if (impl_->start == StartPosition::CenterScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect r = impl_->widget->frameGeometry();
    r.moveCenter(screen.center());
    impl_->widget->move(r.topLeft());
  }
  qt::PaintBeforeShowing(*impl_);
  impl_->widget->show();
}

void backend::RunModal(Form& form) {
  Form::Impl& impl = form.impl();
  impl.widget->setWindowModality(Qt::ApplicationModal);
  form.Show();
  QEventLoop loop;
  impl.modal_loop = &loop;
  detail::RunModalHook();
  if (detail::IsListed(form)) loop.exec();
  impl.modal_loop = nullptr;
}

void Form::Hide() {
  if (impl_->layer) impl_->layer->Hide();
  impl_->widget->hide();
}

}  // namespace pelto::tk
