// The engine's public operations: what the rest of the program calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::tk {
class Form;
}

namespace pelto::mod_RGN_UserFunction {

void RGN_Init(tk::Form& canvas, double mode);
void RGN_Put(double frame, tk::Form& canvas, double x, double y,
             std::optional<double> colour = std::nullopt);
void RGN_Update(tk::Form& canvas);
void UnloadOtherForms(const std::string& name);

std::int32_t TwipsToPixelX(double v);
std::int32_t PixelToTwipsX(double v);
std::int32_t PixelToTwipsY(double v);
std::int32_t GetCanvasHeight();
void SetTopMost(tk::Form& form);

}  // namespace pelto::mod_RGN_UserFunction
