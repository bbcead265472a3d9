// The backend contract: every entry point a toolkit backend provides, grouped
// by job, each with what it promises. A new backend starts from this list;
// each group names the files of the Qt backend (qt/) and the Win32 backend
// (win32/) that hold it. Calls only a backend makes are declared here (in
// tk::backend); the rest are declared in the public headers named beside
// them and only listed here. What the shared code gives a backend in return
// is in shared.h.
//
// The entry points that need more than one backend file are exactly those
// whose platform work differs; everything that does not depend on the
// platform (units, region rules, close and unload, Enter and Esc, what a
// click is, the test hooks' queues) lives once in common/.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/common/control_state.h"
#include "toolkit/common/persistent_image.h"
#include "toolkit/common/shared.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::backend {

// ---- Application -------------------------------------------------------
// qt/app_qt.cpp, qt/session_qt.cpp, qt/desktop_qt.cpp;
// win32/app_win32.cpp, win32/events_win32.cpp, win32/form_win32.cpp,
// win32/desktop_win32.cpp.
//
// toolkit.h, listed:
//   Application::Application(argc, argv)  connects to the window system;
//       where it cannot, one line on stderr and status 1. Watches the
//       desktop (NoteDesktopChange) and ends on the session's end
//       (EndSession) and on SIGTERM, SIGINT and SIGHUP where they exist.
//   Application::~Application()
//   DoEvents()                       handles what is waiting, then returns
//   ScreenWidth(), ScreenHeight()    the primary screen, twips
//   TwipsPerPixelX(), TwipsPerPixelY()  by TwipsPerPixelAt(the screen's DPI)
//   SetAppIcon(bitmap)               the icon of every window of ours

// The primary screen's work area in pixels as the window system has it now
// (the screen less the panels or the taskbar, wherever they are).
detail::PixelArea PlatformWorkArea();

// Runs the platform's event loop until QuitMainLoop; returns its status.
int RunMainLoop();
// Leaves the loop RunMainLoop runs.
void QuitMainLoop();
// Runs `fn`, guarded, from the loop that is running when it is picked up:
// a modal window's, a popup menu's, a message box's or the main one.
void Post(std::function<void()> fn);

// ---- Forms and controls ------------------------------------------------
// qt/form_qt.cpp, qt/events_qt.cpp, qt/window_qt.cpp, qt/controls_qt.cpp;
// win32/form_win32.cpp, win32/events_win32.cpp, win32/controls_win32.cpp.
//
// toolkit.h, listed:
//   Form::Form(name), Form::~Form()  the form's native window, made hidden
//   Form::Caption, SetCaption, Left, Top, Width, Height and their setters,
//   SetClientSize, ScaleWidth, ScaleHeight   the window's outer box and
//       client area in twips, by ToPixelsX/ToPixelsY
//   Form::Show, Hide, Visible        a desktop toy's window (IsDesktopToy)
//       never takes the focus and is above, on every desktop, unshaped
//       until its first shape
//   Form::SetIcon(bitmap)            the window's icon
//   Form::hwnd, Form::hdc            the handles gdi.h takes
//   Label: its constructor and destructor, Caption, SetCaption, SetFont
//       (the first installed family of the list), ResolvedFontFamily
//   CommandButton: its constructor and destructor, Caption, SetCaption,
//       Press (as the user's click)
//   Timer: its constructor and destructor; TimerBase::Sync (control_state.h)
//       restarts or stops the platform's timer
//   Control::Impl's hooks (control_state.h): DrawnByForm, ApplyGeometry,
//       ApplyVisible, DropWindow; ButtonBase::ApplyDefault

// What a backend does when a form has been unloaded: take its window off
// the screen, drop its shape and end a modal show of it. Its timers have
// been stopped by then.
void Dismiss(Form& form);
// The form's settings and persistent image: its Impl's FormBase and surface.
detail::FormBase& FormSettings(const Form& form);
detail::PersistentImage& FormImage(const Form& form);
// Border, taskbar button or activation changed: a backend whose window
// takes them at once applies them now.
void ApplyStyle(Form& form);
// Asks the control's form to draw the control's box again (lightweight
// controls are drawn by their form).
void RepaintControl(const Control& control);

// ---- Drawing -----------------------------------------------------------
// qt/paint_qt.cpp, qt/surface_qt.cpp, qt/controls_qt.cpp;
// win32/paint_win32.cpp, win32/surface_win32.cpp, win32/controls_win32.cpp.
//
// toolkit.h and gdi.h, listed:
//   PictureBox::PaintPicture, PictureBox::hdc   onto its persistent image
//   PictureBoxBase::Image, ImageBase::ApplyPicture (control_state.h)
//   gdi::SelectClipRgn, FillRgn, CreateBrushIndirect, BitBlt, GetPixel,
//   DeleteObject (a brush)           with Win32's meaning, on persistent
//       images (common/persistent_image.h) and the forms' windows

// The backend's Impl of the controls the form draws: a picture box (with
// its persistent image) and an image.
std::unique_ptr<detail::PictureBoxBase> NewPictureBox();
std::unique_ptr<detail::ImageBase> NewImage();
// The image was cleared to a new background colour, which shows at once.
void BackgroundChanged(Form& form);

// ---- Regions -----------------------------------------------------------
// qt/region_qt.cpp, qt/gdi_qt.cpp, qt/handles_qt.cpp; win32/gdi_win32.cpp.
//
// gdi.h, listed (Win32's contracts, checked by common/region_rules.h):
//   ExtCreateRegion, CreateRectRgn, OffsetRgn, CombineRgn, GetRgnBox,
//   GetRegionData, PtInRegion, DeleteObject (a region), LiveObjectCount

// ---- Shape and window --------------------------------------------------
// qt/window_qt.cpp with its native paths qt/x11/ and qt/wayland/ (each
// optional: without them Qt's window mask); win32/form_win32.cpp.
//
// gdi.h, listed:
//   SetWindowRgn(hwnd, rgn, redraw)  the window owns rgn from then on; an
//       empty region leaves nothing visible or clickable, none removes the
//       shape; shape first, then the pixels, in one commit
//   GetWindowRgn, GetSystemMetrics, SetWindowPos (HWND_TOPMOST)

// ---- Menus and dialogs -------------------------------------------------
// qt/app_qt.cpp; win32/app_win32.cpp.

// Shows the form modally; returns once it is unloaded (or the main loop was
// asked to end). Its form is kept alive and the mouse's press dropped by then.
void RunModal(Form& form);
// A modal box with the text and an OK button under the caption.
void ShowMessageBox(const std::string& caption, const std::string& text);
// Pops the menu up at the pointer as a popup of the form; returns the entry
// chosen, or null. A click anywhere outside it closes it.
Menu* TrackPopupMenu(Form& form, Menu& menu);

// ---- Test hooks --------------------------------------------------------
// qt/testing_qt.cpp; win32/testing_win32.cpp.
//
// testing.h, listed: ChooseTestPlatform, FontFamilyInstalled, a PopupView
// over the real menu (run from TrackPopupMenu with detail::NextPopupHook),
// MessageBoxOpen, MessageBoxText, MessageBoxCaption, AcceptMessageBox,
// PressKey, PressMouse, ReleaseMouse, RequestClose, Grab, Traits,
// ClientRect. Each acts on the real widgets as the user would.

}  // namespace pelto::tk::backend
