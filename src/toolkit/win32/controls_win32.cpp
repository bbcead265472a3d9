// Controls over Win32: picture boxes, images and lines are drawn by their
// form, labels and buttons are STATIC and BUTTON children, the timer is a
// window timer of the form.
#include "toolkit/win32/impl.h"

#include <algorithm>
#include <cmath>

namespace tkw32 {

ImageImpl::~ImageImpl() {
  if (icon != nullptr) ::DestroyIcon(icon);
}

TimerImpl::~TimerImpl() {
  if (running) ::KillTimer(owner, id);
}

void TimerImpl::Sync() {
  if (running) ::KillTimer(owner, id);
  running = false;
  // Setting it anew restarts the interval.
  if (enabled && interval > 0)
    running = ::SetTimer(owner, id, static_cast<UINT>(interval), nullptr) != 0;
}

// The control's window has gone by now, so it never draws with a deleted font.
LabelImpl::~LabelImpl() {
  if (font != nullptr) ::DeleteObject(font);
}

}  // namespace tkw32

namespace tk {

using tkw32::Tppx;
using tkw32::Tppy;

namespace {

template <class I>
I& As(const Control& c) {
  return static_cast<I&>(c.impl());
}

HWND FormWindow(const Form& f) { return f.impl().hwnd; }

// Asks the form to repaint the control's box, where it lies in the client.
void Repaint(const Control& c) {
  const auto& i = c.impl();
  HWND hwnd = FormWindow(c.Parent());
  RECT client, box{i.x, i.y, i.x + i.w, i.y + i.h}, part;
  ::GetClientRect(hwnd, &client);
  if (::IntersectRect(&part, &box, &client)) ::InvalidateRect(hwnd, &part, FALSE);
}

HWND MakeChild(const Form& parent, const wchar_t* cls, DWORD style) {
  HWND h = ::CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             FormWindow(parent), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (h == nullptr) throw Error("cannot create a child window");
  ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(tkw32::DialogFont()), FALSE);
  return h;
}

std::string TextOf(HWND h) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return tkw32::Utf8(text);
}

// Enter and Esc go to the form's default and cancel buttons, also while
// the button itself has the focus.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* b = reinterpret_cast<tkw32::ButtonImpl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
    if (tk::Form* form = tkw32::FormFromWindow(::GetParent(hwnd)))
      if (tkw32::PressDialogKey(*form, wp)) return 0;
  }
  if (msg == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_WANTALLKEYS;
  return ::CallWindowProcW(b->base_proc, hwnd, msg, wp, lp);
}

}  // namespace

