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

}  // namespace tkqt::x11
