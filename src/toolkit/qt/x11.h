// What Qt does not offer for X11 windows, set straight on the window.
#pragma once

class QRegion;
class QWidget;

namespace tkqt::x11 {

// Keeps the window out of taskbars and pagers. Call before it is first shown.
void SkipTaskbar(QWidget& widget);

// Sets the window's bounding shape (and with it the input shape) to the
// region, or removes the shape with none. An empty region leaves nothing of
// the window visible. False where the window is not an X11 window.
bool SetShape(QWidget& widget, const QRegion* region);

// Whether a compositing manager runs on the default screen (it owns the
// _NET_WM_CM_Sn selection).
bool CompositorRunning();

}  // namespace tkqt::x11
