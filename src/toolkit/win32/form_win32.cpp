// Forms over top-level windows: lifetime, styles, geometry, persistent image.
#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/win32/impl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace pelto {

namespace {

float Tpp(int axis) {
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, axis);
  ::ReleaseDC(nullptr, screen);
  return tk::detail::TwipsPerPixelAt(dpi);
}

// Asking the system costs a device context; the answer changes only with
// the desktop.
float CachedTpp(int axis, float& value, std::uint64_t& seen) {
  if (value == 0 || seen != tk::DesktopChanges()) {
    value = Tpp(axis);
    seen = tk::DesktopChanges();
  }
  return value;
}

}  // namespace

float tk::TwipsPerPixelX() {
  static float value = 0;
  static std::uint64_t seen = 0;
  return CachedTpp(LOGPIXELSX, value, seen);
}
float tk::TwipsPerPixelY() {
  static float value = 0;
  static std::uint64_t seen = 0;
  return CachedTpp(LOGPIXELSY, value, seen);
}

}  // namespace pelto

namespace pelto::tk::win32 {

tk::Form* FormFromWindow(HWND hwnd) {
  return reinterpret_cast<tk::Form*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

}  // namespace pelto::tk::win32

namespace pelto::tk {

using win32::Tppx;
using win32::Tppy;

void Form::Impl::ApplyStyle() {
  RECT client;
  ::GetClientRect(hwnd, &client);
  LONG_PTR style = ::GetWindowLongPtrW(hwnd, GWL_STYLE);
  LONG_PTR ex = ::GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  style &= ~static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_POPUP | WS_DLGFRAME | WS_BORDER);
  ex &= ~static_cast<LONG_PTR>(WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
  switch (border) {
    case FormBorder::None:
      style |= WS_POPUP;
      // No box shows without a caption. With the style, someone else's
      // minimize reaches the window as one, for it to undo: Wine passes a
      // window manager's iconify on only to windows that have it.
      if (tk::detail::ComesBackFromIconic(in_taskbar)) style |= WS_MINIMIZEBOX;
      break;
    case FormBorder::FixedSingle:
      style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
      break;
    case FormBorder::Sizable:
      style |= WS_OVERLAPPEDWINDOW;
      break;
    case FormBorder::FixedDialog:
      style |= WS_CAPTION | WS_SYSMENU;
      ex |= WS_EX_DLGMODALFRAME;
      break;
  }
  // A frameless window stays off the taskbar as a tool window; one with a
  // caption keeps its normal frame and is owned by the hidden helper instead.
  HWND owner = nullptr;
  if (!in_taskbar) {
    if (border == FormBorder::None)
      ex |= WS_EX_TOOLWINDOW;
    else
      owner = win32::HelperWindow();
  }
  if (no_activate) ex |= WS_EX_NOACTIVATE;
  ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex);
  ::SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  RECT outer = client;
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(ex));
  Lay([&] {
    ::SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  });
}

Form::Form(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()), controls_(*this) {
  impl_->form = this;
  const std::wstring title = win32::Wide(name_);
  impl_->hwnd = ::CreateWindowExW(0, win32::ClassFor(name_), title.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 320, 240, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (impl_->hwnd == nullptr) throw Error("cannot create the window of form '" + name_ + "'");
  ::SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT client;
  ::GetClientRect(impl_->hwnd, &client);
  impl_->surface.Resize(client.right, client.bottom);
}

Form::~Form() {
  controls_.Clear();
  // Nothing of this form may answer its window's last messages.
  ::SetWindowLongPtrW(impl_->hwnd, GWLP_USERDATA, 0);
  ::DestroyWindow(impl_->hwnd);
  if (impl_->icon != nullptr) ::DestroyIcon(impl_->icon);
  if (impl_->back_brush != nullptr) ::DeleteObject(impl_->back_brush);
}

std::string Form::Caption() const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(impl_->hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(impl_->hwnd, text.data(), static_cast<int>(text.size()))));
  return win32::Utf8(text);
}
void Form::SetCaption(const std::string& text) {
  ::SetWindowTextW(impl_->hwnd, win32::Wide(text).c_str());
}

namespace {
RECT Outer(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  return r;
}
void Place(Form::Impl& impl, int x, int y, int w, int h) {
  impl.Lay([&] {
    ::SetWindowPos(impl.hwnd, nullptr, x, y, std::max(1, w), std::max(1, h),
                   SWP_NOZORDER | SWP_NOACTIVATE);
  });
  RECT client;
  ::GetClientRect(impl.hwnd, &client);
  impl.surface.Resize(client.right, client.bottom);
}
}  // namespace

