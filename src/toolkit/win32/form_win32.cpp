// Forms over top-level windows: lifetime, styles, persistent image, events.
#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/win32/impl.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

namespace tkw32 {

namespace {

std::set<std::wstring>& Classes() {
  static std::set<std::wstring> classes;
  return classes;
}

HICON& AppIcon() {
  static HICON icon = nullptr;
  return icon;
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

// One class per form, so that each form's windows are told apart by class.
const wchar_t* ClassFor(const std::string& name) {
  const std::wstring cls = L"pelto." + Wide(name);
  auto [it, fresh] = Classes().insert(cls);
  if (fresh) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = FormProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hIcon = AppIcon() ? AppIcon() : ::LoadIconW(wc.hInstance, MAKEINTRESOURCEW(1));
    wc.lpszClassName = it->c_str();
    if (::RegisterClassExW(&wc) == 0) throw tk::Error("cannot register a window class");
  }
  return it->c_str();
}

int Button(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      return tk::kLeftButton;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
      return tk::kRightButton;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
      return tk::kMiddleButton;
    default:
      return 0;
  }
}

void UnloadAll(tk::UnloadMode mode) {
  Guard([mode] {
    for (tk::Form* f : tk::Forms()) tk::Unload(*f, mode);
  });
}

// The form's part of a message; the caller returns its result. The form may
// be gone once program code has run, so nothing here touches it afterwards.
bool HandleFormMessage(tk::Form* form, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, LRESULT& out) {
  tk::Form::Impl& impl = form->impl();
  out = 0;
  switch (msg) {
    case WM_ERASEBKGND:
      out = 1;  // the paint covers everything
      return true;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = ::BeginPaint(hwnd, &ps);
      PaintForm(*form, dc, ps.rcPaint);
      ::EndPaint(hwnd, &ps);
      return true;
    }
    case WM_PRINTCLIENT: {
      RECT r;
      ::GetClientRect(hwnd, &r);
      PaintForm(*form, reinterpret_cast<HDC>(wp), r);
      return true;
    }
    case WM_MOUSEACTIVATE:
      if (!impl.no_activate) return false;
      out = MA_NOACTIVATE;
      return true;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const int button = Button(msg);
      tk::detail::Clicks().Press(*form, button, GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      int shift = 0;
      if (wp & MK_SHIFT) shift |= 1;
      if (wp & MK_CONTROL) shift |= 2;
      if (::GetKeyState(VK_MENU) < 0) shift |= 4;
      const float x = static_cast<float>(GET_X_LPARAM(lp)) * Tppx();
      const float y = static_cast<float>(GET_Y_LPARAM(lp)) * Tppy();
      // Its release must come back here wherever the ant has walked.
      if (button == tk::kLeftButton) ::SetCapture(hwnd);
      Guard([&] { form->MouseDown(button, shift, x, y); });
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      const tk::detail::DragSlop slop{::GetSystemMetrics(SM_CXDRAG) / 2,
                                      ::GetSystemMetrics(SM_CYDRAG) / 2};
      const bool click = tk::detail::Clicks().Release(*form, Button(msg), GET_X_LPARAM(lp),
                                                      GET_Y_LPARAM(lp), slop);
      if (msg == WM_LBUTTONUP && ::GetCapture() == hwnd) ::ReleaseCapture();
      if (click) Guard([&] { form->Click(); });
      return true;
    }
    case WM_XBUTTONDOWN:
      tk::detail::Clicks().Cancel();
      return false;
    case WM_CAPTURECHANGED:
      if (reinterpret_cast<HWND>(lp) != hwnd) tk::detail::Clicks().Forget(*form);
      return true;
    case WM_KEYDOWN:
      if (wp == VK_RETURN || wp == VK_ESCAPE) return PressDialogKey(*form, wp);
      return false;
    case WM_COMMAND: {
      if (HIWORD(wp) != BN_CLICKED || lp == 0) return false;
      const HWND from = reinterpret_cast<HWND>(lp);
      for (std::size_t i = 0; i < form->Controls().Count(); ++i) {
        auto* b = dynamic_cast<tk::CommandButton*>(&form->Controls()[i]);
        if (b == nullptr || b->impl().child != from) continue;
        if (b->OnClick) Guard(b->OnClick);
        return true;
      }
      return false;
    }
    case WM_TIMER:
      for (std::size_t i = 0; i < form->Controls().Count(); ++i) {
        auto* t = dynamic_cast<tk::Timer*>(&form->Controls()[i]);
        if (t == nullptr || static_cast<TimerImpl&>(t->impl()).id != wp) continue;
        if (t->OnTimer) Guard(t->OnTimer);
        return true;
      }
      return true;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wp);
      ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
      ::SetBkColor(dc, ToColorRef(impl.surface.back_color()));
      if (impl.back_brush == nullptr)
        impl.back_brush = ::CreateSolidBrush(ToColorRef(impl.surface.back_color()));
      out = reinterpret_cast<LRESULT>(impl.back_brush);
      return true;
    }
    case WM_CLOSE:
      // The program decides about its windows itself.
      if (impl.border != tk::FormBorder::None && ::IsWindowVisible(hwnd)) {
        Guard([form] { tk::Unload(*form, tk::UnloadMode::ControlMenu); });
      } else {
        // A close request to a window the user cannot close ends the
        // session of the whole program, as a shutdown would.
        UnloadAll(tk::UnloadMode::AppWindows);
      }
      return true;
    case WM_SIZE:
      // Iconified by someone else: with no taskbar button the ants would be
      // gone for good, so the window comes straight back.
      if (wp == SIZE_MINIMIZED && tk::detail::IsDesktopToy(impl.border, impl.in_taskbar))
        tkw32::Post([hwnd] {
          if (::IsWindow(hwnd) && ::IsIconic(hwnd)) ::ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        });
      return false;
    case WM_DPICHANGED:
      // Laid out again at the next tick, to the whole screen, not to the
      // rectangle suggested here.
      tk::detail::NoteDesktopChange();
      return true;
    case WM_QUERYENDSESSION:
      UnloadAll(tk::UnloadMode::AppWindows);
      out = TRUE;
      return true;
    case WM_ENDSESSION:
      if (wp) UnloadAll(tk::UnloadMode::AppWindows);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCDESTROY) ForgetWindowRegion(hwnd);
  tk::Form* form = FormFromWindow(hwnd);
  if (form != nullptr) {
    LRESULT out = 0;
    if (HandleFormMessage(form, hwnd, msg, wp, lp, out)) return out;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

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

float Tppx() {
  static float value = 0;
  static std::uint64_t seen = 0;
  return CachedTpp(LOGPIXELSX, value, seen);
}
float Tppy() {
  static float value = 0;
  static std::uint64_t seen = 0;
  return CachedTpp(LOGPIXELSY, value, seen);
}
int ToPixelsX(float twips) { return tk::detail::ToPixels(twips, Tppx()); }
int ToPixelsY(float twips) { return tk::detail::ToPixels(twips, Tppy()); }

tk::Form* FormFromWindow(HWND hwnd) {
  return reinterpret_cast<tk::Form*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

bool PressDialogKey(tk::Form& form, WPARAM key) {
  for (std::size_t i = 0; i < form.Controls().Count(); ++i) {
    auto* b = dynamic_cast<tk::CommandButton*>(&form.Controls()[i]);
    if (b == nullptr) continue;
    auto& bi = static_cast<ButtonImpl&>(b->impl());
    if ((key == VK_RETURN && bi.is_default) || (key == VK_ESCAPE && bi.is_cancel)) {
      b->Press();
      return true;
    }
  }
  return false;
}

bool PreTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE))
    return false;
  HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
  tk::Form* form = root != nullptr ? FormFromWindow(root) : nullptr;
  return form != nullptr && PressDialogKey(*form, msg.wParam);
}

