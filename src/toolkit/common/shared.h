// What the backend-independent code gives every backend: the event guard,
// deferred destruction, the form list, the rules of closing, keys and units,
// the test hooks' queues. What a backend gives in return is listed in
// backend_contract.h.
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "base/arith.h"
#include "toolkit/common/control_state.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::testing {
class PopupView;
}

namespace pelto::tk::detail {

bool IsListed(const Form& form);
// Removes the form from the loaded list and hands over its ownership.
std::unique_ptr<Form> Delist(Form& form);

// Event delivery: every call from the platform into program code passes
// through Guard. An error escaping a handler ends the program.
void Guard(const std::function<void()>& fn);
// Forms unloaded while a handler runs are destroyed once no handler is on
// the stack.
void Bury(std::unique_ptr<Form> form);
struct HandlerScope {
  HandlerScope();
  ~HandlerScope();
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};
// Whether Application::Run's loop is running (and may be asked to quit).
bool& MainLoopRunning();
// Runs the form's Load event as every other event is delivered.
void RunLoad(Form& form);
// The window system reported a change of the desktop's layout.
void NoteDesktopChange();
// The primary screen's work area in pixels: the window system's
// (backend::PlatformWorkArea), or the one a test put in its place
// (testing::FakeWorkArea).
struct PixelArea {
  int x = 0, y = 0, width = 0, height = 0;
};
PixelArea WorkArea();
// Twips to whole pixels by the program's one rule (both rounded half to
// even, the quotient truncated), so that a window, a picture and a shape
// placed at one position always line up.
inline int ToPixels(float twips, float twips_per_pixel) { return IntDiv(twips, twips_per_pixel); }
// Twips per pixel at a DPI: 1440 / DPI rounded half to even to a whole
// number, at least 1; 15 when the screen gives no DPI.
float TwipsPerPixelAt(double dpi);
// Twips to pixels across and down on the primary screen.
int ToPixelsX(float twips);
int ToPixelsY(float twips);

// A frameless window without a taskbar button, the desktop toy's own: the
// user has nothing to bring it back with, so it is on every virtual desktop.
bool IsDesktopToy(FormBorder border, bool in_taskbar);
// The program has put the form's window at `box`.
void NoteLaid(FormBase& form, const WindowBox& box);
// Someone else left the form's window at `now` (a window manager's late
// answer to an older move, say): whether it goes back where the program laid
// it. A desktop toy's does, as nothing else may place it; a few times after
// each layout only, so that a window system that insists on its own place
// is not fought for ever.
bool GoesBack(FormBase& form, const WindowBox& now);
// Whether a window of ours that someone iconified comes straight back, on
// every backend: without a taskbar button (the ants, or a dialog that keeps
// them waiting) nothing could bring it back.
bool ComesBackFromIconic(bool in_taskbar);

// The session is ending: every form is asked to close, as at logoff.
void EndSession();
// The window system asks the form to close (its close box, a close request):
// a form the user can close is unloaded as by its close box; a close request
// to any other ends the session.
void CloseRequested(Form& form, FormBorder border);

// The keys every form gives to its buttons, whatever holds the focus in it.
enum class DialogKey { Enter, Esc };
// Enter presses the form's default button, Esc its cancel button; false
// when it has none.
bool PressDialogKey(Form& form, DialogKey key);
// The button Enter presses, which holds the focus when its form shows.
CommandButton* DefaultButton(Form& form);

// What a test asked to do once the next popup menu is up, taken off its
// queue; empty when none waits.
std::function<void(testing::PopupView&)> NextPopupHook();
// A modal window or message box is about to wait: the next modal hook, if
// any, runs from its loop once it is up.
void RunModalHook();

}  // namespace pelto::tk::detail

namespace pelto::tk::backend {

// The short names every backend's own code uses (each backend namespace
// takes them in with one using-directive).
using detail::Bury;
using detail::Guard;
using detail::HandlerScope;
using detail::ToPixelsX;
using detail::ToPixelsY;
inline float Tppx() { return TwipsPerPixelX(); }
inline float Tppy() { return TwipsPerPixelY(); }

}  // namespace pelto::tk::backend
