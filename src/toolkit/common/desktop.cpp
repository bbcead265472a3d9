// The desktop under the program: its changes, its work area and its units.
#include <cmath>
#include <optional>

#include "toolkit/common/backend_contract.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto::tk {

namespace {
std::uint64_t desktop_changes = 0;
std::optional<detail::PixelArea> faked_work_area;
}  // namespace

std::uint64_t DesktopChanges() { return desktop_changes; }

float WorkAreaTop() { return static_cast<float>(detail::WorkArea().y) * TwipsPerPixelY(); }

void testing::FakeWorkArea(std::optional<PixelRect> area) {
  faked_work_area.reset();
  if (area) faked_work_area = detail::PixelArea{area->x, area->y, area->width, area->height};
  detail::NoteDesktopChange();
}

namespace detail {

void NoteDesktopChange() { ++desktop_changes; }

PixelArea WorkArea() { return faked_work_area ? *faked_work_area : backend::PlatformWorkArea(); }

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

void NoteLaid(FormBase& form, const WindowBox& box) {
  form.placement.laid = box;
  form.placement.known = true;
  form.placement.put_backs = 0;
}

bool GoesBack(FormBase& form, const WindowBox& now) {
  constexpr int kPutBacks = 5;
  Placement& p = form.placement;
  if (!IsDesktopToy(form.border, form.in_taskbar) || !p.known || now == p.laid) return false;
  if (p.put_backs >= kPutBacks) return false;
  ++p.put_backs;
  return true;
}

}  // namespace detail

}  // namespace pelto::tk
