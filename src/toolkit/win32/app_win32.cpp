// The application and its loop, a form's dismissal, popup menus, message box
// and yield.
#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/win32/impl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace pelto::tk::win32 {

namespace {

constexpr UINT kRunPosted = WM_APP + 1;

std::deque<std::function<void()>>& PostedWork() {
  static std::deque<std::function<void()>> work;
  return work;
}

LRESULT CALLBACK HelperProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Sent to every top-level window; the hidden helper hears each one once.
  if (msg == WM_DISPLAYCHANGE || (msg == WM_SETTINGCHANGE && wp == SPI_SETWORKAREA))
    tk::detail::NoteDesktopChange();
  if (msg == kRunPosted) {
    if (PostedWork().empty()) return 0;
    auto fn = std::move(PostedWork().front());
    PostedWork().pop_front();
    Guard(fn);
    return 0;
  }
  return ::DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                      nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n,
                        nullptr, nullptr);
  return out;
}

HWND HelperWindow() {
  static HWND helper = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HelperProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"pelto.helper";
    ::RegisterClassExW(&wc);
    // A real top-level window, never shown: it can own dialogs.
    HWND h = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"pelto", WS_POPUP, 0, 0, 0, 0,
                               nullptr, nullptr, wc.hInstance, nullptr);
    // The first window of the process: where none can be made there is no
    // desktop to show any on.
    if (h == nullptr) throw tk::Error("no desktop to show windows on");
    return h;
  }();
  return helper;
}

namespace {

// A popup menu's owner, shown under the pointer while the menu is open: the
// foreground window then, which takes the menu's keys. A window of its own,
// so that the ants' window, which never takes the focus, never becomes the
// foreground one; one that is shown, since a hidden window cannot hold the
// keyboard everywhere (not under Wine); and a fresh one for every menu, so
// that news of an earlier one losing the keyboard, which Wine may deliver
// late, cannot close the next. One pixel with an empty shape: nothing of it
// shows or takes a click.
HWND NewMenuOwner(POINT at) {
  static const wchar_t* cls = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = L"pelto.menu";
    ::RegisterClassExW(&wc);
    return wc.lpszClassName;
  }();
  HWND h = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, L"pelto", WS_POPUP, at.x, at.y,
                             1, 1, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  if (h == nullptr) throw tk::Error("cannot create a popup menu's window");
  // The window owns the region from here on.
  ::SetWindowRgn(h, ::CreateRectRgn(0, 0, 0, 0), FALSE);
  ::ShowWindow(h, SW_SHOWNOACTIVATE);
  return h;
}

}  // namespace

HFONT DialogFont() {
  static HFONT font = [] {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
      if (HFONT f = ::CreateFontIndirectW(&ncm.lfMessageFont)) return f;
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  }();
  return font;
}

bool PumpWaiting() {
  // What is waiting, not what keeps coming: a timer whose handler outlasts
  // its interval is always due again and would keep this loop going for
  // ever, so each timer fires at most once here. Paints and posted messages
  // are all handled.
  std::vector<std::pair<HWND, WPARAM>> fired;
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_TIMER) {
      const std::pair<HWND, WPARAM> timer{msg.hwnd, msg.wParam};
      if (std::find(fired.begin(), fired.end(), timer) != fired.end()) break;
      fired.push_back(timer);
    }
    if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) break;
    if (msg.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
  return true;
}

OpenMessageBox& MessageBoxState() {
  static OpenMessageBox state;
  return state;
}

