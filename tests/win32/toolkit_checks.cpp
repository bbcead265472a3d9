// What only the Win32 backend does, on real windows: raster operations
// besides the frame's copy on a persistent image, a dialog centred on the
// whole screen while a panel takes a strip of it, and a popup menu's hold
// on the keyboard.
#include <cmath>
#include <cstdint>

#include "check.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

// After gdi.h, whose names it would take as macros.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace pelto {

namespace {

constexpr tk::Color kRed = 0x0000FF;
constexpr tk::Color kBlue = 0xFF0000;

float Px(int n) { return static_cast<float>(n) * tk::TwipsPerPixelX(); }
float Py(int n) { return static_cast<float>(n) * tk::TwipsPerPixelY(); }

class Canvas : public tk::Form {
 public:
  Canvas() : tk::Form("Canvas"), work(Controls().Add<tk::PictureBox>("work")) {
    SetBorderStyle(tk::FormBorder::None);
    SetShowInTaskbar(false);
    SetNoActivate(true);
    SetLeft(0);
    SetTop(0);
    SetWidth(Px(64));
    SetHeight(Py(48));
    SetAutoRedraw(true);
    SetBackColor(kBlue);
    work.Move(-Px(64), 0, Px(64), Py(48));
    work.SetAutoRedraw(true);
    work.SetBackColor(kRed);
  }
  tk::PictureBox& work;
};

class Dialog : public tk::Form {
 public:
  Dialog() : tk::Form("Dialog"), ok(Controls().Add<tk::CommandButton>("ok")) {
    SetBorderStyle(tk::FormBorder::FixedDialog);
    SetShowInTaskbar(false);
    SetStartPosition(tk::StartPosition::CenterScreen);
    SetClientSize(Px(200), Py(80));
    ok.Move(Px(120), Py(10), Px(60), Py(24));
    ok.SetCaption("OK");
    ok.SetDefault(true);
    ok.OnClick = [this] { tk::Unload(*this); };
  }
  tk::CommandButton& ok;
};

}  // namespace

void CheckSurfaces() {
  Canvas& c = tk::Get<Canvas>();
  const tk::gdi::HDC work = c.work.hdc();
  // Raster operations besides the frame's copy mean what they mean on a
  // bitmap, within the clip: source red on a blue image.
  struct Rop {
    tk::gdi::DWORD code;
    tk::Color (*result)(tk::Color src, tk::Color dst);
  };
  const Rop rops[] = {
      {0x00660046, [](tk::Color s, tk::Color d) { return s ^ d; }},            // SRCINVERT
      {0x008800C6, [](tk::Color s, tk::Color d) { return s & d; }},            // SRCAND
      {0x00EE0086, [](tk::Color s, tk::Color d) { return s | d; }},            // SRCPAINT
      {0x00330008, [](tk::Color s, tk::Color) { return ~s & 0xFFFFFF; }},      // NOTSRCCOPY
      {0x00550009, [](tk::Color, tk::Color d) { return ~d & 0xFFFFFF; }},      // DSTINVERT
      {0x00000042, [](tk::Color, tk::Color) { return tk::Color{0}; }},         // BLACKNESS
      {0x00FF0062, [](tk::Color, tk::Color) { return tk::Color{0xFFFFFF}; }},  // WHITENESS
  };
  c.work.Cls();
  for (const Rop& rop : rops) {
    c.Cls();
    const tk::gdi::HRGN half = tk::gdi::CreateRectRgn(0, 0, 12, 48);
    tk::gdi::SelectClipRgn(c.hdc(), half);
    tk::gdi::DeleteObject(half);
    CHECK(tk::gdi::BitBlt(c.hdc(), 8, 8, 8, 4, work, 8, 8, rop.code) == 1);
    tk::gdi::SelectClipRgn(c.hdc(), 0);
    CHECK(tk::gdi::GetPixel(c.hdc(), 9, 9) == rop.result(kRed, kBlue));
    CHECK(tk::gdi::GetPixel(c.hdc(), 13, 9) == kBlue);  // outside the clip
    CHECK(tk::gdi::GetPixel(c.hdc(), 7, 9) == kBlue);   // outside the block
  }
  tk::Unload(c);
}

void CheckForms() {
  // Centred on the whole screen, not on the work area above the panel.
  bool open = false;
  tk::testing::WhenModalOpens([&] {
    tk::Form& d = tk::Get<Dialog>();
    open = true;
    const tk::testing::PixelRect r = tk::testing::ClientRect(d);
    CHECK(r.width == 200 && r.height == 80);
    const float dx = d.Left() + d.Width() / 2 - tk::ScreenWidth() / 2;
    const float dy = d.Top() + d.Height() / 2 - tk::ScreenHeight() / 2;
    CHECK(std::abs(dx) <= tk::TwipsPerPixelX() && std::abs(dy) <= tk::TwipsPerPixelY());
    tk::testing::PressKey(d, "Return");
  });
  tk::Get<Dialog>().ShowModal();
  CHECK(open);
  CHECK(!tk::IsLoaded<Dialog>());
}

void CheckPopupFocus() {
  // A popup takes the keys only while a shown window of ours is the
  // foreground one, but never the window that must not take the focus; once
  // the popup has gone, neither that one nor a hidden window of ours holds
  // the foreground. Twice: the second popup must do as the first.
  Canvas& c = tk::Get<Canvas>();
  tk::Menu& top = c.AddMenu(nullptr, "top", "");
  c.AddMenu(&top, "one", "one");
  c.Show();
  tk::DoEvents();
  const HWND canvas =
      reinterpret_cast<HWND>(static_cast<std::intptr_t>(static_cast<std::int32_t>(c.hwnd())));
  const auto ours = [](HWND h) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(h, &pid);
    return h != nullptr && pid == ::GetCurrentProcessId();
  };
  for (int round = 0; round < 2; ++round) {
    bool open = false;
    tk::testing::WhenPopupOpens([&](tk::testing::PopupView& view) {
      open = true;
      const HWND fg = ::GetForegroundWindow();
      CHECK(fg != canvas && ours(fg) && ::IsWindowVisible(fg));
      view.Dismiss();
    });
    c.PopupMenu(top);
    CHECK(open);
    tk::DoEvents();
    const HWND fg = ::GetForegroundWindow();
    CHECK(fg != canvas && ::GetActiveWindow() != canvas);
    CHECK(!ours(fg) || ::IsWindowVisible(fg));
  }
  tk::Unload(c);
}

}  // namespace pelto
