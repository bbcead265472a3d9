// The forms' window procedure: messages become the program's events, and
// Enter and Esc reach a form's default and cancel buttons.
#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/win32/impl.h"

#include <windowsx.h>

#include <set>
#include <string>

namespace pelto::tk::win32 {

namespace {

std::set<std::wstring>& Classes() {
  static std::set<std::wstring> classes;
  return classes;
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
      return PressDialogKey(*form, wp);
    case WM_COMMAND: {
      if (HIWORD(wp) != BN_CLICKED || lp == 0) return false;
      const HWND from = reinterpret_cast<HWND>(lp);
      auto* b = tk::detail::FindControl<tk::CommandButton>(*form, [from](tk::CommandButton& c) {
        return tk::detail::As<ButtonImpl>(c).child == from;
      });
      if (b == nullptr) return false;
      if (b->OnClick) Guard(b->OnClick);
      return true;
    }
    case WM_TIMER: {
      auto* t = tk::detail::FindControl<tk::Timer>(
          *form, [wp](tk::Timer& c) { return tk::detail::As<TimerImpl>(c).id == wp; });
      if (t != nullptr && t->OnTimer) Guard(t->OnTimer);
      return true;
    }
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
      tk::detail::CloseRequested(*form, impl.border);
      return true;
    case WM_SIZE:
      // Iconified by someone else: the ants, or the dialog they wait for,
      // would be gone for good. A dialog comes back with the keyboard.
      if (wp == SIZE_MINIMIZED && tk::detail::ComesBackFromIconic(impl.in_taskbar)) {
        const int show = impl.no_activate ? SW_SHOWNOACTIVATE : SW_RESTORE;
        win32::Post([hwnd, show] {
          if (::IsWindow(hwnd) && ::IsIconic(hwnd)) ::ShowWindow(hwnd, show);
        });
      }
      return false;
    case WM_WINDOWPOSCHANGED:
      // Moved by someone else: back where the program laid it, once the
      // window system is done with this change.
      if (!impl.placing && !::IsIconic(hwnd) && tk::detail::GoesBack(impl, OuterBox(hwnd))) {
        win32::Post([hwnd] {
          tk::Form* f = FormFromWindow(hwnd);
          if (f == nullptr || ::IsIconic(hwnd)) return;
          const tk::detail::WindowBox laid = f->impl().placement.laid;
          if (OuterBox(hwnd) == laid) return;
          ::SetWindowPos(hwnd, nullptr, laid.x, laid.y, laid.width, laid.height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
        });
      }
      return false;  // the default sends WM_SIZE and WM_MOVE
    case WM_DPICHANGED:
      // Laid out again at the next tick, to the whole screen, not to the
      // rectangle suggested here.
      tk::detail::NoteDesktopChange();
      return true;
    case WM_QUERYENDSESSION:
      tk::detail::EndSession();
      out = TRUE;
      return true;
    case WM_ENDSESSION:
      if (wp) tk::detail::EndSession();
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

bool PressDialogKey(tk::Form& form, WPARAM key) {
  using tk::detail::DialogKey;
  if (key != VK_RETURN && key != VK_ESCAPE) return false;
  return tk::detail::PressDialogKey(form, key == VK_RETURN ? DialogKey::Enter : DialogKey::Esc);
}

bool PreTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  HWND root = ::GetAncestor(msg.hwnd, GA_ROOT);
  tk::Form* form = root != nullptr ? FormFromWindow(root) : nullptr;
  return form != nullptr && PressDialogKey(*form, msg.wParam);
}

}  // namespace pelto::tk::win32
