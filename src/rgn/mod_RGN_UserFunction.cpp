#include "rgn/mod_RGN_UserFunction.h"

#include "rgn/mod_RGN_Proc.h"
#include "rgn/units.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto::mod_RGN_UserFunction {

void RGN_Init(tk::Form& canvas, double mode) { mod_RGN_Proc::RGN_Init(canvas, mode); }

void RGN_Put(double frame, tk::Form& canvas, double x, double y, std::optional<double> colour) {
  mod_RGN_Proc::RGN_Put(frame, canvas, x, y, colour);
}

void RGN_Update(tk::Form& canvas) { mod_RGN_Proc::RGN_Update(canvas); }

void UnloadOtherForms(const std::string& name) { mod_RGN_Proc::UnloadOtherForms(name); }

std::int32_t TwipsToPixelX(double v) { return units::TwipsToPixel(v, tk::TwipsPerPixelX()); }

std::int32_t PixelToTwipsX(double v) { return units::PixelToTwips(v, tk::TwipsPerPixelX()); }

std::int32_t PixelToTwipsY(double v) { return units::PixelToTwips(v, tk::TwipsPerPixelY()); }

std::int32_t GetCanvasHeight() {
  return units::CanvasHeight(tk::gdi::GetSystemMetrics(tk::gdi::SM_CYFULLSCREEN),
                             tk::gdi::GetSystemMetrics(tk::gdi::SM_CYCAPTION),
                             tk::TwipsPerPixelY());
}

void SetTopMost(tk::Form& form) {
  tk::gdi::SetWindowPos(form.hwnd(), tk::gdi::HWND_TOPMOST, 0, 0, 0, 0,
                        tk::gdi::SWP_SHOWWINDOW | tk::gdi::SWP_NOMOVE | tk::gdi::SWP_NOSIZE);
}

}  // namespace pelto::mod_RGN_UserFunction
