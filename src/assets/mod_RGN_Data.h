// Fills the region table from the built-in sprite shapes.
#pragma once

namespace pelto::mod_RGN_Data {

// Writes records 0 to 11 of mod_RGN_Proc::RgnTable; record 12 stays zero.
void RGN_LoadData();

}  // namespace pelto::mod_RGN_Data
