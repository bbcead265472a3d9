#include "assets/rgn_table.h"

namespace mod_RGN_Proc {

// Zero from program start: record 12 is never written.
std::array<RgnRecord, kRgnFrames> RgnTable{};
bool RgnLoaded = false;

}  // namespace mod_RGN_Proc