void PaintForm(tk::Form& form, HDC dc, const RECT& area) {
  tk::Form::Impl& impl = form.impl();
  const Surface& s = impl.surface;
  if (impl.auto_redraw && !s.empty()) {
    s.Paint(dc, area.left, area.top, area);
  } else {
    HBRUSH b = ::CreateSolidBrush(ToColorRef(s.back_color()));
    ::FillRect(dc, &area, b);
    ::DeleteObject(b);
  }
  RECT client;
  ::GetClientRect(impl.hwnd, &client);
  // Lightweight controls are drawn by their form.
  for (std::size_t i = 0; i < form.Controls().Count(); ++i) {
    auto& ci = form.Controls()[i].impl();
    if (!ci.visible || ci.child != nullptr) continue;
    RECT box{ci.x, ci.y, ci.x + ci.w, ci.y + ci.h};
    RECT shown;
    if (!::IntersectRect(&shown, &box, &client) || !::IntersectRect(&shown, &shown, &area))
      continue;
    if (auto* img = dynamic_cast<ImageImpl*>(&ci)) {
      const tk::Bitmap* p = img->picture;
      if (p == nullptr || p->width <= 0 || p->height <= 0) continue;
      if (img->opaque) {
        const BITMAPINFO bmi = TopDownDib(p->width, p->height);
        ::StretchDIBits(dc, ci.x, ci.y, p->width, p->height, 0, 0, p->width, p->height,
                        p->argb.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
      } else {
        if (img->icon == nullptr) img->icon = MakeIcon(*p);
        ::DrawIconEx(dc, ci.x, ci.y, img->icon, p->width, p->height, 0, nullptr, DI_NORMAL);
      }
    } else if (auto* line = dynamic_cast<LineImpl*>(&ci)) {
      const COLORREF c = line->window_text ? ::GetSysColor(COLOR_WINDOWTEXT) : line->color;
      const int x1 = ToPixelsX(line->x1), y1 = ToPixelsY(line->y1);
      const int x2 = ToPixelsX(line->x2), y2 = ToPixelsY(line->y2);
      if (y1 == y2 || x1 == x2) {
        // Straight rules as exact boxes: `width` pixels down or right of the line.
        const RECT r = y1 == y2
                           ? RECT{std::min(x1, x2), y1, std::max(x1, x2) + 1, y1 + line->width}
                           : RECT{x1, std::min(y1, y2), x1 + line->width, std::max(y1, y2) + 1};
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(dc, &r, b);
        ::DeleteObject(b);
      } else {
        HPEN pen = ::CreatePen(PS_SOLID, line->width, c);
        HGDIOBJ old = ::SelectObject(dc, pen);
        ::MoveToEx(dc, x1, y1, nullptr);
        ::LineTo(dc, x2, y2);
        ::SelectObject(dc, old);
        ::DeleteObject(pen);
      }
    } else if (auto* pic = dynamic_cast<PictureBoxImpl*>(&ci)) {
      if (!pic->surface.empty()) {
        pic->surface.Paint(
            dc, shown.left, shown.top,
            RECT{shown.left - ci.x, shown.top - ci.y, shown.right - ci.x, shown.bottom - ci.y});
      } else {
        HBRUSH b = ::CreateSolidBrush(ToColorRef(pic->surface.back_color()));
        ::FillRect(dc, &shown, b);
        ::DeleteObject(b);
      }
    }
  }
}

HICON MakeIcon(const tk::Bitmap& picture) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = picture.width;
  h.bV5Height = -picture.height;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  HDC screen = ::GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP color = ::CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS,
                                     &bits, nullptr, 0);
  ::ReleaseDC(nullptr, screen);
  if (color == nullptr) return nullptr;
  std::copy(picture.argb.begin(), picture.argb.end(), static_cast<std::uint32_t*>(bits));
  // The alpha channel carries the transparency; the mask only has to exist.
  HBITMAP mask = ::CreateBitmap(picture.width, picture.height, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, color};
  HICON icon = ::CreateIconIndirect(&info);
  ::DeleteObject(mask);
  ::DeleteObject(color);
  return icon;
}

}  // namespace tkw32

