// The Impl structs of the toolkit's public classes, for the Win32 backend.
#pragma once

#include "toolkit/win32/backend.h"

#include <vector>

struct tk::Form::Impl {
  tk::Form* form = nullptr;
  HWND hwnd = nullptr;
  tkw32::Surface surface;
  bool auto_redraw = false;
  FormBorder border = FormBorder::Sizable;
  bool in_taskbar = true;
  bool no_activate = false;
  StartPosition start = StartPosition::Manual;
  bool modal = false;
  bool modal_done = false;
  HICON icon = nullptr;
  HBRUSH back_brush = nullptr;  // for the labels' background

  // Puts the style bits for border, taskbar and activation on the window,
  // keeping its client size.
  void ApplyStyle();
};

struct tk::Control::Impl {
  virtual ~Impl() = default;
  int x = 0, y = 0, w = 0, h = 0;  // pixels, relative to the form
  bool visible = true;
  HWND child = nullptr;  // for controls with a window of their own
  virtual void Geometry();
};

namespace tkw32 {

// The header of a 32-bit, top-down DIB: rows as the pictures and tiles keep them.
BITMAPINFO TopDownDib(int width, int height);

struct PictureBoxImpl : tk::Control::Impl {
  Surface surface;
  bool auto_redraw = false;
  int border = 1;
  int appearance = 1;
  void Geometry() override { surface.Resize(w, h); }
};

struct ImageImpl : tk::Control::Impl {
  ~ImageImpl() override;
  const tk::Bitmap* picture = nullptr;
  bool opaque = true;
  HICON icon = nullptr;  // made when first drawn, for pictures with a mask
};

struct TimerImpl : tk::Control::Impl {
  ~TimerImpl() override;
  HWND owner = nullptr;
  UINT_PTR id = 0;
  int interval = 0;
  bool enabled = true;
  bool running = false;
  void Sync();
};

struct LabelImpl : tk::Control::Impl {
  ~LabelImpl() override;
  HFONT font = nullptr;
};

struct ButtonImpl : tk::Control::Impl {
  WNDPROC base_proc = nullptr;
  bool is_default = false;
  bool is_cancel = false;
};

struct LineImpl : tk::Control::Impl {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
  COLORREF color = 0;
  bool window_text = false;
  int width = 1;
};

// The font labels and buttons use unless told otherwise: the system's
// message font, which also covers Japanese.
HFONT DialogFont();
// Draws the form's persistent image (or background) and its lightweight
// controls into `dc`, for the part `area` of its client.
void PaintForm(tk::Form& form, HDC dc, const RECT& area);

}  // namespace tkw32
