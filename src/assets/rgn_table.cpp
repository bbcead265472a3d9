#include "assets/rgn_table.h"

namespace pelto::mod_RGN_Proc {

// Zero from program start: record 12 is never written.
std::array<RgnRecord, kRgnFrames> RgnTable{};
bool RgnLoaded = false;

}  // namespace pelto::mod_RGN_Proc
