// The frame state in a canvas's Tag: how it is read, and what each drawing
// call leaves in it.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/arith.h"
#include "engine_support.h"
#include "rgn/mod_RGN_Proc.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using mod_RGN_Proc::ReadFrameState;
using mod_RGN_UserFunction::RGN_Put;
using mod_RGN_UserFunction::RGN_Update;
using rgntest::Tx;
using rgntest::Ty;
using FrameStateTest = rgntest::EngineTest;

// Reading needs only the text and no form, so this runs without the fixture. A field gives the
// number it starts with, after any blanks: "12abc" stops at the a and gives 12, while "x9" starts
// with no number and gives 0.
TEST(FrameState, FieldsReadAsTheirLeadingNumbers) {
  struct Case {
    std::string tag;
    std::int32_t pending;
    double mode;
  };
  const std::vector<Case> cases = {
      {"0,1", 0, 1},         {"-7,1", -7, 1},     {",1", 0, 1},
      {"0,", 0, 0},          {"  42,\t2", 42, 2}, {"-2147483000,0", -2147483000, 0},
      {"12abc,1xyz", 12, 1}, {"x9,y", 0, 0},      {"+5,2.0", 5, 2},
      {"3,1,7", 3, 1},  // the first comma splits
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("\"" + k.tag + "\"");
    const mod_RGN_Proc::FrameState st = ReadFrameState(k.tag);
    EXPECT_EQ(st.pending, k.pending);
    EXPECT_EQ(st.mode, k.mode);
  }
  // A field may hold no number at all, but the comma must be there: "0," reads as 0 and 0 above,
  // while "01" is refused.
  for (const std::string tag : {"", "0", "01", "0;1"}) {
    SCOPED_TRACE("\"" + tag + "\"");
    EXPECT_THROW(ReadFrameState(tag), InvalidArgumentError);
  }
}

