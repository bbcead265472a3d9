// A form's and a control's state, the same on every backend, and the hooks
// by which a backend puts a change of it on the screen. The accessors that
// change it live once in common/ (controls.cpp, forms.cpp); each backend
// derives its Impl structs from these.
#pragma once

#include "toolkit/common/persistent_image.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::detail {

// A window's outer box in pixels.
struct WindowBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const WindowBox&) const = default;
};

// Where the program last put a window, and how often the window has been
// put back there since.
struct Placement {
  WindowBox laid;
  bool known = false;
  int put_backs = 0;
};

// A form's settings; the window's style follows border, taskbar button and
// activation.
struct FormBase {
  bool auto_redraw = false;
  FormBorder border = FormBorder::Sizable;
  bool in_taskbar = true;
  bool no_activate = false;
  StartPosition start = StartPosition::Manual;
  Placement placement;
};

}  // namespace pelto::tk::detail

namespace pelto::tk {

struct Control::Impl {
  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  virtual ~Impl() = default;

  int x = 0, y = 0, w = 0, h = 0;  // pixels, relative to the form
  bool visible = true;

  // Whether the form draws it; a control with a window of its own draws itself.
  virtual bool DrawnByForm() const { return true; }
  // The box changed: a window of its own follows it, a persistent image
  // takes its size.
  virtual void ApplyGeometry() {}
  virtual void ApplyVisible() {}
  // The control goes: its window first, before anything the window draws with.
  virtual void DropWindow() {}
};

}  // namespace pelto::tk

namespace pelto::tk::detail {

// A picture box's settings and its persistent image, the backend's surface.
struct PictureBoxBase : Control::Impl {
  bool auto_redraw = false;
  int border = 1;
  int appearance = 1;
  virtual PersistentImage& Image() = 0;
};

// An image: the backend's copy of its picture.
struct ImageBase : Control::Impl {
  // A new picture, which the control's Bitmap keeps while the image holds it.
  virtual void ApplyPicture(const Bitmap& picture) = 0;
};

// A timer's settings. The platform's timer runs while it is enabled with an
// interval.
struct TimerBase : Control::Impl {
  TimerBase() { visible = false; }
  int interval = 0;  // ms
  bool enabled = true;
  bool Runs() const { return enabled && interval > 0; }
  // The settings changed: the platform's timer starts again (the interval
  // counts from now) or stops.
  virtual void Sync() = 0;
};

// A line, drawn by its form: its ends in twips, its box in pixels around
// them and `width` pixels down and right of them.
struct LineImpl : Control::Impl {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // twips
  Color color = 0;
  bool window_text = false;
  int width = 1;
};

// A command button's part in its form's Enter and Esc.
struct ButtonBase : Control::Impl {
  bool is_default = false;
  bool is_cancel = false;
  // SetDefault changed is_default: the platform shows it, and a default
  // button on a shown form takes the focus.
  virtual void ApplyDefault(Form& /*parent*/) {}
};

// The form's first control of kind C for which `match` holds, or null.
template <class C, class Match>
C* FindControl(Form& form, Match&& match) {
  for (std::size_t i = 0; i < form.Controls().Count(); ++i)
    if (auto* c = dynamic_cast<C*>(&form.Controls()[i]); c != nullptr && match(*c)) return c;
  return nullptr;
}

// The backend's own Impl of a control it made.
template <class I>
I& As(const Control& c) {
  return static_cast<I&>(c.impl());
}

}  // namespace pelto::tk::detail
