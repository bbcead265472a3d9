// What every control does the same on every backend: its box in twips over
// its state in pixels, its visibility, the settings of picture boxes, images,
// timers and lines, and which button Enter and Esc press.
#include <algorithm>
#include <cmath>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/control_state.h"

namespace pelto::tk {

namespace {

// A new box is drawn again where the control was and where it is now.
template <class Change>
void Reshape(Control& c, Change&& change) {
  backend::RepaintControl(c);
  change(c.impl());
  c.impl().ApplyGeometry();
  backend::RepaintControl(c);
}

detail::PictureBoxBase& Settings(const PictureBox& p) {
  return static_cast<detail::PictureBoxBase&>(p.impl());
}

detail::ButtonBase& Roles(const CommandButton& b) {
  return static_cast<detail::ButtonBase&>(b.impl());
}

}  // namespace

Control::Control(Form& parent, std::string name, std::unique_ptr<Impl> impl)
    : parent_(&parent), name_(std::move(name)), impl_(std::move(impl)) {}

Control::~Control() { impl_->DropWindow(); }

float Control::Left() const { return static_cast<float>(impl_->x) * TwipsPerPixelX(); }
float Control::Top() const { return static_cast<float>(impl_->y) * TwipsPerPixelY(); }
float Control::Width() const { return static_cast<float>(impl_->w) * TwipsPerPixelX(); }
float Control::Height() const { return static_cast<float>(impl_->h) * TwipsPerPixelY(); }
void Control::SetLeft(float v) {
  Reshape(*this, [&](Impl& i) { i.x = detail::ToPixelsX(v); });
}
void Control::SetTop(float v) {
  Reshape(*this, [&](Impl& i) { i.y = detail::ToPixelsY(v); });
}
void Control::SetWidth(float v) {
  Reshape(*this, [&](Impl& i) { i.w = std::max(0, detail::ToPixelsX(v)); });
}
void Control::SetHeight(float v) {
  Reshape(*this, [&](Impl& i) { i.h = std::max(0, detail::ToPixelsY(v)); });
}
void Control::Move(float left, float top, float width, float height) {
  Reshape(*this, [&](Impl& i) {
    i.x = detail::ToPixelsX(left);
    i.y = detail::ToPixelsY(top);
    i.w = std::max(0, detail::ToPixelsX(width));
    i.h = std::max(0, detail::ToPixelsY(height));
  });
}
bool Control::Visible() const { return impl_->visible; }
void Control::SetVisible(bool on) {
  impl_->visible = on;
  impl_->ApplyVisible();
  backend::RepaintControl(*this);
}
void Control::SetContainer(Form& form) {
  if (&form != parent_) throw Error("a control cannot move to another form");
}

PictureBox::PictureBox(Form& parent, std::string name)
    : Control(parent, std::move(name), backend::NewPictureBox()) {}
PictureBox::~PictureBox() = default;

bool PictureBox::AutoRedraw() const { return Settings(*this).auto_redraw; }
void PictureBox::SetAutoRedraw(bool on) { Settings(*this).auto_redraw = on; }
int PictureBox::BorderStyle() const { return Settings(*this).border; }
void PictureBox::SetBorderStyle(int style) { Settings(*this).border = style; }
int PictureBox::Appearance() const { return Settings(*this).appearance; }
void PictureBox::SetAppearance(int appearance) { Settings(*this).appearance = appearance; }

namespace {
detail::TimerBase& Settings(const Timer& t) { return static_cast<detail::TimerBase&>(t.impl()); }
}  // namespace

int Timer::Interval() const { return Settings(*this).interval; }
void Timer::SetInterval(int ms) {
  Settings(*this).interval = std::max(0, ms);
  Settings(*this).Sync();
}
bool Timer::Enabled() const { return Settings(*this).enabled; }
void Timer::SetEnabled(bool on) {
  Settings(*this).enabled = on;
  Settings(*this).Sync();
}

Color PictureBox::BackColor() const { return Settings(*this).Image().back_color(); }
void PictureBox::SetBackColor(Color c) {
  detail::PersistentImage& image = Settings(*this).Image();
  image.set_back_color(c);
  image.Clear();
  backend::RepaintControl(*this);
}
void PictureBox::Cls() { Settings(*this).Image().Clear(); }

Image::Image(Form& parent, std::string name)
    : Control(parent, std::move(name), backend::NewImage()) {}
Image::~Image() = default;

void Image::SetPicture(Bitmap picture) {
  Reshape(*this, [&](Impl& i) {
    picture_ = std::move(picture);
    static_cast<detail::ImageBase&>(i).ApplyPicture(picture_);
    i.w = picture_.width;  // images size themselves to their picture
    i.h = picture_.height;
  });
}

Line::Line(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<detail::LineImpl>()) {}
Line::~Line() = default;

namespace {

// The box covers the line and `width` pixels down and right of it.
void Enclose(detail::LineImpl& l) {
  l.x = detail::ToPixelsX(std::min(l.x1, l.x2));
  l.y = detail::ToPixelsY(std::min(l.y1, l.y2));
  l.w = detail::ToPixelsX(std::abs(l.x2 - l.x1)) + l.width;
  l.h = detail::ToPixelsY(std::abs(l.y2 - l.y1)) + l.width;
}

}  // namespace

void Line::SetPoints(float x1, float y1, float x2, float y2) {
  Reshape(*this, [&](Impl& i) {
    auto& l = static_cast<detail::LineImpl&>(i);
    l.x1 = x1;
    l.y1 = y1;
    l.x2 = x2;
    l.y2 = y2;
    Enclose(l);
  });
}
void Line::SetBorderColor(Color c) {
  auto& l = detail::As<detail::LineImpl>(*this);
  l.color = c;
  l.window_text = false;
  backend::RepaintControl(*this);
}
void Line::SetBorderWidth(int pixels) {
  Reshape(*this, [&](Impl& i) {
    auto& l = static_cast<detail::LineImpl&>(i);
    l.width = std::max(1, pixels);
    Enclose(l);
  });
}
void Line::UseWindowTextColor() {
  detail::As<detail::LineImpl>(*this).window_text = true;
  backend::RepaintControl(*this);
}

void CommandButton::SetDefault(bool on) {
  Roles(*this).is_default = on;
  Roles(*this).ApplyDefault(Parent());
}
void CommandButton::SetCancel(bool on) { Roles(*this).is_cancel = on; }

namespace detail {

CommandButton* DefaultButton(Form& form) {
  return FindControl<CommandButton>(form,
                                    [](const CommandButton& b) { return Roles(b).is_default; });
}

bool PressDialogKey(Form& form, DialogKey key) {
  CommandButton* b = FindControl<CommandButton>(form, [key](const CommandButton& b) {
    return key == DialogKey::Enter ? Roles(b).is_default : Roles(b).is_cancel;
  });
  if (b == nullptr) return false;
  b->Press();
  return true;
}

}  // namespace detail

}  // namespace pelto::tk
