// What the region calls accept, whatever platform does the work underneath.
//
// A region's bounding box must stay a RECT whose width and height fit a
// signed 32-bit integer, with no edge at INT32_MIN: then its edges, its size
// and every pixel in it are plain int arithmetic for the backend, and a
// rectangle list can never hold a span the platform would wrap. The calls that make or grow a
// region check the box first and refuse what would break this:
//
//   ExtCreateRegion, CreateRectRgn  0
//   OffsetRgn                       ERROR_RGN, region unchanged
//   CombineRgn (OR, XOR)            ERROR_RGN, destination unchanged
//
// AND, DIFF and COPY never give a box larger than a source's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "toolkit/gdi.h"

namespace pelto::tk::regions {

// A box with 64-bit edges, right and bottom exclusive, so that sums and
// differences of 32-bit edges are exact. Empty when it covers no pixel.
struct Box {
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

inline Box BoxOf(const gdi::RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The smallest box holding both; an empty box adds nothing.
Box Union(const Box& a, const Box& b);

// Whether a region may have this box: every edge from -INT32_MAX to
// INT32_MAX and its width and height at most INT32_MAX. An empty box always
// may.
bool Fits(const Box& b);

// Whether a region with this box can move by (dx, dy).
bool CanOffset(const Box& box, int dx, int dy);

// The rectangles of a block that ExtCreateRegion can use: read them with
// RectAt, skipping those that cover no pixel, as the platform does.
struct BlockRects {
  const unsigned char* bytes;
  gdi::DWORD count;
};

// Refuses (nullopt) what the call cannot use: no data, a byte count too
// short for the header, a transform other than the identity, a header size
// or type other than the rectangle list's, a count that disagrees with
// nRgnSize or does not fit in the byte count, or rectangles whose box does
// not fit. Never reads past `count` bytes.
std::optional<BlockRects> CheckRegionBlock(const gdi::XFORM* xform, gdi::DWORD count,
                                           const gdi::RGNDATA* data);

gdi::RECT RectAt(const BlockRects& block, std::size_t i);

// CreateRectRgn's rectangle with its corners in order; nullopt when its
// width or height does not fit or an edge is INT32_MIN, even if it is empty.
std::optional<gdi::RECT> OrderedRect(int left, int top, int right, int bottom);

}  // namespace pelto::tk::regions
