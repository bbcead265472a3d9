// Persistent images, window styles, the timer and the modal hooks, on real
// windows.
#include <chrono>
#include <cmath>

#include "check.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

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
    work.SetBackColor(0);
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

class Ticking : public tk::Form {
 public:
  Ticking() : tk::Form("Ticking"), timer(Controls().Add<tk::Timer>("timer")) {
    timer.SetInterval(20);
    timer.OnTimer = [this] { ++ticks; };
  }
  tk::Timer& timer;
  int ticks = 0;
};

class Pad : public tk::Form {
 public:
  Pad() : tk::Form("Pad") {
    SetBorderStyle(tk::FormBorder::None);
    SetShowInTaskbar(false);
    SetNoActivate(true);
    SetWidth(Px(200));
    SetHeight(Py(100));
    Show();
  }
  void MouseDown(int button, int, float, float) override { last_down = button; }
  void Click() override { ++clicks; }
  int last_down = 0;
  int clicks = 0;
};

// Two 2x2 pictures side by side: red left, and one opaque white pixel.
tk::Bitmap Picture() {
  tk::Bitmap b{4, 2, {}};
  b.argb.assign(8, 0xFFFF0000u);  // red, as 0xAARRGGBB
  return b;
}

std::uint32_t At(const tk::Bitmap& b, int x, int y) {
  return b.argb[static_cast<std::size_t>(y * b.width + x)] & 0xFFFFFF;
}

}  // namespace

