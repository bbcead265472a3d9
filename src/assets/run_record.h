// The rule that turns a sprite picture into its region record.
#pragma once

#include "assets/rgn_record.h"
#include "toolkit/toolkit.h"

namespace pelto::assets {

// The picture's black pixels as rectangles one pixel high: rows from the top,
// and in each row every maximal run of black pixels from left to right, in
// the order visited. The header is the one the region call takes: size 32,
// rectangle type, count, 16 bytes a rectangle, and the bounding box (all zero
// when there is no black pixel). Unused slots are zero.
//
// More runs than the record has slots is OutOfRangeError; a bitmap
// whose pixel count does not match its size is InvalidArgumentError.
RgnRecord RunRecord(const tk::Bitmap& picture);

}  // namespace pelto::assets
