// Region calls: building regions from RGNDATA blocks, moving, merging,
// measuring and releasing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/gdi.h"

namespace pelto {

namespace {

using tk::gdi::RECT;
using tktest::Area;
using tktest::AsData;
using tktest::Block;
using tktest::GoodHeader;
using tktest::MakeRegion;
using tktest::RectPixels;
using tktest::RegionPixels;

// Region calls are checked here on small shapes: building from data blocks, reading back, moving,
// uniting and deleting. Blocks are put together with GoodHeader and Block and handed to
// ExtCreateRegion through AsData, with either this identity transform or none. Shapes are mostly
// compared as pixels, RegionPixels against RectPixels, so the checks do not depend on how a region
// splits itself into rectangles. Failure is part of the contract too: malformed blocks, short
// buffers and dead handles must be refused without changing the caller's data or the live object
// count.
constexpr tk::gdi::XFORM kIdentity{1, 0, 0, 1, 0, 0};
// Starts below zero so that shapes with negative coordinates, such as those moved to column -3,
// are compared as well.
constexpr Area kGrid{-5, -5, 12, 12};

// Header, rectangles and byte count are set independently, so a header can claim something the
// block does not hold.
struct BadBlock {
  const char* what;
  tk::gdi::RGNDATAHEADER header;
  std::vector<RECT> rects;  // as many as fit in the block
  tk::gdi::DWORD count;     // byte count passed, also the block's exact size
};

// One rectangle takes 16 bytes after the 32-byte header, which makes 48 the right size for a block
// holding just this one.
const RECT kSquare{0, 0, 4, 4};

// Most cases spoil a correct header in one respect, so a refusal points at that field. Where a
// larger size is claimed, as with dwSize 48 or nRgnSize 32, the block really has 64 bytes, and
// only the mismatch in the header can be the reason to refuse it.
std::vector<BadBlock> BadBlocks() {
  const tk::gdi::RGNDATAHEADER ok = GoodHeader({kSquare});
  // Works on a copy of the good header, so a change made for one case does not carry over to the
  // next.
  auto with = [&](auto change) {
    tk::gdi::RGNDATAHEADER h = ok;
    change(h);
    return h;
  };
  using H = tk::gdi::RGNDATAHEADER;
  return {
      {"all zero, header and one slot", H{}, {RECT{}}, 48},
      {"all zero, header only", H{}, {}, 32},
      {"dwSize 0", with([](H& h) { h.dwSize = 0; }), {kSquare}, 48},
      {"dwSize 16", with([](H& h) { h.dwSize = 16; }), {kSquare}, 48},
      {"dwSize 48", with([](H& h) { h.dwSize = 48; }), {kSquare, kSquare}, 64},
      {"iType 0", with([](H& h) { h.iType = 0; }), {kSquare}, 48},
      {"iType 2", with([](H& h) { h.iType = 2; }), {kSquare}, 48},
      {"nCount 2 in a block of one",
       with([](H& h) {
         // Count and size agree with each other here; only the byte count gives them away, as 32 +
         // 32 is more than 48.
         h.nCount = 2;
         h.nRgnSize = 32;
       }),
       {kSquare},
       48},
      {"rectangle cut short by the byte count", ok, {kSquare}, 40},
      {"nRgnSize 32 for one rectangle",
       with([](H& h) { h.nRgnSize = 32; }),
       {kSquare, kSquare},
       64},
      {"nRgnSize 0 for one rectangle", with([](H& h) { h.nRgnSize = 0; }), {kSquare}, 48},
      {"nRgnSize 8 for one rectangle", with([](H& h) { h.nRgnSize = 8; }), {kSquare}, 48},
      // nCount * 16 wraps around in 32 bits to agree with nRgnSize.
      {"nCount 0x10000000, nRgnSize 0",
       with([](H& h) {
         h.nCount = 0x10000000u;
         h.nRgnSize = 0;
       }),
       {kSquare},
       48},
      {"nCount 0x10000001, nRgnSize 16", with([](H& h) { h.nCount = 0x10000001u; }), {kSquare}, 48},
      {"nCount 0xFFFFFFFF, nRgnSize 0xFFFFFFF0",
       with([](H& h) {
         // The product again matches nRgnSize in 32 bits. Adding the 32-byte header to 0xFFFFFFF0
         // wraps too, to 16, so a 32-bit sum would seem to fit into 48 bytes.
         h.nCount = 0xFFFFFFFFu;
         h.nRgnSize = 0xFFFFFFF0u;
       }),
       {kSquare},
       48},
      {"byte count 0", ok, {}, 0},
      {"byte count 16", ok, {}, 16},
      {"byte count 31", ok, {}, 31},
  };
}

TEST(ExtCreateRegion, RefusesUnusableBlocksWithoutReadingPastThem) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  for (const BadBlock& c : BadBlocks()) {
    SCOPED_TRACE(c.what);
    // The block is exactly as long as the byte count, so reading further would leave the
    // allocation, where a memory checker can notice it.
    const auto block = Block(c.header, c.rects, c.count);
    // A byte count of 0 leaves no block to point at, so null is passed.
    const tk::gdi::RGNDATA* data = block.empty() ? nullptr : AsData(block);
    EXPECT_EQ(tk::gdi::ExtCreateRegion(&kIdentity, c.count, data), 0u);
    EXPECT_EQ(tk::gdi::ExtCreateRegion(nullptr, c.count, data), 0u);
  }
  // A byte count without a block behind it.
  EXPECT_EQ(tk::gdi::ExtCreateRegion(&kIdentity, 64, nullptr), 0u);
  EXPECT_EQ(tk::gdi::ExtCreateRegion(nullptr, 64, nullptr), 0u);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

struct GoodBlock {
  const char* what;
  std::vector<RECT> rects;
  int kind;
};

// The parameter is the transform: the identity and a null pointer must lead to the same region.
class ExtCreateRegionGood : public ::testing::TestWithParam<const tk::gdi::XFORM*> {};

// Goes full circle: rectangles to block, block to region, region back to data. The rectangles read
// back may differ from those put in, so they are compared as pixels.
TEST_P(ExtCreateRegionGood, GivesExactlyTheUnionOfTheRectangles) {
  const std::vector<GoodBlock> cases = {
      {"one rectangle", {{1, 2, 4, 5}}, tk::gdi::SIMPLEREGION},
      {"overlapping pair and a lone pixel",
       {{0, 0, 3, 2}, {2, 1, 5, 4}, {7, 7, 8, 8}},
       tk::gdi::COMPLEXREGION},
      {"unsorted, negative coordinates", {{6, 6, 9, 7}, {-3, -2, 1, 1}}, tk::gdi::COMPLEXREGION},
      {"rows of one-pixel bands",
       {{2, 0, 5, 1}, {1, 1, 3, 2}, {4, 1, 6, 2}},
       tk::gdi::COMPLEXREGION},
  };
  for (const GoodBlock& c : cases) {
    SCOPED_TRACE(c.what);
    const auto block = Block(GoodHeader(c.rects), c.rects, 32 + 16 * c.rects.size());
    const tk::gdi::HRGN rgn = tk::gdi::ExtCreateRegion(
        GetParam(), static_cast<tk::gdi::DWORD>(block.size()), AsData(block));
    ASSERT_NE(rgn, 0u);
    const auto expected = RectPixels(c.rects, kGrid);
    EXPECT_EQ(RegionPixels(rgn, kGrid), expected);

    RECT box{};
    EXPECT_EQ(tk::gdi::GetRgnBox(rgn, &box), c.kind);
    // The header's bound serves as the expected box, which holds as long as GoodHeader computes
    // the tight box around the rectangles.
    EXPECT_EQ(box, GoodHeader(c.rects).rcBound);

    // The region's own data describes the same pixels.
    const tk::gdi::DWORD need = tk::gdi::GetRegionData(rgn, 0, nullptr);
    ASSERT_GE(need, 32u);
    std::vector<unsigned char> out(need);
    ASSERT_EQ(tk::gdi::GetRegionData(rgn, need, reinterpret_cast<tk::gdi::RGNDATA*>(out.data())),
              need);
    tk::gdi::RGNDATAHEADER h;
    std::memcpy(&h, out.data(), sizeof h);
    EXPECT_EQ(h.dwSize, 32u);
    EXPECT_EQ(h.iType, tk::gdi::RDH_RECTANGLES);
    EXPECT_EQ(h.nRgnSize, h.nCount * 16);
    // Fatal on mismatch, because the copy below takes nRgnSize bytes from offset 32 and must stay
    // inside the buffer.
    ASSERT_EQ(32 + h.nRgnSize, need);
    std::vector<RECT> back(h.nCount);
    std::memcpy(back.data(), out.data() + 32, h.nRgnSize);
    EXPECT_EQ(RectPixels(back, kGrid), expected);
    EXPECT_EQ(h.rcBound, box);
    EXPECT_TRUE(tk::gdi::DeleteObject(rgn));
  }
}

INSTANTIATE_TEST_SUITE_P(IdentityOrNone, ExtCreateRegionGood,
                         ::testing::Values(&kIdentity, nullptr));

// 40 spare bytes follow the rectangle and are covered by the byte count of 88. That is allowed,
// whereas an nRgnSize too large for nCount is refused.
TEST(ExtCreateRegion, IgnoresBytesBeyondTheRectangles) {
  const std::vector<RECT> rects = {{1, 1, 3, 3}};
  const auto block = Block(GoodHeader(rects), rects, 32 + 16 + 40);
  const tk::gdi::HRGN rgn = tk::gdi::ExtCreateRegion(
      &kIdentity, static_cast<tk::gdi::DWORD>(block.size()), AsData(block));
  ASSERT_NE(rgn, 0u);
  EXPECT_EQ(RegionPixels(rgn, kGrid), RectPixels(rects, kGrid));
  tk::gdi::DeleteObject(rgn);
}

TEST(GetRegionData, RefusesASmallBufferAndWritesNothingIntoIt) {
  const tk::gdi::HRGN rgn = MakeRegion({{0, 0, 2, 2}, {4, 4, 6, 6}});
  const tk::gdi::DWORD need = tk::gdi::GetRegionData(rgn, 0, nullptr);
  ASSERT_GT(need, 32u);
  // Two separate rectangles need 32 + 2 * 16 = 64 bytes, so 63 are offered. The fill pattern would
  // reveal even a header written before the refusal.
  std::vector<unsigned char> small(need - 1, 0xAB);
  EXPECT_EQ(
      tk::gdi::GetRegionData(rgn, need - 1, reinterpret_cast<tk::gdi::RGNDATA*>(small.data())), 0u);
  EXPECT_EQ(small, std::vector<unsigned char>(need - 1, 0xAB));
  tk::gdi::DeleteObject(rgn);
}

TEST(GetRgnBox, EmptyRegionsGiveAZeroBoxAndNullRegion) {
  // A proper header with no rectangles is valid and gives an empty region, unlike the all-zero
  // header of the same length in BadBlocks.
  std::vector<unsigned char> none = Block(GoodHeader({}), {}, 32);
  const tk::gdi::HRGN from_data = tk::gdi::ExtCreateRegion(&kIdentity, 32, AsData(none));
  const tk::gdi::HRGN from_rect = tk::gdi::CreateRectRgn(5, 5, 5, 9);
  for (tk::gdi::HRGN rgn : {from_data, from_rect}) {
    ASSERT_NE(rgn, 0u);
    RECT box{1, 2, 3, 4};
    EXPECT_EQ(tk::gdi::GetRgnBox(rgn, &box), tk::gdi::NULLREGION);
    // The empty rectangle was given at 5, 5, but an empty region keeps no position: its box is all
    // zeros, and stays so after a move by 7.
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    EXPECT_EQ(tk::gdi::OffsetRgn(rgn, 7, 7), tk::gdi::NULLREGION);
    // Refilled so that zeros left over from the first call cannot pass for a result of the second.
    box = RECT{1, 2, 3, 4};
    tk::gdi::GetRgnBox(rgn, &box);
    EXPECT_EQ(box, (RECT{0, 0, 0, 0}));
    tk::gdi::DeleteObject(rgn);
  }
}

TEST(OffsetRgn, MovesEveryPixel) {
  const std::vector<RECT> rects = {{0, 0, 3, 2}, {2, 1, 5, 4}};
  const tk::gdi::HRGN rgn = MakeRegion(rects);
  EXPECT_EQ(tk::gdi::OffsetRgn(rgn, -3, 5), tk::gdi::COMPLEXREGION);
  EXPECT_EQ(RegionPixels(rgn, kGrid), RectPixels({{-3, 5, 0, 7}, {-1, 6, 2, 9}}, kGrid));
  // A move by nothing still reports the kind of region.
  EXPECT_EQ(tk::gdi::OffsetRgn(rgn, 0, 0), tk::gdi::COMPLEXREGION);
  EXPECT_EQ(RegionPixels(rgn, kGrid), RectPixels({{-3, 5, 0, 7}, {-1, 6, 2, 9}}, kGrid));
  tk::gdi::DeleteObject(rgn);
}

// Writing into one of its own sources must give the same union as writing into a third region, so
// the destination must not be changed while it is still being read.
TEST(CombineRgn, OrUnitesTheSourcesWhicheverHandleIsTheDestination) {
  const std::vector<RECT> a = {{0, 0, 3, 3}};
  const std::vector<RECT> b = {{2, 2, 5, 5}, {8, 0, 9, 1}};
  std::vector<RECT> both = a;
  both.insert(both.end(), b.begin(), b.end());
  enum Dest { Separate, First, Second };
  for (Dest dest : {Separate, First, Second}) {
    SCOPED_TRACE(dest);
    const tk::gdi::HRGN ra = MakeRegion(a);
    const tk::gdi::HRGN rb = MakeRegion(b);
    const tk::gdi::HRGN rd = dest == Separate ? tk::gdi::CreateRectRgn(0, 0, 0, 0)
                             : dest == First  ? ra
                                              : rb;
    EXPECT_EQ(tk::gdi::CombineRgn(rd, ra, rb, tk::gdi::RGN_OR), tk::gdi::COMPLEXREGION);
    EXPECT_EQ(RegionPixels(rd, kGrid), RectPixels(both, kGrid));
    // A source that is not the destination has to come out untouched.
    if (rd != ra) {
      EXPECT_EQ(RegionPixels(ra, kGrid), RectPixels(a, kGrid));
    }
    if (rd != rb) {
      EXPECT_EQ(RegionPixels(rb, kGrid), RectPixels(b, kGrid));
    }
    tk::gdi::DeleteObject(ra);
    tk::gdi::DeleteObject(rb);
    // In the other two cases rd is merely another name for ra or rb, which are already deleted.
    if (dest == Separate) tk::gdi::DeleteObject(rd);
  }
}

TEST(CombineRgn, OrReportsTheKindOfTheResult) {
  struct Case {
    const char* what;
    std::vector<RECT> a, b;
    int kind;
    RECT box;
  };
  const std::vector<Case> cases = {
      {"side by side make one rectangle",
       {{0, 0, 2, 2}},
       {{2, 0, 4, 2}},
       tk::gdi::SIMPLEREGION,
       {0, 0, 4, 2}},
      {"empty with a rectangle", {}, {{1, 1, 3, 2}}, tk::gdi::SIMPLEREGION, {1, 1, 3, 2}},
      {"empty with empty", {}, {}, tk::gdi::NULLREGION, {0, 0, 0, 0}},
      {"same region twice",
       {{0, 0, 2, 2}, {3, 3, 4, 4}},
       {{0, 0, 2, 2}, {3, 3, 4, 4}},
       tk::gdi::COMPLEXREGION,
       {0, 0, 4, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const tk::gdi::HRGN ra = MakeRegion(c.a);
    const tk::gdi::HRGN rb = MakeRegion(c.b);
    ASSERT_NE(ra, 0u);
    ASSERT_NE(rb, 0u);
    // The result goes into the second source, and the kind returned must agree with what GetRgnBox
    // reports afterwards.
    EXPECT_EQ(tk::gdi::CombineRgn(rb, ra, rb, tk::gdi::RGN_OR), c.kind);
    RECT box{9, 9, 9, 9};
    EXPECT_EQ(tk::gdi::GetRgnBox(rb, &box), c.kind);
    EXPECT_EQ(box, c.box);
    tk::gdi::DeleteObject(ra);
    tk::gdi::DeleteObject(rb);
  }
}

// Nothing is created between deleting gone and using it, so its value cannot have been given to a
// newer object. A failed GetRgnBox leaves the box as it was, while an empty region would zero it.
TEST(RegionHandles, ReleasedOrNullHandlesAreRefusedEverywhere) {
  const tk::gdi::HRGN live = MakeRegion({{0, 0, 2, 2}});
  const tk::gdi::HRGN gone = MakeRegion({{0, 0, 3, 3}});
  ASSERT_TRUE(tk::gdi::DeleteObject(gone));
  for (tk::gdi::HRGN bad : {gone, tk::gdi::HRGN{0}}) {
    SCOPED_TRACE(bad);
    RECT box{1, 2, 3, 4};
    EXPECT_EQ(tk::gdi::GetRgnBox(bad, &box), tk::gdi::ERROR_RGN);
    EXPECT_EQ(box, (RECT{1, 2, 3, 4}));
    EXPECT_EQ(tk::gdi::OffsetRgn(bad, 1, 1), tk::gdi::ERROR_RGN);
    EXPECT_EQ(tk::gdi::CombineRgn(bad, live, live, tk::gdi::RGN_OR), tk::gdi::ERROR_RGN);
    EXPECT_EQ(tk::gdi::CombineRgn(live, bad, live, tk::gdi::RGN_OR), tk::gdi::ERROR_RGN);
    EXPECT_EQ(tk::gdi::PtInRegion(bad, 0, 0), tk::gdi::FALSE);
    EXPECT_EQ(tk::gdi::GetRegionData(bad, 0, nullptr), 0u);
    EXPECT_EQ(tk::gdi::DeleteObject(bad), tk::gdi::FALSE);
  }
  // live was the destination of one refused merge and a source in others, and must still hold its
  // own square.
  EXPECT_EQ(RegionPixels(live, kGrid), RectPixels({{0, 0, 2, 2}}, kGrid));
  tk::gdi::DeleteObject(live);
}

// Regions and brushes are counted together and their handles must differ from each other. A second
// delete returns FALSE and must not lower the count again.
TEST(RegionHandles, EveryObjectIsReleasedExactlyOnce) {
  const std::size_t live = tk::gdi::LiveObjectCount();
  const tk::gdi::HRGN rgn = tk::gdi::CreateRectRgn(0, 0, 4, 4);
  const tk::gdi::LOGBRUSH lb{tk::gdi::BS_SOLID, 0x00123456, 0};
  const tk::gdi::HBRUSH brush = tk::gdi::CreateBrushIndirect(&lb);
  ASSERT_NE(rgn, 0u);
  ASSERT_NE(brush, 0u);
  EXPECT_NE(rgn, brush);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live + 2);
  EXPECT_EQ(tk::gdi::DeleteObject(rgn), tk::gdi::TRUE);
  EXPECT_EQ(tk::gdi::DeleteObject(brush), tk::gdi::TRUE);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
  EXPECT_EQ(tk::gdi::DeleteObject(rgn), tk::gdi::FALSE);
  EXPECT_EQ(tk::gdi::DeleteObject(brush), tk::gdi::FALSE);
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

// The frame state keeps a handle as signed decimal text; whatever values the
// handle table hands out must come back from that text as the same region.
TEST(RegionHandles, SurviveSignedDecimalText) {
  // All 300 are alive at once, so their handles have to be distinct. Region i covers only column
  // i, and its box therefore tells which region a handle came back as.
  std::vector<tk::gdi::HRGN> handles;
  for (int i = 0; i < 300; ++i) handles.push_back(tk::gdi::CreateRectRgn(i, 0, i + 1, 1));
  for (int i = 0; i < 300; ++i) {
    // A handle with the top bit set turns into a negative number: 0x80000001 is written as
    // -2147483647, and the casts on the way back restore the same 32 bits.
    const std::string text = std::to_string(static_cast<std::int32_t>(handles[i]));
    const auto back = static_cast<tk::gdi::HRGN>(static_cast<std::int32_t>(std::stol(text)));
    RECT box{};
    ASSERT_EQ(tk::gdi::GetRgnBox(back, &box), tk::gdi::SIMPLEREGION) << text;
    EXPECT_EQ(box, (RECT{i, 0, i + 1, 1})) << text;
  }
  for (tk::gdi::HRGN h : handles) tk::gdi::DeleteObject(h);
}

}  // namespace

}  // namespace pelto
