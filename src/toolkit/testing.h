// Hooks for tests to act as the user while the program waits inside a popup
// menu, a modal form or a message box. The backend drives its real widgets
// (key presses, button clicks); nothing here replaces a toolkit service.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace pelto::tk::testing {

// Before the Application is made: the platform the tests run on, unless the
// environment names one (Qt: offscreen, no display needed).
void ChooseTestPlatform();

// What the user sees of an open popup menu. Paths are captions from the top
// level down, e.g. {"数", "５匹"}.
class PopupView {
 public:
  virtual ~PopupView() = default;
  // Captions of the shown entries at that level ("-" for a separator).
  virtual std::vector<std::string> Captions(const std::vector<std::string>& path = {}) const = 0;
  virtual bool Checked(const std::vector<std::string>& path) const = 0;
  virtual bool Enabled(const std::vector<std::string>& path) const = 0;
  // Whether the entry opens a submenu the user can reach.
  virtual bool HasSubmenu(const std::vector<std::string>& path) const = 0;
  // Chooses an entry as the user would with the keyboard. Returns false when
  // the entry cannot be chosen (switched off, or inside a switched-off menu);
  // the menu then stays open.
  virtual bool Choose(const std::vector<std::string>& path) = 0;
  // Esc: closes the menu without a choice.
  virtual void Dismiss() = 0;
};

// Runs `act` once the next popup menu is open; the popup call it belongs to
// returns as usual afterwards.
void WhenPopupOpens(std::function<void(PopupView&)> act);

// Runs `act` once the next modal form or message box is shown.
void WhenModalOpens(std::function<void()> act);

// Whether the platform has a font of that family, by any of its names.
bool FontFamilyInstalled(const std::string& family);

// The open message box, if any: its text and caption; Accept presses OK.
bool MessageBoxOpen();
std::string MessageBoxText();
std::string MessageBoxCaption();
void AcceptMessageBox();

// Sends a key to a form's window as the user would: "Return", "Escape".
void PressKey(Form& form, const std::string& key);
// The mouse on a form's window, delivered as the platform delivers it: a
// press or a release of `button` (tk::kLeftButton …) at (x, y) pixels of
// its client area. Handlers run as for the user's own mouse.
void PressMouse(Form& form, int button, int x, int y);
void ReleaseMouse(Form& form, int button, int x, int y);

// Asks the window system to close the form's window (its close box).
void RequestClose(Form& form);

// The form's window as it paints itself, client area, one pixel per entry.
Bitmap Grab(Form& form);

// Window manager view of a form: flags the backend gave the window.
struct WindowTraits {
  bool frameless = false;
  bool topmost = false;
  bool in_taskbar = true;
  bool takes_focus = true;
  bool resizable = true;
  bool has_minimize = false;
  bool has_maximize = false;
  bool has_close = false;
  bool modal = false;
};
WindowTraits Traits(Form& form);

// Screen rectangle of the form's client area, in pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};
PixelRect ClientRect(Form& form);

// The work area the window system reports from now on, in pixels of the
// primary screen, as when a panel or taskbar starts, quits or moves: the
// toolkit notes a change of the desktop. Nothing: the platform's own again.
void FakeWorkArea(std::optional<PixelRect> area);

}  // namespace pelto::tk::testing
