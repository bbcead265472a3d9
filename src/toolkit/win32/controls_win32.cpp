// Controls over Win32: picture boxes, images and lines are drawn by their
// form, labels and buttons are STATIC and BUTTON children, the timer is a
// window timer of the form.
#include "toolkit/win32/impl.h"

#include <algorithm>
#include <cmath>

namespace pelto::tk::win32 {

ImageImpl::~ImageImpl() {
  if (icon != nullptr) ::DestroyIcon(icon);
}

void ImageImpl::ApplyPicture(const tk::Bitmap& p) {
  picture = &p;
  opaque = std::all_of(p.argb.begin(), p.argb.end(),
                       [](std::uint32_t px) { return (px >> 24) == 0xFF; });
  if (icon != nullptr) ::DestroyIcon(icon);
  icon = nullptr;
}

TimerImpl::~TimerImpl() {
  if (running) ::KillTimer(owner, id);
}

void TimerImpl::Sync() {
  if (running) ::KillTimer(owner, id);
  running = false;
  // Setting it anew restarts the interval.
  if (Runs()) running = ::SetTimer(owner, id, static_cast<UINT>(interval), nullptr) != 0;
}

void ButtonImpl::ApplyDefault(tk::Form& parent) {
  ::SendMessageW(child, BM_SETSTYLE, is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (is_default && ::IsWindowVisible(parent.impl().hwnd)) ::SetFocus(child);
}

namespace {
int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}
}  // namespace

bool FontFamilyInstalled(const std::string& family) {
  const std::wstring face = Wide(family);
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  std::copy(face.begin(), face.end(), wanted.lfFaceName);
  bool found = false;
  HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(screen, &wanted, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

// The control's window has gone by now, so it never draws with a deleted font.
LabelImpl::~LabelImpl() {
  if (font != nullptr) ::DeleteObject(font);
}

}  // namespace pelto::tk::win32

namespace pelto::tk {

using detail::As;

namespace {

HWND FormWindow(const Form& f) { return f.impl().hwnd; }

HWND MakeChild(const Form& parent, const wchar_t* cls, DWORD style) {
  HWND h = ::CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                             FormWindow(parent), nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (h == nullptr) throw Error("cannot create a child window");
  ::SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(win32::DialogFont()), FALSE);
  return h;
}

std::string TextOf(HWND h) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(h)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(::GetWindowTextW(h, text.data(), static_cast<int>(text.size()))));
  return win32::Utf8(text);
}

// Enter and Esc go to the form's default and cancel buttons, also while
// the button itself has the focus.
LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* b = reinterpret_cast<win32::ButtonImpl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (msg == WM_KEYDOWN && (wp == VK_RETURN || wp == VK_ESCAPE)) {
    if (tk::Form* form = win32::FormFromWindow(::GetParent(hwnd)))
      if (win32::PressDialogKey(*form, wp)) return 0;
  }
  if (msg == WM_GETDLGCODE) return DLGC_BUTTON | DLGC_WANTALLKEYS;
  return ::CallWindowProcW(b->base_proc, hwnd, msg, wp, lp);
}

}  // namespace

void backend::RepaintControl(const Control& c) {
  const auto& i = c.impl();
  HWND hwnd = FormWindow(c.Parent());
  RECT client, box{i.x, i.y, i.x + i.w, i.y + i.h}, part;
  ::GetClientRect(hwnd, &client);
  if (::IntersectRect(&part, &box, &client)) ::InvalidateRect(hwnd, &part, FALSE);
}

// --- PictureBox

std::unique_ptr<detail::PictureBoxBase> backend::NewPictureBox() {
  return std::make_unique<win32::PictureBoxImpl>();
}

Handle PictureBox::hdc() const { return As<win32::PictureBoxImpl>(*this).surface.hdc(); }

