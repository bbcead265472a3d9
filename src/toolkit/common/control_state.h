// A control's state, the same on every backend, and the hooks by which a
// backend puts a change of it on the screen. The accessors that change it
// live once in common/controls.cpp; each backend derives its controls'
// Impl structs from these.
#pragma once

#include "toolkit/toolkit.h"

struct tk::Control::Impl {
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

namespace tk::detail {

// A picture box's settings; its persistent image is the backend's.
struct PictureBoxBase : Control::Impl {
  bool auto_redraw = false;
  int border = 1;
  int appearance = 1;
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

// A command button's part in its form's Enter and Esc.
struct ButtonBase : Control::Impl {
  bool is_default = false;
  bool is_cancel = false;
  // SetDefault changed is_default: the platform shows it, and a default
  // button on a shown form takes the focus.
  virtual void ApplyDefault(Form& /*parent*/) {}
};

}  // namespace tk::detail
