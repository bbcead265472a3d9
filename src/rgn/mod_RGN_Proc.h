// The engine's internals: implementations of the public operations, sprite
// regions and drawing, and the region table with its load flag.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "assets/rgn_table.h"
#include "toolkit/gdi.h"

namespace pelto::tk {
class Form;
}

namespace pelto::mod_RGN_Proc {

void RGN_Init(tk::Form& canvas, double mode);
void RGN_Put(double frame, tk::Form& canvas, double x, double y, std::optional<double> colour);
void RGN_Update(tk::Form& canvas);
void UnloadOtherForms(const std::string& name);

tk::gdi::HRGN RGN_CreateImageRegion(double frame, double x, double y);
tk::gdi::HRGN RGN_CombineImageRegion(tk::gdi::HRGN pending, double frame, double x, double y);
void RGN_DrawImage(double frame, tk::Form& canvas, double x, double y);

// The frame state kept in a canvas's Tag.
struct FrameState {
  std::int32_t pending = 0;
  double mode = 0;  // compared with 1 and 2; written back as plain decimal text
};
FrameState ReadFrameState(const std::string& tag);

}  // namespace pelto::mod_RGN_Proc