void PictureBox::PaintPicture(const Bitmap& picture, float x, float y, std::uint32_t rop) {
  auto& s = As<win32::PictureBoxImpl>(*this).surface;
  if (picture.width <= 0 || picture.height <= 0 || s.empty()) return;
  const int px = win32::ToPixelsX(x);
  const int py = win32::ToPixelsY(y);
  if (rop == SRCCOPY) {
    s.PutPicture(picture, px, py);
  } else {
    // The picture's 0xAARRGGBB words are a top-down 32-bit DIB as they stand.
    const BITMAPINFO bmi = win32::TopDownDib(picture.width, picture.height);
    s.Through(RECT{px, py, px + picture.width, py + picture.height}, [&](HDC dc) {
      return ::StretchDIBits(dc, px, py, picture.width, picture.height, 0, 0, picture.width,
                             picture.height, picture.argb.data(), &bmi, DIB_RGB_COLORS, rop) != 0
                 ? TRUE
                 : FALSE;
    });
  }
  backend::RepaintControl(*this);
}

// --- Image

std::unique_ptr<detail::ImageBase> backend::NewImage() {
  return std::make_unique<win32::ImageImpl>();
}

// --- Timer

Timer::Timer(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<win32::TimerImpl>()) {
  static UINT_PTR next_id = 0;
  auto& t = As<win32::TimerImpl>(*this);
  t.owner = FormWindow(parent);
  t.id = ++next_id;
}
Timer::~Timer() = default;

// --- Label

Label::Label(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<win32::LabelImpl>()) {
  As<win32::LabelImpl>(*this).child = MakeChild(parent, L"STATIC", SS_LEFT | SS_NOPREFIX);
}
Label::~Label() = default;

std::string Label::Caption() const { return TextOf(As<win32::LabelImpl>(*this).child); }
void Label::SetCaption(const std::string& text) {
  ::SetWindowTextW(As<win32::LabelImpl>(*this).child, win32::Wide(text).c_str());
}

void Label::SetFont(const Font& font) {
  auto& l = As<win32::LabelImpl>(*this);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  // The first installed family; with none, the first, for the font mapper
  // to stand in for by its charset.
  auto chosen =
      std::find_if(font.families.begin(), font.families.end(), win32::FontFamilyInstalled);
  if (chosen == font.families.end()) chosen = font.families.begin();
  const std::wstring face = chosen != font.families.end() ? win32::Wide(*chosen) : L"";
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
  auto& l = As<win32::LabelImpl>(*this);
  HDC dc = ::GetDC(l.child);
  HGDIOBJ old = ::SelectObject(dc, l.font != nullptr ? l.font : win32::DialogFont());
  wchar_t face[LF_FACESIZE] = {};
  const int n = ::GetTextFaceW(dc, LF_FACESIZE, face);
  ::SelectObject(dc, old);
  ::ReleaseDC(l.child, dc);
  if (n <= 0) throw Error("cannot read the label's font face");
  return win32::Utf8(face);
}

// --- CommandButton

CommandButton::CommandButton(Form& parent, std::string name)
    : Control(parent, std::move(name), std::make_unique<win32::ButtonImpl>()) {
  auto& b = As<win32::ButtonImpl>(*this);
  b.child = MakeChild(parent, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP);
  ::SetWindowLongPtrW(b.child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&b));
  b.base_proc = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrW(b.child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ButtonProc)));
}
CommandButton::~CommandButton() = default;

std::string CommandButton::Caption() const { return TextOf(As<win32::ButtonImpl>(*this).child); }
void CommandButton::SetCaption(const std::string& text) {
  ::SetWindowTextW(As<win32::ButtonImpl>(*this).child, win32::Wide(text).c_str());
}
void CommandButton::Press() {
  // The same road as a click by the user: the button's notification.
  HWND child = As<win32::ButtonImpl>(*this).child;
  ::SendMessageW(FormWindow(Parent()), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(child), BN_CLICKED),
                 reinterpret_cast<LPARAM>(child));
}

}  // namespace pelto::tk
