#include "assets/mod_RGN_Data.h"

#include <algorithm>

#include "assets/bmp.h"
#include "assets/rgn_table.h"
#include "assets/run_record.h"
#include "assets/sprites.h"

namespace pelto::mod_RGN_Data {

// The records are read off the built-in pictures rather than kept as a second
// copy of the art. They decode the BMP bytes themselves, so filling the table
// neither needs nor loads the picture form.
void RGN_LoadData() {
  for (int frame = 0; frame < assets::kSpriteFrames; ++frame) {
    const RgnRecord shape = assets::RunRecord(assets::DecodeBmp(assets::SpriteBmp(frame)));
    // Header and the frame's own rectangles only; the slots after them keep
    // what they hold, which is zero.
    RgnRecord& record = mod_RGN_Proc::RgnTable[frame];
    record.rdh = shape.rdh;
    std::copy_n(shape.rects.begin(), shape.rdh.nCount, record.rects.begin());
  }
}

}  // namespace pelto::mod_RGN_Data
