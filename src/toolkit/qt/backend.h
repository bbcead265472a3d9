// Qt backend internals shared by its files. Nothing outside qt/ includes this.
//
// Supported:
//   - X11 through xcb: the shape as a banded X SHAPE (bounding and input),
//     scaled to device pixels on high-DPI screens; skip-taskbar, above and
//     sticky states and no keyboard input for the ants' window; an alpha
//     visual and transparent pixels under a compositing manager
//   - Wayland desktops through XWayland (the X11 platform is preferred
//     whenever an X display is there); where the compositor offers
//     wlr-layer-shell, the ants' window is a layer surface of our own with
//     the shape as its input region (wayland/layer_surface.h)
//   - other Qt platforms: the shape through QWindow::setMask
//   - the offscreen platform, for the tests: real widgets and images; shapes
//     are kept and read back by the gdi layer only
// Not supported:
//   - native Wayland click-through beside the ants on compositors without
//     wlr-layer-shell that ignore the X input shape; the layer surface where
//     Qt scales the program itself, and on any output but the one the
//     compositor picks
//   - any GDI call beyond gdi.h's: the handle table holds only what the
//     engine and the tests use
#pragma once

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/persistent_image.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::qt {

// A persistent image (its tiles hold 0xAARRGGBB) and its device context's
// clip.
class Surface : public tk::detail::PersistentImage {
 public:
  Surface();
  ~Surface();

  gdi::HDC hdc() const { return hdc_; }
  QRect rect() const { return QRect(0, 0, width(), height()); }
  QRgb Pixel(int x, int y) const { return pixels_.Pixel(x, y); }
  // Draws the part `from` of the image with its top-left at `at`.
  void Draw(QPainter& p, QPoint at, const QRect& from) const;

  void Fill(const QRect& r, QRgb c);

  const std::optional<QRegion>& clip() const { return clip_; }
  void set_clip(std::optional<QRegion> clip) { clip_ = std::move(clip); }

  // Copies the part `from` of `src` to `to` (its size) on this surface.
  void CopyFrom(const Surface& src, QPoint from, const QRect& to);
  // Copies all of a picture (ARGB words, row by row, opaque here) with its
  // top-left at `at`, within the clip if any.
  void CopyClipped(const tk::Bitmap& src, QPoint at);

 private:
  gdi::HDC hdc_;
  std::optional<QRegion> clip_;
};

Surface* SurfaceFromDC(gdi::HDC dc);

QRgb ToQRgb(tk::Color c);
tk::Color FromQRgb(QRgb c);

class FormWidget;

// The window side of a form that gdi needs: its shape and repaint.
struct WindowRecord {
  FormWidget* widget = nullptr;
  tk::Form* form = nullptr;
  gdi::HRGN owned_region = 0;    // the shape the window owns, 0 for none
  std::optional<QRegion> shape;  // effective shape, clipped to the window
};
gdi::HWND RegisterWindow(FormWidget* widget, tk::Form* form);
void UnregisterWindow(gdi::HWND hwnd);
WindowRecord* WindowFromHandle(gdi::HWND hwnd);
// Releases the region a window owns (when the window goes away).
void ReleaseWindowRegion(WindowRecord& w);
const QRegion* RegionFromHandle(gdi::HRGN h);
// Applies the window's shape to its widget (after a new shape or a resize).
void ApplyShape(WindowRecord& w, bool repaint);
// From now on the form's window puts its pixels itself, where it can.
void PaintDirectly(tk::Form::Impl& impl);
// Makes the shown form's native window anew, as it was.
void RemakeNativeWindow(tk::Form::Impl& impl);
// The compositing manager has left the screen: the window's shape bounds it
// again.
void CompositorLeft(tk::Form::Impl& impl);
// A form's window about to map shows its pixels from the start.
void PaintBeforeShowing(tk::Form::Impl& impl);
// Asks for a part of the form's window to be painted again, soon.
void RepaintForm(FormWidget* widget, const QRegion& area);
// Makes the direct windows' repaints asked for and not yet made.
void PaintWaiting();
void SetWindowTopmost(WindowRecord& w, bool on);
void ShowWindow(WindowRecord& w);
// Where the pointer is: over a layer surface of ours the X server does not
// know.
QPoint PointerPos();
// A popup menu showed, moved or went.
void PopupsChanged();
// For as long as it lives (a popup menu's time on screen), a press anywhere
// outside the menu reaches it, also where XWayland would not see it.
class OutsideClicks {
 public:
  OutsideClicks();
  ~OutsideClicks();
  OutsideClicks(const OutsideClicks&) = delete;
  OutsideClicks& operator=(const OutsideClicks&) = delete;

 private:
  QPointer<QWidget> catcher_;
};
int CaptionHeightPixels();

// Event delivery, deferred destruction and units are shared by every backend.
using namespace tk::backend;

// Every change of the screens' size, work area, DPI or number is noted as a
// change of the desktop.
void WatchDesktop();
// SIGTERM, SIGINT and SIGHUP end the program as the session's end does.
void EndOnSignals();
// The session manager's end of the session ends the program; its saves
// (checkpoints too) do not, and it is asked never to restart the program.
void EndWithSession();

// Test hooks queued by tk::testing, run once a popup or modal is shown.
void RunPopupHook(class QMenu* menu);
// The message box on screen, if any (MsgBox's, for the test hooks too).
QPointer<class QMessageBox>& OpenBox();

}  // namespace pelto::tk::qt