namespace tk {

using tkw32::Tppx;
using tkw32::Tppy;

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
      owner = tkw32::HelperWindow();
  }
  if (no_activate) ex |= WS_EX_NOACTIVATE;
  ::SetWindowLongPtrW(hwnd, GWL_STYLE, style);
  ::SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex);
  ::SetWindowLongPtrW(hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  RECT outer = client;
  ::AdjustWindowRectEx(&outer, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(ex));
  ::SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

Form::Form(std::string name)
    : name_(std::move(name)), impl_(std::make_unique<Impl>()), controls_(*this) {
  impl_->form = this;
  const std::wstring title = tkw32::Wide(name_);
  impl_->hwnd = ::CreateWindowExW(0, tkw32::ClassFor(name_), title.c_str(),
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
  return tkw32::Utf8(text);
}
void Form::SetCaption(const std::string& text) {
  ::SetWindowTextW(impl_->hwnd, tkw32::Wide(text).c_str());
}

namespace {
RECT Outer(HWND hwnd) {
  RECT r;
  ::GetWindowRect(hwnd, &r);
  return r;
}
void Place(Form::Impl& impl, int x, int y, int w, int h) {
  ::SetWindowPos(impl.hwnd, nullptr, x, y, std::max(1, w), std::max(1, h),
                 SWP_NOZORDER | SWP_NOACTIVATE);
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
  Place(*impl_, tkw32::ToPixelsX(v), r.top, r.right - r.left, r.bottom - r.top);
}
void Form::SetTop(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, tkw32::ToPixelsY(v), r.right - r.left, r.bottom - r.top);
}
void Form::SetWidth(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, r.top, tkw32::ToPixelsX(v), r.bottom - r.top);
}
void Form::SetHeight(float v) {
  const RECT r = Outer(impl_->hwnd);
  Place(*impl_, r.left, r.top, r.right - r.left, tkw32::ToPixelsY(v));
}

void Form::SetClientSize(float w, float h) {
  RECT outer{0, 0, std::max(1, tkw32::ToPixelsX(w)), std::max(1, tkw32::ToPixelsY(h))};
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

void Form::SetBorderStyle(FormBorder border) {
  impl_->border = border;
  impl_->ApplyStyle();
}
void Form::SetShowInTaskbar(bool on) {
  impl_->in_taskbar = on;
  impl_->ApplyStyle();
}
void Form::SetStartPosition(StartPosition pos) { impl_->start = pos; }
void Form::SetNoActivate(bool on) {
  impl_->no_activate = on;
  impl_->ApplyStyle();
}

void Form::SetIcon(const Bitmap& icon) {
  HICON made = tkw32::MakeIcon(icon);
  ::SendMessageW(impl_->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
  ::SendMessageW(impl_->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
  if (impl_->icon != nullptr) ::DestroyIcon(impl_->icon);
  impl_->icon = made;
}

void SetAppIcon(const Bitmap& icon) {
  HICON made = tkw32::MakeIcon(icon);
  if (made == nullptr) return;
  HICON old = tkw32::AppIcon();
  tkw32::AppIcon() = made;
  // Classes registered already show it too, set through any window of theirs.
  ::EnumThreadWindows(
      ::GetCurrentThreadId(),
      [](HWND hwnd, LPARAM icon) -> BOOL {
        if (tkw32::FormFromWindow(hwnd) != nullptr) ::SetClassLongPtrW(hwnd, GCLP_HICON, icon);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(made));
  if (old != nullptr) ::DestroyIcon(old);
}

bool Form::AutoRedraw() const { return impl_->auto_redraw; }
void Form::SetAutoRedraw(bool on) { impl_->auto_redraw = on; }
Color Form::BackColor() const { return impl_->surface.back_color(); }
void Form::SetBackColor(Color c) {
  impl_->surface.set_back_color(c);
  impl_->surface.Clear();  // as the platform does: a new background shows at once
  if (impl_->back_brush != nullptr) ::DeleteObject(impl_->back_brush);
  impl_->back_brush = nullptr;
  ::InvalidateRect(impl_->hwnd, nullptr, FALSE);
}
void Form::Cls() { impl_->surface.Clear(); }
Handle Form::hwnd() const { return tkw32::ToHandle32(impl_->hwnd); }
Handle Form::hdc() const { return impl_->surface.hdc(); }

bool Form::Visible() const { return ::IsWindowVisible(impl_->hwnd) != FALSE; }

void Form::Show() {
  if (Visible()) return;
  if (impl_->start == StartPosition::CenterScreen) {
    // The whole primary screen, taskbar included, as on every backend.
    const RECT r = Outer(impl_->hwnd);
    const int w = r.right - r.left, h = r.bottom - r.top;
    ::SetWindowPos(impl_->hwnd, nullptr, (::GetSystemMetrics(SM_CXSCREEN) - w) / 2,
                   (::GetSystemMetrics(SM_CYSCREEN) - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  ::ShowWindow(impl_->hwnd, impl_->no_activate ? SW_SHOWNOACTIVATE : SW_SHOW);
  // The default button holds the focus, so Enter reaches it.
  for (std::size_t i = 0; i < controls_.Count(); ++i) {
    auto* b = dynamic_cast<CommandButton*>(&controls_[i]);
    if (b != nullptr && static_cast<tkw32::ButtonImpl&>(b->impl()).is_default) {
      ::SetFocus(b->impl().child);
      break;
    }
  }
}

void Form::ShowModal() {
  tkw32::HandlerScope scope;  // keeps this form alive until the call returns
  // Every other window of ours waits, as with a modal dialog.
  std::vector<HWND> disabled;
  for (Form* f : Forms()) {
    HWND h = f->impl().hwnd;
    if (f == this || !::IsWindowEnabled(h)) continue;
    ::EnableWindow(h, FALSE);
    disabled.push_back(h);
  }
  detail::Clicks().Cancel();  // the dialog takes the mouse
  impl_->modal = true;
  impl_->modal_done = false;
  Show();
  if (tkw32::HasModalHook()) tkw32::RunModalHook();
  bool quit = false;
  while (detail::IsListed(*this) && !impl_->modal_done) {
    MSG msg;
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      quit = true;
      break;
    }
    if (got < 0) break;
    if (tkw32::PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  impl_->modal = false;
  for (HWND h : disabled)
    if (::IsWindow(h)) ::EnableWindow(h, TRUE);
  if (quit) ::PostQuitMessage(0);
}

void Form::Hide() { ::ShowWindow(impl_->hwnd, SW_HIDE); }

}  // namespace tk
