// Controls over Qt: picture boxes and images are drawn by their form, labels
// and buttons are child widgets, the timer is a QTimer.
#include <QFontInfo>

#include "toolkit/qt/impl.h"

namespace tk {

using tkqt::Tppx;
using tkqt::Tppy;

namespace {

template <class I>
I& As(const Control& c) {
  return static_cast<I&>(c.impl());
}

void Repaint(Control& c) {
  auto& i = c.impl();
  if (auto* w = tkqt::WidgetOf(c.Parent())) tkqt::RepaintForm(w, QRect(i.x, i.y, i.w, i.h));
}

}  // namespace

Control::Control(Form& parent, std::string name, std::unique_ptr<Impl> impl)
    : parent_(&parent), name_(std::move(name)), impl_(std::move(impl)) {}

Control::~Control() = default;

float Control::Left() const { return static_cast<float>(impl_->x) * Tppx(); }
float Control::Top() const { return static_cast<float>(impl_->y) * Tppy(); }
float Control::Width() const { return static_cast<float>(impl_->w) * Tppx(); }
float Control::Height() const { return static_cast<float>(impl_->h) * Tppy(); }
void Control::SetLeft(float v) {
  impl_->x = tkqt::ToPixelsX(v);
  impl_->Geometry();
}
void Control::SetTop(float v) {
  impl_->y = tkqt::ToPixelsY(v);
  impl_->Geometry();
}
void Control::SetWidth(float v) {
  impl_->w = std::max(0, tkqt::ToPixelsX(v));
  impl_->Geometry();
}
void Control::SetHeight(float v) {
  impl_->h = std::max(0, tkqt::ToPixelsY(v));
  impl_->Geometry();
}
void Control::Move(float left, float top, float width, float height) {
  impl_->x = tkqt::ToPixelsX(left);
  impl_->y = tkqt::ToPixelsY(top);
  impl_->w = std::max(0, tkqt::ToPixelsX(width));
  impl_->h = std::max(0, tkqt::ToPixelsY(height));
  impl_->Geometry();
}
bool Control::Visible() const { return impl_->visible; }
void Control::SetVisible(bool on) {
  impl_->visible = on;
  if (impl_->widget) impl_->widget->setVisible(on);
}
void Control::SetContainer(Form& form) {
  if (&form != parent_) throw Error("a control cannot move to another form");
}

// --- PictureBox

PictureBox::PictureBox(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::PictureBoxImpl>()) {}
PictureBox::~PictureBox() = default;

bool PictureBox::AutoRedraw() const { return As<tkqt::PictureBoxImpl>(*this).auto_redraw; }
void PictureBox::SetAutoRedraw(bool on) { As<tkqt::PictureBoxImpl>(*this).auto_redraw = on; }
int PictureBox::BorderStyle() const { return As<tkqt::PictureBoxImpl>(*this).border; }
void PictureBox::SetBorderStyle(int s) { As<tkqt::PictureBoxImpl>(*this).border = s; }
int PictureBox::Appearance() const { return As<tkqt::PictureBoxImpl>(*this).appearance; }
void PictureBox::SetAppearance(int a) { As<tkqt::PictureBoxImpl>(*this).appearance = a; }
Color PictureBox::BackColor() const { return As<tkqt::PictureBoxImpl>(*this).surface.back_color(); }
void PictureBox::SetBackColor(Color c) {
  auto& s = As<tkqt::PictureBoxImpl>(*this).surface;
  s.set_back_color(c & 0xFFFFFF);
  s.Clear();
}
Handle PictureBox::hdc() const { return As<tkqt::PictureBoxImpl>(*this).surface.hdc(); }
void PictureBox::Cls() { As<tkqt::PictureBoxImpl>(*this).surface.Clear(); }

void PictureBox::PaintPicture(const Bitmap& picture, float x, float y, std::uint32_t rop) {
  if (rop != gdi::SRCCOPY) throw Error("PaintPicture supports only SRCCOPY");
  auto& s = As<tkqt::PictureBoxImpl>(*this).surface;
  if (picture.width <= 0 || picture.height <= 0) return;
  // The bitmap's pixels are used in place, without a copy.
  const QImage src(reinterpret_cast<const uchar*>(picture.argb.data()), picture.width,
                   picture.height, picture.width * 4, QImage::Format_ARGB32);
  s.CopyClipped(src, QPoint(tkqt::ToPixelsX(x), tkqt::ToPixelsY(y)));
  Repaint(*this);
}

// --- Image

Image::Image(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::ImageImpl>()) {}
Image::~Image() = default;

void Image::SetPicture(Bitmap picture) {
  picture_ = std::move(picture);
  auto& i = As<tkqt::ImageImpl>(*this);
  i.image = QImage(reinterpret_cast<const uchar*>(picture_.argb.data()), picture_.width,
                   picture_.height, picture_.width * 4, QImage::Format_ARGB32);
  i.w = picture_.width;  // images size themselves to their picture
  i.h = picture_.height;
  Repaint(*this);
}

// --- Timer

Timer::Timer(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::TimerImpl>()) {
  auto& t = As<tkqt::TimerImpl>(*this);
  t.visible = false;
  t.timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&t.timer, &QTimer::timeout, [this] {
    if (OnTimer) tkqt::Guard(OnTimer);
  });
}
Timer::~Timer() = default;