void Control::Impl::Geometry() {
  if (child != nullptr) ::SetWindowPos(child, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

Control::Control(Form& parent, std::string name, std::unique_ptr<Impl> impl)
    : parent_(&parent), name_(std::move(name)), impl_(std::move(impl)) {}

Control::~Control() {
  if (impl_->child != nullptr) ::DestroyWindow(impl_->child);
  impl_->child = nullptr;
}

float Control::Left() const { return static_cast<float>(impl_->x) * Tppx(); }
float Control::Top() const { return static_cast<float>(impl_->y) * Tppy(); }
float Control::Width() const { return static_cast<float>(impl_->w) * Tppx(); }
float Control::Height() const { return static_cast<float>(impl_->h) * Tppy(); }
void Control::SetLeft(float v) {
  Repaint(*this);
  impl_->x = tkw32::ToPixelsX(v);
  impl_->Geometry();
  Repaint(*this);
}
void Control::SetTop(float v) {
  Repaint(*this);
  impl_->y = tkw32::ToPixelsY(v);
  impl_->Geometry();
  Repaint(*this);
}
void Control::SetWidth(float v) {
  impl_->w = std::max(0, tkw32::ToPixelsX(v));
  impl_->Geometry();
  Repaint(*this);
}
void Control::SetHeight(float v) {
  impl_->h = std::max(0, tkw32::ToPixelsY(v));
  impl_->Geometry();
  Repaint(*this);
}
void Control::Move(float left, float top, float width, float height) {
  Repaint(*this);
  impl_->x = tkw32::ToPixelsX(left);
  impl_->y = tkw32::ToPixelsY(top);
  impl_->w = std::max(0, tkw32::ToPixelsX(width));
  impl_->h = std::max(0, tkw32::ToPixelsY(height));
  impl_->Geometry();
  Repaint(*this);
}
bool Control::Visible() const { return impl_->visible; }
void Control::SetVisible(bool on) {
  impl_->visible = on;
  if (impl_->child != nullptr) ::ShowWindow(impl_->child, on ? SW_SHOWNA : SW_HIDE);
  Repaint(*this);
}
void Control::SetContainer(Form& form) {
  if (&form != parent_) throw Error("a control cannot move to another form");
}

// --- PictureBox

PictureBox::PictureBox(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::PictureBoxImpl>()) {}
PictureBox::~PictureBox() = default;

bool PictureBox::AutoRedraw() const { return As<tkw32::PictureBoxImpl>(*this).auto_redraw; }
void PictureBox::SetAutoRedraw(bool on) { As<tkw32::PictureBoxImpl>(*this).auto_redraw = on; }
int PictureBox::BorderStyle() const { return As<tkw32::PictureBoxImpl>(*this).border; }
void PictureBox::SetBorderStyle(int s) { As<tkw32::PictureBoxImpl>(*this).border = s; }
int PictureBox::Appearance() const { return As<tkw32::PictureBoxImpl>(*this).appearance; }
void PictureBox::SetAppearance(int a) { As<tkw32::PictureBoxImpl>(*this).appearance = a; }
Color PictureBox::BackColor() const {
  return As<tkw32::PictureBoxImpl>(*this).surface.back_color();
}
void PictureBox::SetBackColor(Color c) {
  auto& s = As<tkw32::PictureBoxImpl>(*this).surface;
  s.set_back_color(c);
  s.Clear();
  Repaint(*this);
}
Handle PictureBox::hdc() const { return As<tkw32::PictureBoxImpl>(*this).surface.hdc(); }
void PictureBox::Cls() { As<tkw32::PictureBoxImpl>(*this).surface.Clear(); }

void PictureBox::PaintPicture(const Bitmap& picture, float x, float y, std::uint32_t rop) {
  auto& s = As<tkw32::PictureBoxImpl>(*this).surface;
  if (picture.width <= 0 || picture.height <= 0 || s.empty()) return;
  const int px = tkw32::ToPixelsX(x);
  const int py = tkw32::ToPixelsY(y);
  if (rop == SRCCOPY) {
    s.PutPicture(picture, px, py);
  } else {
    // The picture's 0xAARRGGBB words are a top-down 32-bit DIB as they stand.
    const BITMAPINFO bmi = tkw32::TopDownDib(picture.width, picture.height);
    s.Through(RECT{px, py, px + picture.width, py + picture.height}, [&](HDC dc) {
      return ::StretchDIBits(dc, px, py, picture.width, picture.height, 0, 0, picture.width,
                             picture.height, picture.argb.data(), &bmi, DIB_RGB_COLORS, rop) != 0
                 ? TRUE
                 : FALSE;
    });
  }
  Repaint(*this);
}

// --- Image

Image::Image(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::ImageImpl>()) {}
Image::~Image() = default;

void Image::SetPicture(Bitmap picture) {
  picture_ = std::move(picture);
  auto& i = As<tkw32::ImageImpl>(*this);
  Repaint(*this);
  i.picture = &picture_;
  i.opaque = std::all_of(picture_.argb.begin(), picture_.argb.end(),
                         [](std::uint32_t p) { return (p >> 24) == 0xFF; });
  if (i.icon != nullptr) ::DestroyIcon(i.icon);
  i.icon = nullptr;
  i.w = picture_.width;  // images size themselves to their picture
  i.h = picture_.height;
  Repaint(*this);
}

// --- Timer

Timer::Timer(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::TimerImpl>()) {
  static UINT_PTR next_id = 0;
  auto& t = As<tkw32::TimerImpl>(*this);
  t.visible = false;
  t.owner = FormWindow(parent);
  t.id = ++next_id;
}
Timer::~Timer() = default;

int Timer::Interval() const { return As<tkw32::TimerImpl>(*this).interval; }
void Timer::SetInterval(int ms) {
  auto& t = As<tkw32::TimerImpl>(*this);
  t.interval = std::max(0, ms);
  t.Sync();
}
bool Timer::Enabled() const { return As<tkw32::TimerImpl>(*this).enabled; }
void Timer::SetEnabled(bool on) {
  auto& t = As<tkw32::TimerImpl>(*this);
  t.enabled = on;
  t.Sync();
}

// --- Label

Label::Label(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::LabelImpl>()) {
  impl().child = MakeChild(parent, L"STATIC", SS_LEFT | SS_NOPREFIX);
}
Label::~Label() = default;

std::string Label::Caption() const { return TextOf(impl().child); }
void Label::SetCaption(const std::string& text) {
  ::SetWindowTextW(impl().child, tkw32::Wide(text).c_str());
}

void Label::SetFont(const Font& font) {
  auto& l = As<tkw32::LabelImpl>(*this);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  const std::wstring face = font.families.empty() ? L"" : tkw32::Wide(font.families.front());
  HFONT made =
      ::CreateFontW(-static_cast<int>(std::lround(font.points * dpi / 72.0)), 0, 0, 0,
                    font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                    static_cast<DWORD>(font.charset), OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
  if (made == nullptr) throw Error("cannot create the font");
  ::SendMessageW(l.child, WM_SETFONT, reinterpret_cast<WPARAM>(made), TRUE);
  if (l.font != nullptr) ::DeleteObject(l.font);
  l.font = made;
}

std::string Label::ResolvedFontFamily() const {
  auto& l = As<tkw32::LabelImpl>(*this);
  HDC dc = ::GetDC(l.child);
  HGDIOBJ old = ::SelectObject(dc, l.font != nullptr ? l.font : tkw32::DialogFont());
  wchar_t face[LF_FACESIZE] = {};
  const int n = ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::SelectObject(dc, old);
  ::ReleaseDC(l.child, dc);
  if (n <= 0) throw Error("cannot read the label's font face");
  return tkw32::Utf8(face);
}

// --- CommandButton

CommandButton::CommandButton(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::ButtonImpl>()) {
  auto& b = As<tkw32::ButtonImpl>(*this);
  b.child = MakeChild(parent, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
  ::SetWindowLongPtrW(b.child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&b));
  b.base_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(b.child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));
}
CommandButton::~CommandButton() = default;

std::string CommandButton::Caption() const { return TextOf(impl().child); }
void CommandButton::SetCaption(const std::string& text) {
  ::SetWindowTextW(impl().child, tkw32::Wide(text).c_str());
}
void CommandButton::SetDefault(bool on) {
  auto& b = As<tkw32::ButtonImpl>(*this);
  b.is_default = on;
  ::SendMessageW(b.child, BM_SETSTYLE, on ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (on && ::IsWindowVisible(FormWindow(Parent()))) ::SetFocus(b.child);
}
void CommandButton::SetCancel(bool on) { As<tkw32::ButtonImpl>(*this).is_cancel = on; }
void CommandButton::Press() {
  // The same road as a click by the user: the button's notification.
  HWND child = impl().child;
  ::SendMessageW(FormWindow(Parent()), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(child), BN_CLICKED),
                 reinterpret_cast<LPARAM>(child));
}

// --- Line

Line::Line(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<tkw32::LineImpl>()) {}
Line::~Line() = default;

void Line::SetPoints(float x1, float y1, float x2, float y2) {
  auto& l = As<tkw32::LineImpl>(*this);
  Repaint(*this);
  l.x1 = x1;
  l.y1 = y1;
  l.x2 = x2;
  l.y2 = y2;
  l.x = tkw32::ToPixelsX(std::min(x1, x2));
  l.y = tkw32::ToPixelsY(std::min(y1, y2));
  l.w = tkw32::ToPixelsX(std::abs(x2 - x1)) + l.width;
  l.h = tkw32::ToPixelsY(std::abs(y2 - y1)) + l.width;
  Repaint(*this);
}
void Line::SetBorderColor(Color c) {
  auto& l = As<tkw32::LineImpl>(*this);
  l.color = tkw32::ToColorRef(c);
  l.window_text = false;
  Repaint(*this);
}
void Line::SetBorderWidth(int pixels) {
  auto& l = As<tkw32::LineImpl>(*this);
  l.width = std::max(1, pixels);
  l.w = tkw32::ToPixelsX(std::abs(l.x2 - l.x1)) + l.width;
  l.h = tkw32::ToPixelsY(std::abs(l.y2 - l.y1)) + l.width;
  Repaint(*this);
}
void Line::UseWindowTextColor() {
  As<tkw32::LineImpl>(*this).window_text = true;
  Repaint(*this);
}

}  // namespace tk
