// The region table and its load flag: the engine's data, filled here by
// mod_RGN_Data. Kept with the records so that assets never reach up into
// the engine that reads them.
#pragma once

#include <array>

#include "assets/rgn_record.h"

namespace pelto::mod_RGN_Proc {

extern std::array<RgnRecord, kRgnFrames> RgnTable;
extern bool RgnLoaded;

}  // namespace pelto::mod_RGN_Proc