void CheckSurfaces() {
  Canvas& c = tk::Get<Canvas>();
  const gdi::HDC work = c.work.hdc();
  CHECK(work != 0 && work != c.hdc());
  CHECK(gdi::GetPixel(work, 5, 5) == 0);

  // The clip limits the picture; what lies outside stays as it was.
  const gdi::HRGN clip = gdi::CreateRectRgn(11, 0, 64, 48);
  gdi::OffsetRgn(clip, 0, 10);
  gdi::SelectClipRgn(work, clip);
  c.work.PaintPicture(Picture(), Px(10), Py(10), gdi::SRCCOPY);
  gdi::SelectClipRgn(work, 0);
  gdi::DeleteObject(clip);
  CHECK(gdi::GetPixel(work, 10, 10) == 0);
  CHECK(gdi::GetPixel(work, 11, 10) == kRed);
  CHECK(gdi::GetPixel(work, 13, 11) == kRed);
  CHECK(gdi::GetPixel(work, 14, 11) == 0);

  // The block copy to the form, then the form paints itself from its image.
  c.Cls();
  CHECK(gdi::BitBlt(c.hdc(), 8, 8, 8, 4, work, 8, 8, gdi::SRCCOPY) == 1);
  CHECK(gdi::GetPixel(c.hdc(), 12, 10) == kRed);
  CHECK(gdi::GetPixel(c.hdc(), 20, 20) == kBlue);
  c.Show();
  tk::DoEvents();
  const tk::Bitmap shot = tk::testing::Grab(c);
  CHECK(shot.width == 64 && shot.height == 48);
  CHECK(At(shot, 12, 10) == 0xFF0000);  // 0xRRGGBB here: red
  CHECK(At(shot, 10, 10) == 0x000000);
  CHECK(At(shot, 40, 40) == 0x0000FF);  // the background, blue

  // Cls clears what was drawn back to the background colour.
  c.work.Cls();
  c.Cls();
  CHECK(gdi::GetPixel(work, 12, 10) == 0);
  CHECK(gdi::GetPixel(c.hdc(), 12, 10) == kBlue);

  // FillRgn on a persistent image, and Cls again.
  const gdi::LOGBRUSH lb{gdi::BS_SOLID, kRed, 0};
  const gdi::HBRUSH brush = gdi::CreateBrushIndirect(&lb);
  const gdi::HRGN area = gdi::CreateRectRgn(30, 30, 34, 34);
  CHECK(gdi::FillRgn(c.hdc(), area, brush) == 1);
  CHECK(gdi::GetPixel(c.hdc(), 31, 31) == kRed);
  gdi::DeleteObject(brush);
  gdi::DeleteObject(area);
  c.Cls();
  CHECK(gdi::GetPixel(c.hdc(), 31, 31) == kBlue);

  // Raster operations besides the frame's copy mean what they mean on a
  // bitmap, within the clip: source red on a blue image.
  struct Rop {
    gdi::DWORD code;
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
  c.work.SetBackColor(kRed);
  for (const Rop& rop : rops) {
    c.Cls();
    const gdi::HRGN half = gdi::CreateRectRgn(0, 0, 12, 48);
    gdi::SelectClipRgn(c.hdc(), half);
    gdi::DeleteObject(half);
    CHECK(gdi::BitBlt(c.hdc(), 8, 8, 8, 4, work, 8, 8, rop.code) == 1);
    gdi::SelectClipRgn(c.hdc(), 0);
    CHECK(gdi::GetPixel(c.hdc(), 9, 9) == rop.result(kRed, kBlue));
    CHECK(gdi::GetPixel(c.hdc(), 13, 9) == kBlue);  // outside the clip
    CHECK(gdi::GetPixel(c.hdc(), 7, 9) == kBlue);   // outside the block
  }
  c.work.SetBackColor(0);
  c.Cls();

  const tk::testing::WindowTraits t = tk::testing::Traits(c);
  CHECK(t.frameless && !t.in_taskbar && !t.takes_focus && !t.topmost);
  gdi::SetWindowPos(c.hwnd(), gdi::HWND_TOPMOST, 0, 0, 0, 0, gdi::SWP_NOMOVE | gdi::SWP_NOSIZE);
  CHECK(tk::testing::Traits(c).topmost);
  tk::Unload(c);
}

void CheckForms() {
  // A message box is modal; the hook sees it and presses OK.
  bool seen = false;
  tk::testing::WhenModalOpens([&] {
    seen = tk::testing::MessageBoxOpen();
    CHECK(tk::testing::MessageBoxText() == "It failed in reading of region data.");
    CHECK(tk::testing::MessageBoxCaption() == tk::AppTitle());
    tk::testing::AcceptMessageBox();
  });
  tk::MsgBox("It failed in reading of region data.");
  CHECK(seen);
  CHECK(!tk::testing::MessageBoxOpen());

  // A modal dialog: Enter reaches its default button, which unloads it.
  Dialog& d = tk::Get<Dialog>();
  bool modal = false;
  tk::testing::WhenModalOpens([&] {
    tk::Form& open = tk::Get<Dialog>();
    const tk::testing::WindowTraits t = tk::testing::Traits(open);
    modal = t.modal;
    CHECK(!t.frameless && t.has_close && !t.resizable && !t.has_minimize && !t.has_maximize);
    CHECK(!t.in_taskbar && t.takes_focus);
    const tk::testing::PixelRect r = tk::testing::ClientRect(open);
    CHECK(r.width == 200 && r.height == 80);
    // Centred on the whole screen, not on the work area above the taskbar.
    const float dx = open.Left() + open.Width() / 2 - tk::ScreenWidth() / 2;
    const float dy = open.Top() + open.Height() / 2 - tk::ScreenHeight() / 2;
    CHECK(std::abs(dx) <= tk::TwipsPerPixelX() && std::abs(dy) <= tk::TwipsPerPixelY());
    tk::testing::PressKey(open, "Return");
  });
  d.ShowModal();
  CHECK(modal);
  CHECK(!tk::IsLoaded<Dialog>());

  // The close box unloads it the same way.
  tk::testing::WhenModalOpens([] { tk::testing::RequestClose(tk::Get<Dialog>()); });
  tk::Get<Dialog>().ShowModal();
  CHECK(!tk::IsLoaded<Dialog>());

  // The timer raises its event while the loop runs, and stops when switched off.
  Ticking& t = tk::Get<Ticking>();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (t.ticks < 3 && std::chrono::steady_clock::now() < until) tk::DoEvents();
  CHECK(t.ticks >= 3);
  t.timer.SetEnabled(false);
  const int stopped = t.ticks;
  const auto later = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  while (std::chrono::steady_clock::now() < later) tk::DoEvents();
  CHECK(t.ticks == stopped);
  tk::Unload(t);
}

void CheckMouse() {
  // A click is the left press and its release, held as long as a person
  // holds it, unless the pointer was dragged away.
  Pad& pad = tk::Get<Pad>();
  struct Case {
    int button, dx, dy;
    bool clicks;
  };
  const int far = 60;  // well beyond any drag threshold
  const Case cases[] = {
      {tk::kLeftButton, 0, 0, true},    {tk::kLeftButton, 1, 1, true},
      {tk::kLeftButton, far, 0, false}, {tk::kLeftButton, 0, far, false},
      {tk::kRightButton, 0, 0, false},  {tk::kMiddleButton, 0, 0, false},
  };
  for (const Case& c : cases) {
    pad.clicks = 0;
    tk::testing::PressMouse(pad, c.button, 70, 30);
    CHECK(pad.last_down == c.button);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
    while (std::chrono::steady_clock::now() < until) tk::DoEvents();
    tk::testing::ReleaseMouse(pad, c.button, 70 + c.dx, 30 + c.dy);
    CHECK(pad.clicks == (c.clicks ? 1 : 0));
  }
  tk::Unload(pad);
}
