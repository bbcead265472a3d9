// The region calls driven by arbitrary programs of calls on four handles,
// each region checked against a plain model: a list of disjoint rectangles
// with 64-bit edges, combined cell by cell over the grid of all their edges.
// Coordinates come small, at the ends of the 32-bit range, or anything.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/gdi.h"

namespace pelto {

namespace {

// Half-open: the left and top edges are inside, the right and bottom ones outside. The 64-bit
// fields hold any difference of two 32-bit edges and any moved edge without overflow, e.g. INT_MAX
// - INT_MIN = 4294967295.
struct Box {
  std::int64_t left, top, right, bottom;
};

// What the failing check looked at, printed with it.
const std::vector<Box>* g_model = nullptr;
// Both pointers are set only while Check compares, and point at its argument and its local list.
// They are null at other times, and Print then skips them.
const std::vector<Box>* g_got = nullptr;

void Print(const char* name, const std::vector<Box>* rects) {
  if (rects == nullptr) return;
  std::fprintf(stderr, "  %s:", name);
  for (const Box& r : *rects)
    std::fprintf(stderr, " {%lld,%lld,%lld,%lld}", static_cast<long long>(r.left),
                 static_cast<long long>(r.top), static_cast<long long>(r.right),
                 static_cast<long long>(r.bottom));
  std::fprintf(stderr, "\n");
}

// REGIONS_FUZZ_TRACE=1 prints each call of a crashing input.
bool Tracing() {
  // The environment is read once, at the first call.
  static const bool on = std::getenv("REGIONS_FUZZ_TRACE") != nullptr;
  return on;
}
// The arguments are evaluated only while tracing. The macro ends in a bare if, so an else written
// straight after it would bind to that if.
#define TRACE(...) \
  if (Tracing()) std::fprintf(stderr, __VA_ARGS__)

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "regions_fuzz: %s\n", what);
  Print("model", g_model);
  Print("region", g_got);
  std::abort();
}
// The condition is evaluated in every build, unlike assert's, so calls with effects such as
// DeleteObject may stand inside it. An if/else around it needs braces, or the else binds to the
// macro's own if.
#define EXPECT(cond) \
  if (!(cond)) Fail(#cond)

constexpr std::int64_t kMax = INT_MAX;

// Whether a region may have this box, as the calls promise: no edge at
// INT_MIN, width and height at most INT_MAX.
bool Fits(const std::vector<Box>& rects) {
  // With no rectangles there is no box to limit, so an empty region fits.
  if (rects.empty()) return true;
  Box b = rects[0];
  for (const Box& r : rects) {
    b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
  }
  // Edges in range are not enough: left -2 with right INT_MAX is 2147483649 wide and does not fit,
  // while left -2147483647 with right 0 is exactly kMax wide and does.
  return b.left >= -kMax && b.top >= -kMax && b.right <= kMax && b.bottom <= kMax &&
         b.right - b.left <= kMax && b.bottom - b.top <= kMax;
}

bool Contains(const std::vector<Box>& rects, std::int64_t x, std::int64_t y) {
  for (const Box& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

// The sorted, distinct x edges of both lists, or their y edges when x is false. Two empty lists
// give an empty result, which is why callers loop on i + 1 < size() and not on size() - 1, which
// would wrap.
std::vector<std::int64_t> Edges(const std::vector<Box>& a, const std::vector<Box>& b, bool x) {
  std::vector<std::int64_t> e;
  for (const auto* list : {&a, &b})
    for (const Box& r : *list) {
      e.push_back(x ? r.left : r.top);
      e.push_back(x ? r.right : r.bottom);
    }
  std::sort(e.begin(), e.end());
  e.erase(std::unique(e.begin(), e.end()), e.end());
  return e;
}

// The cells of the grid where op(in a, in b) holds, each row's runs joined.
template <class Op>
std::vector<Box> Combine(const std::vector<Box>& a, const std::vector<Box>& b, Op op) {
  // Every edge of either list is a grid line, so membership cannot change inside a cell and its
  // top left corner answers for all of it. Space outside the grid is not visited, so op(false,
  // false) must be false.
  const auto xs = Edges(a, b, true);
  const auto ys = Edges(a, b, false);
  std::vector<Box> out;
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      if (!op(Contains(a, xs[i], ys[j]), Contains(b, xs[i], ys[j]))) continue;
      // Runs join only within a row. For {0,0,4,4} and {2,0,6,4} the x edges are 0, 2, 4, 6: OR
      // grows one box to {0,0,6,4}, XOR skips 2 to 4 and leaves two. Equal rows stay apart, so a
      // model may hold more boxes than the region and must be compared by cells, not box by box.
      if (!out.empty() && out.back().top == ys[j] && out.back().right == xs[i])
        out.back().right = xs[i + 1];
      else
        out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
  return out;
}

// Turns a list that may overlap into disjoint boxes, which Kind's sum of areas relies on:
// {0,0,4,4} and {2,0,6,4} add up to 32, but cover only 24.
std::vector<Box> Normal(const std::vector<Box>& a) {
  return Combine(a, {}, [](bool x, bool) { return x; });
}

// Disjoint boxes fill their bounding box exactly when their areas add up to its area; that makes
// the region simple. The boxes must be disjoint and pass Fits, which keeps each side at most
// INT_MAX and the area below 2^62.
int Kind(const std::vector<Box>& cells) {
  if (cells.empty()) return tk::gdi::NULLREGION;
  Box b = cells[0];
  std::int64_t area = 0;
  for (const Box& r : cells) {
    b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
    area += (r.right - r.left) * (r.bottom - r.top);
  }
  return area == (b.right - b.left) * (b.bottom - b.top) ? tk::gdi::SIMPLEREGION
                                                         : tk::gdi::COMPLEXREGION;
}

// The region's own data: banded, coalesced, the same pixels as the model,
// and PtInRegion agreeing at every cell.
void Check(tk::gdi::HRGN h, const std::vector<Box>& model) {
  // A null buffer asks for the size alone; the second call must then report the same number.
  const tk::gdi::DWORD need = tk::gdi::GetRegionData(h, 0, nullptr);
  EXPECT(need >= sizeof(tk::gdi::RGNDATAHEADER));
  std::vector<unsigned char> data(need);
  EXPECT(tk::gdi::GetRegionData(h, need, reinterpret_cast<tk::gdi::RGNDATA*>(data.data())) == need);
  // A buffer one byte short must be refused with 0. A region with no rectangles has only the
  // header and skips this.
  if (need > sizeof(tk::gdi::RGNDATAHEADER)) {
    std::vector<unsigned char> small(need - 1, 0x5A);
    EXPECT(tk::gdi::GetRegionData(h, need - 1, reinterpret_cast<tk::gdi::RGNDATA*>(small.data())) ==
           0);
  }
  tk::gdi::RGNDATAHEADER head;
  std::memcpy(&head, data.data(), sizeof head);
  EXPECT(head.dwSize == 32 && head.iType == tk::gdi::RDH_RECTANGLES);
  // Three rectangles, for example, make nRgnSize 48 and the whole block 80 bytes.
  EXPECT(head.nRgnSize == head.nCount * 16 && 32 + head.nRgnSize == need);
  std::vector<Box> got;
  for (tk::gdi::DWORD i = 0; i < head.nCount; ++i) {
    // Copied out, since the byte buffer holds no RECT object to refer to.
    tk::gdi::RECT r;
    std::memcpy(&r, data.data() + 32 + 16 * i, sizeof r);
    EXPECT(r.left < r.right && r.top < r.bottom);
    got.push_back({r.left, r.top, r.right, r.bottom});
  }
  // From here on a failure prints both lists.
  g_model = &model;
  g_got = &got;
  for (std::size_t i = 1; i < got.size(); ++i) {
    const Box& p = got[i - 1];
    const Box& r = got[i];
    // Rectangles with the same top form a band and share its bottom. The gap must be real: after
    // {0,0,2,4} a neighbour starting at x 2 fails, because the two should be one, while one
    // starting at 3 passes.
    if (r.top == p.top) {
      EXPECT(r.bottom == p.bottom && r.left > p.right);
    } else {
      EXPECT(r.top >= p.bottom);
    }
  }
  // Touching bands with the same spans would be one band.
  for (std::size_t i = 0; i < got.size();) {
    // i to j is one band and j to k the next. Take {0,0,2,2} {4,0,6,2} followed by {0,2,2,5}
    // {4,2,6,5}: i = 0, j = 2, k = 4, the bands touch at y 2 and have equal spans, so the check
    // fails.
    std::size_t j = i;
    while (j < got.size() && got[j].top == got[i].top) ++j;
    std::size_t k = j;
    while (k < got.size() && got[k].top == got[j].top) ++k;
    if (j < got.size() && got[j].top == got[i].bottom && k - j == j - i) {
      bool same = true;
      for (std::size_t n = 0; n < j - i; ++n)
        same = same && got[i + n].left == got[j + n].left && got[i + n].right == got[j + n].right;
      EXPECT(!same);
    }
    i = j;
  }

  // The grid takes the edges of both lists, so a pixel that only one of them has falls in some
  // cell and shows up as a difference.
  const auto xs = Edges(model, got, true);
  const auto ys = Edges(model, got, false);
  for (std::size_t j = 0; j + 1 < ys.size(); ++j)
    for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
      const bool in = Contains(model, xs[i], ys[j]);
      EXPECT(Contains(got, xs[i], ys[j]) == in);
      // The narrowing keeps the value: models stored in a slot pass Fits, and the region's own
      // edges came from 32-bit fields.
      const auto x = static_cast<int>(xs[i]);
      const auto y = static_cast<int>(ys[j]);
      if ((tk::gdi::PtInRegion(h, x, y) == tk::gdi::TRUE) != in) {
        std::fprintf(stderr, "regions_fuzz: PtInRegion(%d, %d) is not %d\n", x, y, in);
        Fail("PtInRegion differs from the region's own data");
      }
    }

  // Filled with nonzero values, so that a call which leaves the box untouched for an empty region
  // is noticed.
  tk::gdi::RECT box{1, 2, 3, 4};
  const int kind = tk::gdi::GetRgnBox(h, &box);
  EXPECT(kind == Kind(model));
  if (model.empty()) {
    EXPECT(box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0);
  } else {
    Box b = model[0];
    for (const Box& r : model) {
      b.left = std::min(b.left, r.left), b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right), b.bottom = std::max(b.bottom, r.bottom);
    }
    EXPECT(box.left == b.left && box.top == b.top && box.right == b.right &&
           box.bottom == b.bottom);
    EXPECT(head.rcBound.left == b.left && head.rcBound.top == b.top &&
           head.rcBound.right == b.right && head.rcBound.bottom == b.bottom);
  }
  // Cleared before `got` goes out of scope, as a later Fail would otherwise print through a
  // dangling pointer.
  g_model = g_got = nullptr;
}

// Of the 256 tags, 192 give small values, where rectangles often overlap or share edges, 48 give
// values near kEdges, and 16 give any int.
int Coord(FuzzedDataProvider& in) {
  static constexpr std::array<int, 10> kEdges = {INT_MIN,     INT_MIN + 1, INT_MIN + 2, -(1 << 30),
                                                 -1,          0,           1 << 30,     INT_MAX - 2,
                                                 INT_MAX - 1, INT_MAX};
  const auto tag = in.ConsumeIntegral<std::uint8_t>();
  if (tag < 192) return in.ConsumeIntegralInRange(-8, 40);
  if (tag < 240) {
    const int edge = kEdges[tag % kEdges.size()];
    const int step = in.ConsumeIntegralInRange(0, 3);
    // Steps go up from zero and negative edges and down from positive ones, so nothing overflows:
    // INT_MAX gives at least INT_MAX - 3, INT_MIN at most INT_MIN + 3.
    return edge > 0 ? edge - step : edge + step;
  }
  return in.ConsumeIntegral<int>();
}

tk::gdi::RECT Rect(FuzzedDataProvider& in) {
  tk::gdi::RECT r;
  // The commas fix the order in which input is consumed; as arguments of one call the order would
  // be unspecified. The corners are not sorted, so left may exceed right.
  r.left = Coord(in), r.top = Coord(in), r.right = Coord(in), r.bottom = Coord(in);
  return r;
}

// Owns its region. A handle of 0 means no region at all, which differs from a live region with an
// empty model. The model's boxes are disjoint and pass Fits.
struct Slot {
  tk::gdi::HRGN h = 0;
  std::vector<Box> model;
};

// Lets Put work out a slot's index for the trace.
const Slot* g_slots = nullptr;

// Takes over the new handle and deletes the one it replaces, which must still be live.
void Put(Slot& s, tk::gdi::HRGN h, std::vector<Box> model) {
  TRACE("  into slot %td\n", &s - g_slots);
  if (s.h != 0) EXPECT(tk::gdi::DeleteObject(s.h) == tk::gdi::TRUE);
  s.h = h;
  s.model = std::move(model);
}

// A block with the header as given, exactly as long as `bytes`, so that
// reading past it is caught.
std::vector<unsigned char> BlockOf(const std::vector<tk::gdi::RECT>& rects) {
  // The bounding box is left zero whatever the rectangles are. Creation is still expected to
  // succeed, and Check wants the real box back in the region's data.
  const tk::gdi::RGNDATAHEADER head{32,
                                    tk::gdi::RDH_RECTANGLES,
                                    static_cast<tk::gdi::DWORD>(rects.size()),
                                    static_cast<tk::gdi::DWORD>(16 * rects.size()),
                                    {0, 0, 0, 0}};
  std::vector<unsigned char> block(32 + 16 * rects.size());
  std::memcpy(block.data(), &head, 32);
  // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
  if (!rects.empty()) std::memcpy(block.data() + 32, rects.data(), 16 * rects.size());
  return block;
}

}  // namespace

}  // namespace pelto

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelto;
  FuzzedDataProvider in(data, size);
  // Taken before any region exists, to be compared once all slots are deleted.
  const std::size_t live = tk::gdi::LiveObjectCount();
  std::array<Slot, 4> slots;
  g_slots = slots.data();
  // Each use consumes input and may return a slot already picked, or one without a region.
  const auto slot = [&]() -> Slot& { return slots[in.ConsumeIntegralInRange(0, 3)]; };

  for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
      case 0: {  // a rectangle list
        std::vector<tk::gdi::RECT> rects(in.ConsumeIntegralInRange(0, 6));
        std::vector<Box> model;
        for (tk::gdi::RECT& r : rects) {
          r = Rect(in);
          // Empty and inverted rectangles stay in the block but not in the model: the call must
          // ignore them, even at extreme coordinates. If none is left, an empty region is
          // expected, not 0.
          if (r.left < r.right && r.top < r.bottom)
            model.push_back({r.left, r.top, r.right, r.bottom});
        }
        const auto block = BlockOf(rects);
        // An identity transform must give the same result as none.
        const tk::gdi::XFORM identity{1, 0, 0, 1, 0, 0};
        const tk::gdi::HRGN h = tk::gdi::ExtCreateRegion(
            in.ConsumeBool() ? &identity : nullptr, static_cast<tk::gdi::DWORD>(block.size()),
            reinterpret_cast<const tk::gdi::RGNDATA*>(block.data()));
        TRACE("ExtCreateRegion %zu rects -> %s\n", rects.size(), h ? "region" : "0");
        if (Tracing()) Print("rects", &model);
        EXPECT((h != 0) == Fits(model));
        if (h != 0) Put(slot(), h, Normal(model));
        break;
      }
      case 1: {  // any bytes as a block
        const auto block = in.ConsumeBytes<unsigned char>(in.ConsumeIntegralInRange(0, 96));
        // Zeroed first, since a block shorter than 32 bytes fills only part of it.
        tk::gdi::RGNDATAHEADER head{};
        if (!block.empty())
          std::memcpy(&head, block.data(), std::min<std::size_t>(block.size(), 32));
        std::vector<Box> model;
        // The sums are done in 64 bits: an nCount of 0x10000000 times 16 is 2^32, which in 32 bits
        // would wrap to 0 and match an nRgnSize of 0. Spare bytes after the rectangles are
        // allowed.
        const bool usable = block.size() >= 32 && head.dwSize == 32 &&
                            head.iType == tk::gdi::RDH_RECTANGLES &&
                            std::uint64_t{head.nCount} * 16 == head.nRgnSize &&
                            32 + std::uint64_t{head.nRgnSize} <= block.size();
        if (usable)
          for (tk::gdi::DWORD i = 0; i < head.nCount; ++i) {
            tk::gdi::RECT r;
            std::memcpy(&r, block.data() + 32 + 16 * i, sizeof r);
            if (r.left < r.right && r.top < r.bottom)
              model.push_back({r.left, r.top, r.right, r.bottom});
          }
        const tk::gdi::HRGN h = tk::gdi::ExtCreateRegion(
            nullptr, static_cast<tk::gdi::DWORD>(block.size()),
            block.empty() ? nullptr : reinterpret_cast<const tk::gdi::RGNDATA*>(block.data()));
        EXPECT((h != 0) == (usable && Fits(model)));
        if (h != 0) Put(slot(), h, Normal(model));
        break;
      }
      case 2: {  // one rectangle, corners in any order
        const tk::gdi::RECT r = Rect(in);
        const Box b{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                    std::max(r.top, r.bottom)};
        // The limits hold here even for a rectangle without area: one with both x edges at INT_MIN
        // must be refused, whereas a rectangle list would skip it.
        const bool fits = b.left > INT_MIN && b.top > INT_MIN && b.right - b.left <= kMax &&
                          b.bottom - b.top <= kMax;
        const tk::gdi::HRGN h = tk::gdi::CreateRectRgn(r.left, r.top, r.right, r.bottom);
        TRACE("CreateRectRgn %d,%d,%d,%d -> %s\n", r.left, r.top, r.right, r.bottom,
              h ? "region" : "0");
        EXPECT((h != 0) == fits);
        if (h != 0) {
          std::vector<Box> model;
          // Zero width or height still yields a live handle, with an empty model.
          if (b.left < b.right && b.top < b.bottom) model.push_back(b);
          Put(slot(), h, model);
        }
        break;
      }
      case 3: {  // a move
        Slot& s = slot();
        const int dx = Coord(in), dy = Coord(in);
        if (s.h == 0) {
          EXPECT(tk::gdi::OffsetRgn(0, dx, dy) == tk::gdi::ERROR_RGN);
          break;
        }
        // Moved in a copy, so that after a refused move the old model stands and a later Check
        // shows whether the region was left unchanged.
        std::vector<Box> moved = s.model;
        for (Box& b : moved) b.left += dx, b.right += dx, b.top += dy, b.bottom += dy;
        const int kind = tk::gdi::OffsetRgn(s.h, dx, dy);
        TRACE("OffsetRgn slot %td by %d,%d -> %d\n", &s - slots.data(), dx, dy, kind);
        if (Fits(moved)) {
          EXPECT(kind == Kind(moved));
          s.model = moved;
        } else {
          EXPECT(kind == tk::gdi::ERROR_RGN);
        }
        break;
      }
      case 4: {  // a combination; the destination may be a source
        Slot& d = slot();
        Slot& a = slot();
        Slot& b = slot();
        const int mode = in.ConsumeIntegralInRange(0, 6);
        // A copy ignores its second source, so a 0 handle is an error there only for the other
        // modes.
        if (d.h == 0 || a.h == 0 || (b.h == 0 && mode != tk::gdi::RGN_COPY)) {
          EXPECT(tk::gdi::CombineRgn(d.h, a.h, b.h, mode) == tk::gdi::ERROR_RGN);
          break;
        }
        std::vector<Box> out;
        switch (mode) {
          case tk::gdi::RGN_AND:
            out = Combine(a.model, b.model, [](bool x, bool y) { return x && y; });
            break;
          case tk::gdi::RGN_OR:
            out = Combine(a.model, b.model, [](bool x, bool y) { return x || y; });
            break;
          case tk::gdi::RGN_XOR:
            out = Combine(a.model, b.model, [](bool x, bool y) { return x != y; });
            break;
          case tk::gdi::RGN_DIFF:
            out = Combine(a.model, b.model, [](bool x, bool y) { return x && !y; });
            break;
          case tk::gdi::RGN_COPY:
            out = a.model;
            break;
          default:
            // A mode outside the five must fail and leave the destination alone; `continue` goes
            // on to the next step.
            EXPECT(tk::gdi::CombineRgn(d.h, a.h, b.h, mode) == tk::gdi::ERROR_RGN);
            continue;
        }
        // A union or XOR spans both boxes even where it cancels out.
        std::vector<Box> reach = a.model;
        // The other modes stay within the first source, whose model already fits, so they are
        // expected to succeed.
        if (mode == tk::gdi::RGN_OR || mode == tk::gdi::RGN_XOR)
          reach.insert(reach.end(), b.model.begin(), b.model.end());
        const int kind = tk::gdi::CombineRgn(d.h, a.h, b.h, mode);
        TRACE("CombineRgn slot %td = %td, %td mode %d -> %d\n", &d - slots.data(),
              &a - slots.data(), &b - slots.data(), mode, kind);
        if (Fits(reach)) {
          EXPECT(kind == Kind(out));
          // Assigned only after the last use of the sources, since d may be a or b. A refused call
          // leaves the old model in place for later checks.
          d.model = out;
        } else {
          EXPECT(kind == tk::gdi::ERROR_RGN);
        }
        break;
      }
      case 5: {  // a look at a region
        Slot& s = slot();
        if (s.h != 0) Check(s.h, s.model);
        break;
      }
      case 6: {  // a point
        Slot& s = slot();
        const int x = Coord(in), y = Coord(in);
        // Handle 0 contains no point.
        EXPECT((tk::gdi::PtInRegion(s.h, x, y) == tk::gdi::TRUE) ==
               (s.h != 0 && Contains(s.model, x, y)));
        break;
      }
    }
    // Combine scans both lists for each grid cell, so its cost grows roughly with the cube of the
    // model's size. The goto leaves both loops yet still reaches the cleanup.
    for (const Slot& s : slots)
      if (s.model.size() > 48) goto done;  // enough for one input
  }
done:
  for (Slot& s : slots) {
    if (s.h == 0) continue;
    // Every surviving region is checked in full, even if no step looked at it.
    Check(s.h, s.model);
    EXPECT(tk::gdi::DeleteObject(s.h) == tk::gdi::TRUE);
    // No object is created between the two calls, so the handle is stale and the second delete
    // must report failure.
    EXPECT(tk::gdi::DeleteObject(s.h) == tk::gdi::FALSE);
  }
  // Catches objects leaked by any call, including creations that returned 0.
  EXPECT(tk::gdi::LiveObjectCount() == live);
  return 0;
}
