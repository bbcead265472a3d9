// The Impl structs of the toolkit's public classes, for the Win32 backend.
#pragma once

#include "toolkit/common/control_state.h"
#include "toolkit/win32/backend.h"

#include <vector>

namespace pelto::tk {

struct Form::Impl : tk::detail::FormBase {
  tk::Form* form = nullptr;
  HWND hwnd = nullptr;
  win32::Surface surface;
  bool modal = false;
  bool modal_done = false;
  HICON icon = nullptr;
  HBRUSH back_brush = nullptr;  // for the labels' background
  bool placing = false;         // inside our own move of the window

  // Moves the window by `place`, which calls SetWindowPos, and notes where
  // it ends up as the program's place for it.
  template <class Fn>
  void Lay(Fn&& place) {
    placing = true;
    place();
    placing = false;
    tk::detail::NoteLaid(*this, win32::OuterBox(hwnd));
  }

  // Puts the style bits for border, taskbar and activation on the window,
  // keeping its client size.
  void ApplyStyle();
};

}  // namespace pelto::tk

namespace pelto::tk::win32 {

// A control with a child window of its own, which follows its box and
// visibility.
template <class Base>
struct Windowed : Base {
  HWND child = nullptr;
  bool DrawnByForm() const override { return false; }
  void ApplyGeometry() override {
    if (child != nullptr)
      ::SetWindowPos(child, nullptr, this->x, this->y, this->w, this->h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void ApplyVisible() override {
    if (child != nullptr) ::ShowWindow(child, this->visible ? SW_SHOWNA : SW_HIDE);
  }
  void DropWindow() override {
    if (child != nullptr) ::DestroyWindow(child);
    child = nullptr;
  }
};

// The header of a 32-bit, top-down DIB: rows as the pictures and tiles keep them.
BITMAPINFO TopDownDib(int width, int height);

struct PictureBoxImpl : tk::detail::PictureBoxBase {
  Surface surface;
  tk::detail::PersistentImage& Image() override { return surface; }
  void ApplyGeometry() override { surface.Resize(w, h); }
};

struct ImageImpl : tk::detail::ImageBase {
  ~ImageImpl() override;
  void ApplyPicture(const tk::Bitmap& picture) override;
  const tk::Bitmap* picture = nullptr;
  bool opaque = true;
  HICON icon = nullptr;  // made when first drawn, for pictures with a mask
};

struct TimerImpl : tk::detail::TimerBase {
  ~TimerImpl() override;
  HWND owner = nullptr;
  UINT_PTR id = 0;
  bool running = false;
  void Sync() override;
};

struct LabelImpl : Windowed<tk::Control::Impl> {
  ~LabelImpl() override;
  HFONT font = nullptr;
};

struct ButtonImpl : Windowed<tk::detail::ButtonBase> {
  WNDPROC base_proc = nullptr;
  void ApplyDefault(tk::Form& parent) override;
};

// The font labels and buttons use unless told otherwise: the system's
// message font, which also covers Japanese.
HFONT DialogFont();
// Whether a font of that family is installed, by any of its names.
bool FontFamilyInstalled(const std::string& family);
// Draws the form's persistent image (or background) and its lightweight
// controls into `dc`, for the part `area` of its client.
void PaintForm(tk::Form& form, HDC dc, const RECT& area);

}  // namespace pelto::tk::win32
