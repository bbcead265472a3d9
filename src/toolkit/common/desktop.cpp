// The desktop under the program: its changes and its units.
#include <cmath>

#include "toolkit/common/backend_contract.h"
#include "toolkit/toolkit.h"

namespace pelto::tk {

namespace {
std::uint64_t desktop_changes = 0;
}

std::uint64_t DesktopChanges() { return desktop_changes; }

namespace detail {

void NoteDesktopChange() { ++desktop_changes; }

float TwipsPerPixelAt(double dpi) {
  if (!(dpi > 0)) dpi = 96;
  // Whole, because the program divides twips by the factor rounded half to
  // even: any other factor would put the ants' pixels off the screen's by
  // up to a twelfth (above the panel, short of the right edge).
  const double whole = std::nearbyint(1440.0 / dpi);
  return static_cast<float>(whole < 1 ? 1 : whole);
}

int ToPixelsX(float twips) { return ToPixels(twips, TwipsPerPixelX()); }
int ToPixelsY(float twips) { return ToPixels(twips, TwipsPerPixelY()); }

bool IsDesktopToy(FormBorder border, bool in_taskbar) {
  return border == FormBorder::None && !in_taskbar;
}

bool ComesBackFromIconic(bool in_taskbar) { return !in_taskbar; }

}  // namespace detail

}  // namespace pelto::tk
