// What Qt does not offer for X11 windows, set straight on the window.
#pragma once

class QWidget;

namespace tkqt::x11 {

// Keeps the window out of taskbars and pagers. Call before it is first shown.
void SkipTaskbar(QWidget& widget);

}  // namespace tkqt::x11
