// Qt backend internals shared by its files. Nothing outside qt/ includes this.
#pragma once

#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/common/registry.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace tkqt {

// A persistent image: retained pixels, its device context's clip and the
// part drawn since the last clear, so that clearing costs what was drawn and
// not the whole screen-wide image.
class Surface {
 public:
  Surface();
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  gdi::HDC hdc() const { return hdc_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void Resize(int width, int height);
  bool allocated() const { return !image_.isNull(); }
  QImage& image();  // allocates on first use
  const QImage* image_if_allocated() const { return image_.isNull() ? nullptr : &image_; }

  tk::Color back_color() const { return back_color_; }
  void set_back_color(tk::Color c) { back_color_ = c; }
  void Clear();
  // Remembers a drawn area: a short list of boxes, one per sprite-sized
  // drawing, that collapses into one box when it grows long.
  void MarkDrawn(const QRect& r);

  const std::optional<QRegion>& clip() const { return clip_; }
  void set_clip(std::optional<QRegion> clip) { clip_ = std::move(clip); }

  // Copies rows of `src` (at its `from` rect) to `to` on this surface.
  void CopyFrom(const QImage& src, QPoint from, const QRect& to);
  // Copies all of `src` with its top-left at `at`, within the clip if any.
  void CopyClipped(const QImage& src, QPoint at);

 private:
  gdi::HDC hdc_;
  int width_ = 0;
  int height_ = 0;
  QImage image_;
  tk::Color back_color_ = 0xF0F0F0;  // the system face colour

  tk::Color filled_with_ = 0xF0F0F0;  // the colour outside drawn_
  std::vector<QRect> drawn_;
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
// Asks for a part of the form's window to be painted again, soon.
void RepaintForm(FormWidget* widget, const QRegion& area);
void SetWindowTopmost(WindowRecord& w, bool on);
void ShowWindow(WindowRecord& w);
int CaptionHeightPixels();
QRect AvailablePixels();

// Event delivery and deferred destruction are shared by every backend.
using tk::detail::Bury;
using tk::detail::Guard;
using tk::detail::HandlerScope;

float Tppx();
float Tppy();
int ToPixelsX(float twips);
int ToPixelsY(float twips);

// Every change of the screens' size, work area, DPI or number is noted as a
// change of the desktop.
void WatchDesktop();
// SIGTERM, SIGINT and SIGHUP end the program as the session's end does.
void EndOnSignals();

// Test hooks queued by tk::testing, run once a popup or modal is shown.
void RunPopupHook(class QMenu* menu);
void RunModalHook();
bool HasModalHook();

}  // namespace tkqt
