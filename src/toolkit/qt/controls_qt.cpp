// Controls over Qt: picture boxes, images and lines are drawn by their form,
// labels and buttons are child widgets, the timer is a QTimer.
#include <QFontInfo>

#include "toolkit/qt/impl.h"

namespace pelto::tk::qt {

void ButtonImpl::ApplyDefault(tk::Form& /*parent*/) {
  button->setDefault(is_default);
  if (is_default) button->setFocus();
}

// The picture's pixels are used in place, without a copy.
void ImageImpl::ApplyPicture(const tk::Bitmap& picture) {
  image = QImage(reinterpret_cast<const uchar*>(picture.argb.data()), picture.width, picture.height,
                 picture.width * 4, QImage::Format_ARGB32);
}

}  // namespace pelto::tk::qt

namespace pelto::tk {

using detail::As;

// In the native window's coordinates, and only what it shows: a picture box
// kept beside the form to draw in (the engine's) is drawn on every frame and
// would otherwise widen every repaint.
void backend::RepaintControl(const Control& c) {
  const auto& i = c.impl();
  auto* w = qt::WidgetOf(c.Parent());
  if (w == nullptr) return;
  const QRect box = QRect(i.x, i.y - c.Parent().impl().strip_top, i.w, i.h) & w->rect();
  if (!box.isEmpty()) qt::RepaintForm(w, box);
}

// --- PictureBox

std::unique_ptr<detail::PictureBoxBase> backend::NewPictureBox() {
  return std::make_unique<qt::PictureBoxImpl>();
}

Handle PictureBox::hdc() const { return As<qt::PictureBoxImpl>(*this).surface.hdc(); }

void PictureBox::PaintPicture(const Bitmap& picture, float x, float y, std::uint32_t rop) {
  if (rop != gdi::SRCCOPY) throw Error("PaintPicture supports only SRCCOPY");
  auto& s = As<qt::PictureBoxImpl>(*this).surface;
  if (picture.width <= 0 || picture.height <= 0) return;
  s.CopyClipped(picture, QPoint(qt::ToPixelsX(x), qt::ToPixelsY(y)));
  backend::RepaintControl(*this);
}

// --- Image

std::unique_ptr<detail::ImageBase> backend::NewImage() { return std::make_unique<qt::ImageImpl>(); }

// --- Timer

Timer::Timer(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<qt::TimerImpl>()) {
  auto& t = As<qt::TimerImpl>(*this);
  t.timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&t.timer, &QTimer::timeout, [this] {
    if (OnTimer) qt::Guard(OnTimer);
  });
}
Timer::~Timer() = default;

// --- Label

Label::Label(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<qt::LabelImpl>()) {
  auto& l = As<qt::LabelImpl>(*this);
  l.label = new QLabel(qt::WidgetOf(parent));
  l.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l.label->setTextFormat(Qt::PlainText);
  l.widget = l.label;
}
Label::~Label() = default;

std::string Label::Caption() const { return As<qt::LabelImpl>(*this).label->text().toStdString(); }
void Label::SetCaption(const std::string& text) {
  As<qt::LabelImpl>(*this).label->setText(QString::fromStdString(text));
}

static QFont ToQFont(const Font& font) {
  QFont f;
  QStringList families;
  for (const auto& fam : font.families) families << QString::fromStdString(fam);
  f.setFamilies(families);
  f.setPointSizeF(font.points);
  f.setBold(font.bold);
  return f;
}

void Label::SetFont(const Font& font) { As<qt::LabelImpl>(*this).label->setFont(ToQFont(font)); }
std::string Label::ResolvedFontFamily() const {
  return QFontInfo(As<qt::LabelImpl>(*this).label->font()).family().toStdString();
}

// --- CommandButton

CommandButton::CommandButton(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<qt::ButtonImpl>()) {
  auto& b = As<qt::ButtonImpl>(*this);
  b.button = new QPushButton(qt::WidgetOf(parent));
  b.widget = b.button;
  QObject::connect(b.button, &QPushButton::clicked, [this] {
    if (OnClick) qt::Guard(OnClick);
  });
}
CommandButton::~CommandButton() = default;

std::string CommandButton::Caption() const {
  return As<qt::ButtonImpl>(*this).button->text().toStdString();
}
void CommandButton::SetCaption(const std::string& text) {
  As<qt::ButtonImpl>(*this).button->setText(QString::fromStdString(text));
}
void CommandButton::Press() { As<qt::ButtonImpl>(*this).button->click(); }

}  // namespace pelto::tk