// The program may run in the user's locale (Qt takes it at start); with a
// German one the C library reads and writes a decimal comma.
class GermanNumbers : public rgntest::EngineTest {
 protected:
  void SetUp() override {
    rgntest::EngineTest::SetUp();
    // A null name only asks for the current locale. The text is copied, since the calls below may
    // overwrite what the returned pointer points to.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    // glibc's name (scripts/setup makes it), then the Windows C runtime's.
    const char* chosen = nullptr;
    // A refused name returns null and leaves the locale as it was, so the next one can be tried.
    for (const char* name : {"de_DE.UTF-8", "de-DE", "German_Germany.1252"}) {
      if (std::setlocale(LC_NUMERIC, name) != nullptr) {
        chosen = name;
        break;
      }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no German locale here: scripts/setup makes de_DE.UTF-8";
    // Under a decimal comma strtod stops at the point in "7.5" and gives 7. Without this check the
    // test could pass in a locale that changes nothing.
    ASSERT_EQ(std::strtod("7.5", nullptr), 7.0) << chosen << " reads no decimal comma";
  }
  void TearDown() override {
    // The locale belongs to the whole process, so later tests would inherit the German one if it
    // were not put back.
    std::setlocale(LC_NUMERIC, saved_.c_str());
    rgntest::EngineTest::TearDown();
  }

 private:
  std::string saved_;
};

TEST_F(GermanNumbers, FrameStateIsReadAndWrittenWithADecimalPoint) {
  struct Case {
    std::string tag;
    std::int32_t pending;
    double mode;
  };
  // The pending field is rounded to a whole number, half to even: 7.5 gives 8, where a reader
  // following the locale would stop at the point and give 7. The mode stays a double, so it keeps
  // its fraction and may become infinite.
  const std::vector<Case> cases = {
      {"7.5,1", 8, 1},
      {"0,1.5", 0, 1.5},
      {"-2.5,2.25e1", -2, 22.5},
      {"3,1e-999", 3, 0.0},
      {"1e-999,-1e999", 0, -HUGE_VAL},
      {"0,0.0000001", 0, 1e-7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE("\"" + k.tag + "\"");
    const mod_RGN_Proc::FrameState st = ReadFrameState(k.tag);
    EXPECT_EQ(st.pending, k.pending);
    EXPECT_EQ(st.mode, k.mode);
  }
  // The pending field must fit 32 bits, so a size that the mode takes as infinity is an error
  // here.
  EXPECT_THROW(ReadFrameState("1e999,1"), OverflowError);

  rgntest::Canvas& c = rgntest::PreparedCanvas(1.5);
  // A decimal comma would break the state itself: "0,1,5" splits at the first comma and would read
  // back as mode 1.
  EXPECT_EQ(c.Tag, "0,1.5");
  RGN_Put(0, c, Tx(10), Ty(20));
  const mod_RGN_Proc::FrameState st = ReadFrameState(c.Tag);
  EXPECT_EQ(c.Tag, std::to_string(st.pending) + ",1.5");
  RGN_Update(c);
  EXPECT_EQ(c.Tag, "0,1.5");
}

TEST_F(FrameStateTest, AnUnpreparedCanvasCannotBeDrawnOn) {
  rgntest::Canvas& c = tk::Get<rgntest::Canvas>();
  // Counted before the failing calls, so that the comparison at the end shows they left no region
  // behind.
  const std::size_t live = tk::gdi::LiveObjectCount();
  for (const std::string tag : {"", "01"}) {
    c.Tag = tag;
    EXPECT_THROW(RGN_Put(0, c, 0, 0), InvalidArgumentError);
    EXPECT_THROW(RGN_Update(c), InvalidArgumentError);
    EXPECT_EQ(c.Tag, tag);
  }
  EXPECT_EQ(tk::gdi::LiveObjectCount(), live);
}

TEST_F(FrameStateTest, PutWritesThePendingHandleAndUpdateGoesBackToIdle) {
  rgntest::Canvas& c = rgntest::PreparedCanvas();
  RGN_Put(0, c, Tx(10), Ty(20));
  const mod_RGN_Proc::FrameState first = ReadFrameState(c.Tag);
  // The handle as signed decimal text: a live region, the sprite's own.
  EXPECT_EQ(c.Tag, std::to_string(first.pending) + ",1");
  tk::gdi::RECT box{};
  EXPECT_NE(tk::gdi::GetRgnBox(static_cast<tk::gdi::HRGN>(first.pending), &box),
            tk::gdi::ERROR_RGN);
  // The shape of frame 0 covers columns 1 to 25 and rows 26 to 33 of its picture, and right and
  // bottom lie one past the last pixel. Put at pixel 10, 20 the box is 11, 46, 36, 54.
  EXPECT_EQ(box.left, 10 + 1);
  EXPECT_EQ(box.top, 20 + 26);
  EXPECT_EQ(box.right, 10 + 26);
  EXPECT_EQ(box.bottom, 20 + 34);

  RGN_Put(3, c, Tx(100), Ty(20));
  const mod_RGN_Proc::FrameState second = ReadFrameState(c.Tag);
  EXPECT_EQ(c.Tag, std::to_string(second.pending) + ",1");
  // The pending region before was merged and released.
  EXPECT_EQ(tk::gdi::GetRgnBox(static_cast<tk::gdi::HRGN>(first.pending), &box),
            tk::gdi::ERROR_RGN);
  EXPECT_NE(tk::gdi::GetRgnBox(static_cast<tk::gdi::HRGN>(second.pending), &box),
            tk::gdi::ERROR_RGN);
  // Left 11 comes from the first sprite and right 126 from the second, so the new region joins
  // both.
  EXPECT_EQ(box.left, 10 + 1);
  EXPECT_EQ(box.right, 100 + 26);

  RGN_Update(c);
  EXPECT_EQ(c.Tag, "0,1");
}

TEST_F(FrameStateTest, PutRewritesTheModeAndUpdateKeepsItAsWritten) {
  rgntest::Canvas& c = rgntest::PreparedCanvas();
  // Mode 1 spelled as Put would not write it, which tells a text kept as it was from a number
  // written anew.
  c.Tag = "0, 1.0";
  RGN_Update(c);
  EXPECT_EQ(c.Tag, "0, 1.0");
  RGN_Put(0, c, 0, 0);
  const mod_RGN_Proc::FrameState st = ReadFrameState(c.Tag);
  EXPECT_EQ(c.Tag, std::to_string(st.pending) + ",1");
  RGN_Update(c);
  EXPECT_EQ(c.Tag, "0,1");
}

}  // namespace

}  // namespace pelto