float Form::Left() const { return static_cast<float>(Outer(impl_->hwnd).left) * Tppx(); }
float Form::Top() const { return static_cast<float>(Outer(impl_->hwnd).top) * Tppy(); }
float Form::Width() const {
  const RECT r = Outer(impl_->hwnd);
  return static_cast<float>(r.right - r.left) * Tppx();
}
float Form::Height() const {
  const RECT r = Outer(impl_->hwnd);
  return static_cast<float>(r.bottom - r.top) * Tppy();
}
void Form::SetLeft(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, win32::ToPixelsX(v), r.top, r.right - r.left, r.bottom - r.top);
}
void Form::SetTop(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, win32::ToPixelsY(v), r.right - r.left, r.bottom - r.top);
}
void Form::SetWidth(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, r.top, win32::ToPixelsX(v), r.bottom - r.top);
}
void Form::SetHeight(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, r.top, r.right - r.left, win32::ToPixelsY(v));
}

void Form::SetClientSize(float w, float h) {
  RECT outer{0, 0, std::max(1, win32::ToPixelsX(w)), std::max(1, win32::ToPixelsY(h))};
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(::GetWindowLongPtrW(impl_->hwnd, GWL_STYLE)),
                       FALSE, static_cast<DWORD>(::GetWindowLongPtrW(impl_->hwnd, GWL_EXSTYLE)));
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, r.top, outer.right - outer.left, outer.bottom - outer.top);
}
float Form::ScaleWidth() const {
  RECT c;
  ::GetClientRect(impl_->hwnd, &c);
  return static_cast<float>(c.right) * Tppx();
}
float Form::ScaleHeight() const {
  RECT c;
  ::GetClientRect(impl_->hwnd, &c);
  return static_cast<float>(c.bottom) * Tppy();
}

void backend::ApplyStyle(Form& form) { form.impl().ApplyStyle(); }

void Form::SetIcon(const Bitmap& icon) {
  HICON made = win32::MakeIcon(icon);
  ::SendMessageW(impl_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
  ::SendMessageW(impl_->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
  if (impl_->icon != nullptr) ::DestroyIcon(impl_->icon);
  impl_->icon = made;
}

detail::FormBase& backend::FormSettings(const Form& form) { return form.impl(); }
detail::PersistentImage& backend::FormImage(const Form& form) { return form.impl().surface; }
void backend::BackgroundChanged(Form& form) {
  // The labels' brush takes the new colour when next asked for.
  Form::Impl& impl = form.impl();
  if (impl.back_brush != nullptr) ::DeleteObject(impl.back_brush);
  impl.back_brush = nullptr;
  ::InvalidateRect(impl.hwnd, nullptr, FALSE);
}
Handle Form::hwnd() const { return win32::ToHandle32(impl_->hwnd); }
Handle Form::hdc() const { return impl_->surface.hdc(); }

bool Form::Visible() const { return ::IsWindowVisible(impl_->hwnd) != FALSE; }

void Form::Show() {
  if (Visible()) return;
  if (impl_->start == StartPosition::CenterScreen) {
    // The whole primary screen, taskbar included, as on every backend.
    const RECT r = Outer(impl_->hwnd);
    const int w = r.right - r.left, h = r.bottom - r.top;
    impl_->Lay([&] {
      ::SetWindowPos(impl_->hwnd, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                     (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    });
  }
  ::ShowWindow(impl_->hwnd, impl_->no_activate ? SW_SHOWNOACTIVATE : SW_SHOW);
  // The default button holds the focus, so Enter reaches it.
  if (CommandButton* b = detail::DefaultButton(*this))
    ::SetFocus(static_cast<win32::ButtonImpl&>(b->impl()).child);
}

void backend::RunModal(Form& form) {
  Form::Impl& impl = form.impl();
  // Every other window of ours waits, as with a modal dialog.
  std::vector<HWND> disabled;
  for (Form* f : Forms()) {
    HWND h = f->impl().hwnd;
    if (f == &form || !::IsWindowEnabled(h)) continue;
    ::EnableWindow(h, FALSE);
    disabled.push_back(h);
  }
  impl.modal = true;
  impl.modal_done = false;
  form.Show();
  detail::RunModalHook();
  bool quit = false;
  while (detail::IsListed(form) && !impl.modal_done) {
    MSG msg;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      break;
    }
    if (got < 0) break;
    if (win32::PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  impl.modal = false;
  for (HWND h : disabled)
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
  if (quit) ::PostQuitMessage(0);
}

void Form::Hide() { ::ShowWindow(impl_->hwnd, SW_HIDE); }

}  // namespace pelto::tk
