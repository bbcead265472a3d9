// The gdi contract on the real calls: region blocks, ownership by windows,
// the live-object count, persistent images and clipping.
#include <cstring>
#include <vector>

#include "check.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace {

// A region block of `rects`, with the header fields as given.
std::vector<unsigned char> Block(const std::vector<gdi::RECT>& rects, gdi::DWORD size = 32,
                                 gdi::DWORD type = gdi::RDH_RECTANGLES, int extra_count = 0) {
  gdi::RGNDATAHEADER h{size,
                       type,
                       static_cast<gdi::DWORD>(rects.size() + extra_count),
                       static_cast<gdi::DWORD>((rects.size() + extra_count) * sizeof(gdi::RECT)),
                       {0, 0, 0, 0}};
  std::vector<unsigned char> out(sizeof h + rects.size() * sizeof(gdi::RECT));
  std::memcpy(out.data(), &h, sizeof h);
  if (!rects.empty())
    std::memcpy(out.data() + sizeof h, rects.data(), rects.size() * sizeof(gdi::RECT));
  return out;
}

gdi::HRGN Make(const std::vector<unsigned char>& b, std::size_t count) {
  const gdi::XFORM identity{1, 0, 0, 1, 0, 0};
  return gdi::ExtCreateRegion(&identity, static_cast<gdi::DWORD>(count),
                              reinterpret_cast<const gdi::RGNDATA*>(b.data()));
}

class Plain : public tk::Form {
 public:
  Plain() : tk::Form("Plain") {
    SetBorderStyle(tk::FormBorder::None);
    SetShowInTaskbar(false);
    SetLeft(0);
    SetTop(0);
    SetWidth(200 * tk::TwipsPerPixelX());
    SetHeight(100 * tk::TwipsPerPixelY());
  }
};

}  // namespace

void CheckRegions() {
  const std::size_t base = gdi::LiveObjectCount();
  const std::vector<gdi::RECT> two = {{0, 0, 10, 5}, {2, 5, 8, 9}};

  // Blocks the call cannot use give 0 and leave nothing behind.
  const auto good = Block(two);
  CHECK(Make(good, 31) == 0);                           // shorter than a header
  CHECK(Make(good, good.size() - 1) == 0);              // rectangles cut off
  CHECK(Make(Block(two, 40), good.size()) == 0);        // wrong header size
  CHECK(Make(Block(two, 32, 2), good.size()) == 0);     // not rectangles
  CHECK(Make(Block(two, 32, 1, 1), good.size()) == 0);  // more rectangles than bytes
  CHECK(gdi::ExtCreateRegion(nullptr, 64, nullptr) == 0);
  const std::vector<unsigned char> zero(64, 0);
  CHECK(Make(zero, 64) == 0);  // an all-zero record
  CHECK(gdi::LiveObjectCount() == base);

  const gdi::HRGN r = Make(good, good.size());
  CHECK(r != 0);
  CHECK(gdi::LiveObjectCount() == base + 1);
  gdi::RECT box{0, 0, 0, 0};
  CHECK(gdi::GetRgnBox(r, &box) == gdi::COMPLEXREGION);
  CHECK(box.left == 0 && box.top == 0 && box.right == 10 && box.bottom == 9);
  CHECK(gdi::PtInRegion(r, 9, 4) && !gdi::PtInRegion(r, 9, 6) && gdi::PtInRegion(r, 7, 8));

  // The handle survives the signed decimal text the engine keeps it in.
  const auto as_text = static_cast<std::int32_t>(r);
  CHECK(static_cast<gdi::HRGN>(as_text) == r);

  gdi::OffsetRgn(r, 100, -3);
  const gdi::HRGN other = gdi::CreateRectRgn(0, 0, 4, 4);
  CHECK(gdi::LiveObjectCount() == base + 2);
  gdi::CombineRgn(other, r, other, gdi::RGN_OR);
  CHECK(gdi::GetRgnBox(other, &box) == gdi::COMPLEXREGION);
  CHECK(box.left == 0 && box.top == -3 && box.right == 110 && box.bottom == 6);

  const gdi::DWORD need = gdi::GetRegionData(r, 0, nullptr);
  CHECK(need >= 32 + 2 * sizeof(gdi::RECT));
  std::vector<unsigned char> copy(need);
  CHECK(gdi::GetRegionData(r, need - 1, reinterpret_cast<gdi::RGNDATA*>(copy.data())) == 0);
  CHECK(gdi::GetRegionData(r, need, reinterpret_cast<gdi::RGNDATA*>(copy.data())) == need);

  const gdi::LOGBRUSH lb{gdi::BS_SOLID, 0x0000FF, 0};
  const gdi::HBRUSH brush = gdi::CreateBrushIndirect(&lb);
  CHECK(brush != 0 && gdi::LiveObjectCount() == base + 3);
  CHECK(gdi::DeleteObject(brush) == 1);
  CHECK(gdi::DeleteObject(r) == 1);
  CHECK(gdi::DeleteObject(other) == 1);
  CHECK(gdi::LiveObjectCount() == base);
  CHECK(gdi::DeleteObject(r) == 0);  // already gone
}