int Timer::Interval() const { return As<tkqt::TimerImpl>(*this).interval; }
void Timer::SetInterval(int ms) {
  auto& t = As<tkqt::TimerImpl>(*this);
  t.interval = std::max(0, ms);
  t.Sync();
}
bool Timer::Enabled() const { return As<tkqt::TimerImpl>(*this).enabled; }
void Timer::SetEnabled(bool on) {
  auto& t = As<tkqt::TimerImpl>(*this);
  t.enabled = on;
  t.Sync();
}

// --- Label

Label::Label(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::LabelImpl>()) {
  auto& l = As<tkqt::LabelImpl>(*this);
  l.label = new QLabel(tkqt::WidgetOf(parent));
  l.label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  l.label->setTextFormat(Qt::PlainText);
  l.widget = l.label;
}
Label::~Label() { delete As<tkqt::LabelImpl>(*this).label; }

std::string Label::Caption() const {
  return As<tkqt::LabelImpl>(*this).label->text().toStdString();
}
void Label::SetCaption(const std::string& text) {
  As<tkqt::LabelImpl>(*this).label->setText(QString::fromStdString(text));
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

void Label::SetFont(const Font& font) { As<tkqt::LabelImpl>(*this).label->setFont(ToQFont(font)); }
std::string Label::ResolvedFontFamily() const {
  return QFontInfo(As<tkqt::LabelImpl>(*this).label->font()).family().toStdString();
}

// --- CommandButton

CommandButton::CommandButton(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::ButtonImpl>()) {
  auto& b = As<tkqt::ButtonImpl>(*this);
  b.button = new QPushButton(tkqt::WidgetOf(parent));
  b.widget = b.button;
  QObject::connect(b.button, &QPushButton::clicked, [this] {
    if (OnClick) tkqt::Guard(OnClick);
  });
}
CommandButton::~CommandButton() { delete As<tkqt::ButtonImpl>(*this).button; }

std::string CommandButton::Caption() const {
  return As<tkqt::ButtonImpl>(*this).button->text().toStdString();
}
void CommandButton::SetCaption(const std::string& text) {
  As<tkqt::ButtonImpl>(*this).button->setText(QString::fromStdString(text));
}
void CommandButton::SetDefault(bool on) {
  auto& b = As<tkqt::ButtonImpl>(*this);
  b.is_default = on;
  b.button->setDefault(on);
  if (on) b.button->setFocus();
}
void CommandButton::SetCancel(bool on) { As<tkqt::ButtonImpl>(*this).is_cancel = on; }
void CommandButton::Press() { As<tkqt::ButtonImpl>(*this).button->click(); }

// --- Line

Line::Line(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkqt::LineImpl>()) {}
Line::~Line() = default;

void Line::SetPoints(float x1, float y1, float x2, float y2) {
  auto& l = As<tkqt::LineImpl>(*this);
  l.x1 = x1;
  l.y1 = y1;
  l.x2 = x2;
  l.y2 = y2;
  l.x = tkqt::ToPixelsX(std::min(x1, x2));
  l.y = tkqt::ToPixelsY(std::min(y1, y2));
  l.w = tkqt::ToPixelsX(std::abs(x2 - x1)) + 1;
  l.h = tkqt::ToPixelsY(std::abs(y2 - y1)) + l.width;
}
void Line::SetBorderColor(Color c) {
  auto& l = As<tkqt::LineImpl>(*this);
  l.color = QColor(tkqt::ToQRgb(c));
  l.window_text = false;
}
void Line::SetBorderWidth(int pixels) { As<tkqt::LineImpl>(*this).width = std::max(1, pixels); }
void Line::UseWindowTextColor() { As<tkqt::LineImpl>(*this).window_text = true; }

}  // namespace tk
