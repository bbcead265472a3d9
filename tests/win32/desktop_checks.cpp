// The desktop changing under the program, as Windows tells it: a new work
// area (a taskbar moved or resized) and a new display mode; and windows of
// ours that someone else minimises or moves.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "check.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

class Shown : public tk::Form {
 public:
  Shown() : tk::Form("Shown") {
    SetBorderStyle(tk::FormBorder::None);
    SetShowInTaskbar(false);
    SetNoActivate(true);
  }
};

// As the version dialog is: a dialog frame, no taskbar button.
class Dialog : public tk::Form {
 public:
  Dialog() : tk::Form("MinimisedDialog"), ok(Controls().Add<tk::CommandButton>("ok")) {
    SetBorderStyle(tk::FormBorder::FixedDialog);
    SetShowInTaskbar(false);
    SetClientSize(200 * tk::TwipsPerPixelX(), 80 * tk::TwipsPerPixelY());
    ok.SetCaption("OK");
    ok.SetDefault(true);
    ok.OnClick = [this] { tk::Unload(*this); };
  }
  tk::CommandButton& ok;
};

bool ShownNow(HWND hwnd) { return !::IsIconic(hwnd) && ::IsWindowVisible(hwnd); }

// Waits up to 2 s for the window to be shown again (and, with in_front, to
// be the foreground window: the activation can follow the restore).
bool ShownAgain(HWND hwnd, bool in_front = false) {
  const auto done = [&] {
    return ShownNow(hwnd) && (!in_front || ::GetForegroundWindow() == hwnd);
  };
  for (int i = 0; i < 200 && !done(); ++i) {
    tk::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

bool ChangeNoted(std::uint64_t before) {
  for (int i = 0; i < 100 && tk::DesktopChanges() == before; ++i) {
    tk::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return tk::DesktopChanges() != before;
}

}  // namespace

void CheckDesktopChanges() {
  Shown& form = tk::Get<Shown>();
  form.Show();
  RECT work{};
  CHECK(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));

  // A taskbar 40 pixels higher than before, then as it was. Windows tells
  // every top-level window so; Wine 8 sets the work area without a word,
  // so the check broadcasts what Windows would. (Wine keeps this work area
  // apart from the monitor's, which the program reads: the program's own
  // check of a new work area is the display change in scripts/check-win32.)
  RECT smaller = work;
  smaller.bottom -= 40;
  for (const RECT& area : {smaller, work}) {
    const std::uint64_t before = tk::DesktopChanges();
    CHECK(::SystemParametersInfoW(SPI_SETWORKAREA, 0, const_cast<RECT*>(&area), SPIF_SENDCHANGE));
    if (!ChangeNoted(before))
      ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0, SMTO_ABORTIFHUNG,
                            2000, nullptr);
    CHECK(ChangeNoted(before));
  }

  // Another display mode, where the system offers one.
  DEVMODEW current{};
  current.dmSize = sizeof current;
  CHECK(::EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &current));
  DEVMODEW other{};
  other.dmSize = sizeof other;
  bool found = false;
  for (DWORD i = 0; !found && ::EnumDisplaySettingsW(nullptr, i, &other); ++i)
    found = other.dmPelsWidth != current.dmPelsWidth && other.dmBitsPerPel == current.dmBitsPerPel;
  if (!found) {
    // Wine on a one-mode X screen: the message as Windows sends it after a
    // mode change, to every top-level window.
    std::printf("note: no other display mode here; WM_DISPLAYCHANGE sent by the check\n");
    const std::uint64_t before = tk::DesktopChanges();
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_DISPLAYCHANGE, current.dmBitsPerPel,
                          MAKELPARAM(current.dmPelsWidth, current.dmPelsHeight), SMTO_ABORTIFHUNG,
                          2000, nullptr);
    CHECK(ChangeNoted(before));
  } else {
    std::uint64_t before = tk::DesktopChanges();
    const LONG changed =
        ::ChangeDisplaySettingsExW(nullptr, &other, nullptr, CDS_FULLSCREEN, nullptr);
    if (changed != DISP_CHANGE_SUCCESSFUL) {
      std::printf("note: display mode %lux%lu refused (%ld); WM_DISPLAYCHANGE not checked\n",
                  other.dmPelsWidth, other.dmPelsHeight, changed);
    } else {
      CHECK(ChangeNoted(before));
      CHECK(tk::ScreenWidth() == static_cast<float>(other.dmPelsWidth) * tk::TwipsPerPixelX());
      before = tk::DesktopChanges();
      ::ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
      CHECK(ChangeNoted(before));
    }
  }

  // Iconified by another program: frameless and without a taskbar button,
  // it comes back by itself.
  HWND hwnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(form.hwnd()));
  ::ShowWindow(hwnd, SW_MINIMIZE);
  CHECK(ShownAgain(hwnd));

  // Moved and resized by another program (or a window manager's late answer
  // to an older layout, under Wine): it goes back where the program laid it.
  // A window with a frame stays where it was moved to.
  const float tx = tk::TwipsPerPixelX(), ty = tk::TwipsPerPixelY();
  form.SetLeft(40 * tx);
  form.SetTop(30 * ty);
  form.SetWidth(120 * tx);
  form.SetHeight(60 * ty);
  const auto at = [](HWND h, RECT want) {
    RECT r;
    ::GetWindowRect(h, &r);
    return ::EqualRect(&r, &want) != FALSE;
  };
  ::SetWindowPos(hwnd, nullptr, 300, 200, 50, 40, SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT laid{40, 30, 160, 90};
  for (int i = 0; i < 200 && !at(hwnd, laid); ++i) {
    tk::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  CHECK(at(hwnd, laid));
  {
    Dialog& d = tk::Get<Dialog>();
    d.Show();
    HWND dialog = reinterpret_cast<HWND>(static_cast<UINT_PTR>(d.hwnd()));
    RECT moved;
    ::GetWindowRect(dialog, &moved);
    ::OffsetRect(&moved, 25 - moved.left, 35 - moved.top);
    ::SetWindowPos(dialog, nullptr, 25, 35, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int i = 0; i < 30; ++i) {
      tk::DoEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    CHECK(at(dialog, moved));
    tk::Unload(d);
  }

  // So does a modal dialog without a taskbar button (a window manager's
  // button under Wine): minimised, it would keep its caller waiting for
  // ever. It comes back in front, with the keyboard.
  bool back = false;
  tk::testing::WhenModalOpens([&] {
    Dialog& d = tk::Get<Dialog>();
    HWND dialog = reinterpret_cast<HWND>(static_cast<UINT_PTR>(d.hwnd()));
    ::ShowWindow(dialog, SW_MINIMIZE);
    back = ShownAgain(dialog, true);
    tk::testing::PressKey(d, "Return");
  });
  tk::Get<Dialog>().ShowModal();
  CHECK(back);
  CHECK(!tk::IsLoaded<Dialog>());

  // A per-monitor DPI change reaches the window itself.
  const std::uint64_t before = tk::DesktopChanges();
  RECT suggested{0, 0, 100, 100};
  ::SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  CHECK(ChangeNoted(before));
  tk::Unload(form);
}

}  // namespace pelto