// The same refusals as every backend: nothing the system would wrap.
void CheckRegionLimits() {
  const std::size_t base = gdi::LiveObjectCount();
  constexpr int kMax = 2147483647;
  constexpr int kMin = -kMax - 1;
  const auto made = [](const std::vector<gdi::RECT>& rects) {
    const auto b = Block(rects);
    const gdi::HRGN r = Make(b, b.size());
    if (r != 0) gdi::DeleteObject(r);
    return r != 0;
  };
  CHECK(made({{0, 0, kMax, 1}}));
  CHECK(!made({{-1, 0, kMax, 1}}));
  CHECK(!made({{kMin, 0, kMin + 1, 1}}));
  CHECK(!made({{0, -kMax, 1, -kMax + 1}, {0, kMax - 1, 1, kMax}}));
  CHECK(gdi::CreateRectRgn(kMax, 0, -1, 1) == 0);
  CHECK(gdi::CreateRectRgn(0, kMin, 1, 0) == 0);
  CHECK(gdi::LiveObjectCount() == base);

  gdi::RECT box{};
  const gdi::HRGN wide = gdi::CreateRectRgn(0, 0, kMax, 1);
  CHECK(wide != 0 && gdi::PtInRegion(wide, kMax - 1, 0) && !gdi::PtInRegion(wide, -1, 0));
  CHECK(gdi::OffsetRgn(wide, 1, 0) == gdi::ERROR_RGN);
  CHECK(gdi::GetRgnBox(wide, &box) == gdi::SIMPLEREGION && box.left == 0 && box.right == kMax);
  CHECK(gdi::OffsetRgn(wide, -1, 0) == gdi::SIMPLEREGION);
  const gdi::HRGN far_up = gdi::CreateRectRgn(0, -kMax, 4, -kMax + 4);
  const gdi::HRGN far_down = gdi::CreateRectRgn(0, kMax - 4, 4, kMax);
  const gdi::HRGN dest = gdi::CreateRectRgn(1, 2, 3, 4);
  CHECK(gdi::CombineRgn(dest, far_up, far_down, gdi::RGN_OR) == gdi::ERROR_RGN);
  CHECK(gdi::CombineRgn(dest, far_up, far_down, gdi::RGN_XOR) == gdi::ERROR_RGN);
  CHECK(gdi::GetRgnBox(dest, &box) == gdi::SIMPLEREGION && box.left == 1 && box.bottom == 4);
  CHECK(gdi::CombineRgn(dest, far_up, far_down, gdi::RGN_AND) == gdi::NULLREGION);
  for (gdi::HRGN h : {wide, far_up, far_down, dest}) gdi::DeleteObject(h);

  // Moved to the far corner, a region of very wide rectangles holds only its
  // own pixels, not the row between them.
  const auto wide_bands = Block({{1, 1, kMax, 3}, {1, 4, kMax, 6}});
  const gdi::HRGN corner = Make(wide_bands, wide_bands.size());
  CHECK(gdi::OffsetRgn(corner, kMin, kMin) == gdi::COMPLEXREGION);
  CHECK(gdi::PtInRegion(corner, -kMax, -kMax) && !gdi::PtInRegion(corner, -kMax, -kMax + 2));
  gdi::DeleteObject(corner);

  // A square given as two bands is still one rectangle.
  const auto halves = Block({{0, 0, 4, 2}, {0, 2, 4, 4}});
  const gdi::HRGN square = Make(halves, halves.size());
  CHECK(gdi::GetRgnBox(square, &box) == gdi::SIMPLEREGION);
  gdi::DeleteObject(square);
  CHECK(gdi::LiveObjectCount() == base);
}

void CheckWindowShape() {
  Plain& form = tk::Get<Plain>();
  form.Show();
  const gdi::HWND w = form.hwnd();
  const std::size_t base = gdi::LiveObjectCount();
  const gdi::HRGN probe = gdi::CreateRectRgn(0, 0, 0, 0);
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::ERROR_RGN);  // no shape yet

  // The window owns what it is given: the engine cannot delete it.
  const gdi::HRGN first = gdi::CreateRectRgn(10, 10, 20, 20);
  CHECK(gdi::SetWindowRgn(w, first, 1) != 0);
  CHECK(gdi::DeleteObject(first) == 0);
  CHECK(gdi::LiveObjectCount() == base + 2);
  gdi::RECT box{};
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::SIMPLEREGION);
  gdi::GetRgnBox(probe, &box);
  CHECK(box.left == 10 && box.top == 10 && box.right == 20 && box.bottom == 20);

  // A new shape releases the old one; the visible part is clipped to the window.
  const gdi::HRGN second = gdi::CreateRectRgn(150, 50, 400, 300);
  CHECK(gdi::SetWindowRgn(w, second, 1) != 0);
  CHECK(gdi::LiveObjectCount() == base + 2);
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::SIMPLEREGION);
  gdi::GetRgnBox(probe, &box);
  CHECK(box.left == 150 && box.top == 50 && box.right == 200 && box.bottom == 100);

  // Empty, or wholly outside: nothing is visible.
  const gdi::HRGN outside = gdi::CreateRectRgn(500, 500, 600, 600);
  CHECK(gdi::SetWindowRgn(w, outside, 1) != 0);
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::NULLREGION);
  const gdi::HRGN empty = gdi::CreateRectRgn(0, 0, 0, 0);
  CHECK(gdi::SetWindowRgn(w, empty, 1) != 0);
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::NULLREGION);
  CHECK(gdi::LiveObjectCount() == base + 2);

  // Back to no shape: the window's region is released.
  CHECK(gdi::SetWindowRgn(w, 0, 1) != 0);
  CHECK(gdi::GetWindowRgn(w, probe) == gdi::ERROR_RGN);
  CHECK(gdi::LiveObjectCount() == base + 1);

  // Unloading a shaped window releases its shape too.
  CHECK(gdi::SetWindowRgn(w, gdi::CreateRectRgn(0, 0, 5, 5), 1) != 0);
  CHECK(gdi::LiveObjectCount() == base + 2);
  tk::Unload(form);
  CHECK(gdi::LiveObjectCount() == base + 1);
  gdi::DeleteObject(probe);
  CHECK(gdi::LiveObjectCount() == base);
}