namespace {

// Menu entries by command id: the id is the position in `commands` plus one.
HMENU BuildMenu(const tk::Menu& menu, std::vector<tk::Menu*>& commands) {
  HMENU h = ::CreatePopupMenu();
  for (tk::Menu* item : menu.Items()) {
    if (!item->Visible()) continue;
    if (item->IsSeparator()) {
      ::AppendMenuW(h, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    const std::wstring caption = Wide(item->Caption());
    const UINT state = item->Enabled() ? MF_ENABLED : MF_GRAYED;
    if (!item->Items().empty()) {
      ::AppendMenuW(h, MF_POPUP | MF_STRING | state,
                    reinterpret_cast<UINT_PTR>(BuildMenu(*item, commands)), caption.c_str());
      continue;
    }
    commands.push_back(item);
    ::AppendMenuW(h, MF_STRING | state | (item->Checked() ? MF_CHECKED : MF_UNCHECKED),
                  commands.size(), caption.c_str());
  }
  return h;
}

}  // namespace

}  // namespace pelto::tk::win32

namespace pelto::tk {

void backend::Dismiss(Form& form) {
  Form::Impl& impl = form.impl();
  ::ShowWindow(impl.hwnd, SW_HIDE);
  // The window drops its shape now; the system deletes the region.
  if (::SetWindowRgn(impl.hwnd, nullptr, FALSE)) win32::ForgetWindowRegion(impl.hwnd);
  impl.modal_done = true;
}

void backend::QuitMainLoop() { ::PostQuitMessage(0); }

void backend::Post(std::function<void()> fn) {
  win32::PostedWork().push_back(std::move(fn));
  ::PostMessageW(win32::HelperWindow(), win32::kRunPosted, 0, 0);
}

Menu* backend::TrackPopupMenu(Form& /*form*/, Menu& menu) {
  POINT at;
  ::GetCursorPos(&at);
  // A popup takes the keys, and closes on a click elsewhere, only while its
  // owner is the foreground window. The user's window gets the foreground
  // back afterwards, before the owner goes, so that nothing of ours is
  // activated in its place; the desktop gets it where none had it, or a
  // window of ours that never takes the focus (Wine activates one when a
  // dialog closes).
  HWND previous = ::GetForegroundWindow();
  if (previous == nullptr || (::GetWindowLongPtrW(previous, GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0)
    previous = ::GetDesktopWindow();
  HWND owner = win32::NewMenuOwner(at);
  std::vector<Menu*> commands;
  HMENU h = win32::BuildMenu(menu, commands);
  ::SetForegroundWindow(owner);
  win32::RunPopupHook(owner, h);
  const int chosen = static_cast<int>(::TrackPopupMenu(
      h, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr));
  ::DestroyMenu(h);
  ::SetForegroundWindow(::IsWindow(previous) ? previous : ::GetDesktopWindow());
  ::DestroyWindow(owner);
  // The benign message after the menu, to the thread's window that stays.
  ::PostMessageW(win32::HelperWindow(), WM_NULL, 0, 0);
  if (chosen <= 0 || static_cast<std::size_t>(chosen) > commands.size()) return nullptr;
  return commands[static_cast<std::size_t>(chosen) - 1];
}

void backend::ShowMessageBox(const std::string& caption_utf8, const std::string& text) {
  auto& state = win32::MessageBoxState();
  const std::wstring caption = win32::Wide(caption_utf8);
  state.open = true;
  state.caption = caption;
  detail::RunModalHook();
  ::MessageBoxW(nullptr, win32::Wide(text).c_str(), caption.c_str(),
                MB_OK | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  state.open = false;
}

void DoEvents() { win32::PumpWaiting(); }

float ScreenWidth() { return static_cast<float>(::GetSystemMetrics(SM_CXSCREEN)) * win32::Tppx(); }
float ScreenHeight() { return static_cast<float>(::GetSystemMetrics(SM_CYSCREEN)) * win32::Tppy(); }

Application::Application(int& /*argc*/, char** /*argv*/) {
  // Real pixels: the ants stay sharp on scaled displays, and twips follow.
  ::SetProcessDPIAware();
  // A service's window station, Wine without a display: one line, as
  // wherever the window system cannot be reached.
  try {
    win32::HelperWindow();
  } catch (const tk::Error& e) {
    std::fprintf(stderr, "pelto: cannot start: %s\n", e.what());
    std::exit(1);
  }
}

Application::~Application() = default;

int backend::RunMainLoop() {
  MSG msg{};
  for (;;) {
    const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got < 0) return 1;
    if (win32::PreTranslate(msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

}  // namespace pelto::tk
