#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "assets/frm_RGN_Picture.h"
#include "colony_support.h"
#include "menu/frmMenu.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "toolkit/common/backend_contract.h"
#include "toolkit/testing.h"

namespace pelto {

using namespace colony_test;

namespace {

std::vector<bool> Marks() {
  std::vector<bool> out;
  for (tk::Menu* m : tk::Get<frmMenu>().h_k) out.push_back(m->Checked());
  return out;
}

std::vector<std::int32_t> Positions(const Form1& f) {
  std::vector<std::int32_t> out;
  for (const AntData& a : f.Ants) out.push_back(a.PosX);
  return out;
}

// Each test starts from a freshly loaded main window.
class Colony : public ColonyTest {
 protected:
  void SetUp() override {
    if (tk::IsLoaded<Form1>()) tk::Unload(tk::Get<Form1>());
    // frmMenu outlives Form1 (its unload would end the program): its marks as
    // a fresh program finds them, whatever ran before in this process.
    if (tk::IsLoaded<frmMenu>())
      for (tk::Menu* m : tk::Get<frmMenu>().h_k) m->SetChecked(false);
    ColonyTest::SetUp();
  }
};

TEST_F(Colony, LoadBuildsTenAntsInAFramelessTopmostWindowOverTheWorkArea) {
  EXPECT_EQ(form->AntCount, 10.0f);
  EXPECT_EQ(form->Ants.size(), 10u);
  EXPECT_EQ(form->PatternCount, 3.0f);
  EXPECT_EQ(form->MeetA, 10);
  EXPECT_EQ(form->MeetB, 10);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(form->AntCountChoices, (std::array<float, 5>{1, 5, 10, 20, 30}));
  EXPECT_EQ(form->GroundY, mod_RGN_UserFunction::GetCanvasHeight() - 510);

  const auto traits = tk::testing::Traits(*form);
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(traits.frameless);
  EXPECT_TRUE(traits.topmost);
  EXPECT_FALSE(traits.in_taskbar);
  EXPECT_FALSE(traits.takes_focus);
  EXPECT_EQ(form->Left(), 0);
  EXPECT_EQ(form->Top(), tk::WorkAreaTop());
  EXPECT_EQ(form->Width(), tk::ScreenWidth());
  EXPECT_EQ(form->Height(), static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  // The first frame is in place: the window is cut to the ants, not whole.
  tk::gdi::HRGN probe = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  EXPECT_NE(tk::gdi::GetWindowRgn(form->hwnd(), probe), tk::gdi::ERROR_RGN);
  tk::gdi::DeleteObject(probe);
  EXPECT_EQ(WindowShape(*form), ExpectedShape(DrawnSprites(*form, form->MeetTimer), width, height));
}

TEST_F(Colony, EachAntTakesFourDrawsInOrderDirectionPositionSpeedFrame) {
  constexpr std::uint64_t kSeed = 20261218;
  colony::Randomize(kSeed);
  std::vector<double> r;
  for (int i = 0; i < 4 * 30; ++i) r.push_back(colony::Rnd());

  colony::Randomize(kSeed);
  form->AntCount = 30;
  form->CreateAnts();
  const double W = tk::ScreenWidth();
  ASSERT_EQ(form->Ants.size(), 30u);
  for (std::size_t i = 0; i < 30; ++i) {
    const AntData& a = form->Ants[i];
    const bool left = std::floor(2 * r[4 * i]) == 0;
    const double step = std::floor(5 * r[4 * i + 2]);
    const double frame = std::floor(3 * r[4 * i + 3]);
    SCOPED_TRACE(i);
    EXPECT_EQ(a.PosX, static_cast<std::int32_t>(std::floor(r[4 * i + 1] * W)));
    EXPECT_EQ(a.Speed, left ? static_cast<int>(step) + 20 : -(static_cast<int>(step) * 4 + 20));
    EXPECT_EQ(a.Pattern, static_cast<float>(left ? frame : frame + 3));
    EXPECT_EQ(a.Color, 0);
    EXPECT_EQ(a.PatternBase, 0);
  }
  EXPECT_EQ(form->MeetA, 30);
  EXPECT_EQ(form->MeetB, 30);
  EXPECT_EQ(WindowShape(*form), ExpectedShape(DrawnSprites(*form, 0), width, height));
}

TEST_F(Colony, NewAntsTakeOnlyTheAllowedSpeedsFramesAndPlaces) {
  const std::set<std::int32_t> left_speeds{20, 21, 22, 23, 24};
  const std::set<std::int32_t> right_speeds{-20, -24, -28, -32, -36};
  std::set<std::int32_t> seen;
  form->AntCount = 30;
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    colony::Randomize(seed);
    form->CreateAnts();
    for (const AntData& a : form->Ants) {
      seen.insert(a.Speed);
      EXPECT_GE(a.PosX, 0);
      EXPECT_LT(a.PosX, tk::ScreenWidth());
      if (a.Speed > 0) {
        EXPECT_TRUE(left_speeds.count(a.Speed)) << a.Speed;
        EXPECT_TRUE(a.Pattern >= 0 && a.Pattern <= 2) << a.Pattern;
      } else {
        EXPECT_TRUE(right_speeds.count(a.Speed)) << a.Speed;
        EXPECT_TRUE(a.Pattern >= 3 && a.Pattern <= 5) << a.Pattern;
      }
    }
  }
  std::set<std::int32_t> all = left_speeds;
  all.insert(right_speeds.begin(), right_speeds.end());
  EXPECT_EQ(seen, all) << "1200 ants should show every speed";
}

TEST_F(Colony, AntsWalkAndCycleTheirFramesTickByTick) {
  Place({Ant(100, 20, 0), Ant(100, -36, 3)});
  struct Row {
    std::int32_t left_pos;
    float left_frame;
    std::int32_t right_pos;
    float right_frame;
  };
  // Worked by hand: the left walker's pixel x is PosX / 15 truncated.
  const Row rows[] = {
      {80, 1, 136, 4},
      {60, 2, 172, 5},
      {40, 0, 208, 3},
      {20, 1, 244, 4},
  };
  for (const Row& row : rows) {
    Tick();
    EXPECT_EQ(form->Ants[0].PosX, row.left_pos);
    EXPECT_EQ(form->Ants[0].Pattern, row.left_frame);
    EXPECT_EQ(form->Ants[1].PosX, row.right_pos);
    EXPECT_EQ(form->Ants[1].Pattern, row.right_frame);
    ExpectShapeMatchesAnts();
  }
}

// The program's pace as a person sees it: the timer, not the machine, sets
// it. A step of the ant's speed every 60 ms, the next interval counted from
// the end of a tick; the greeting's 50 ticks are pinned by its course below.
TEST_F(Colony, TheTimerStepsTheAntsEverySixtyMilliseconds) {
  EXPECT_EQ(form->Timer1.Interval(), 60);
  Place({Ant(3000, 20, 0)});
  constexpr int kTicks = 5;
  const auto start = std::chrono::steady_clock::now();
  form->Timer1.SetEnabled(true);
  const auto deadline = start + std::chrono::seconds(10);
  while (form->Ants[0].PosX > 3000 - kTicks * 20 && std::chrono::steady_clock::now() < deadline) {
    tk::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  form->Timer1.SetEnabled(false);
  ASSERT_EQ(form->Ants[0].PosX, 3000 - kTicks * 20) << "one step of its speed a tick";
  // Never sooner; a busy machine may make it later, which is no fault.
  EXPECT_GE(took, std::chrono::milliseconds(kTicks * 60 - 10));
}

TEST_F(Colony, AntsWrapOnlyWhenStrictlyPastTheLimits) {
  const std::int32_t W = static_cast<std::int32_t>(tk::ScreenWidth());
  ASSERT_EQ(W, width * 15);
  // A left walker 10 pixels out, a right walker just at the right edge.
  Place({Ant(-130, 20, 0), Ant(W - 20, -20, 3)});
  Tick();
  EXPECT_EQ(form->Ants[0].PosX, -150) << "exactly -10 px does not wrap";
  EXPECT_EQ(form->Ants[1].PosX, W) << "exactly W does not wrap";
  ExpectShapeMatchesAnts();
  Tick();
  EXPECT_EQ(form->Ants[0].PosX, W);
  EXPECT_EQ(form->Ants[1].PosX, -150);
  ExpectShapeMatchesAnts();  // one ant wholly off the canvas, the other 17 columns in
  Tick();
  EXPECT_EQ(form->Ants[0].PosX, W - 20);
  EXPECT_EQ(form->Ants[1].PosX, -130);
  ExpectShapeMatchesAnts();
}

// What the window system does when a panel quits or the screen is resized:
// it tells the toolkit. Here the window was laid out for an older desktop.
TEST_F(Colony, AfterADesktopChangeTheNextTickLaysTheWindowOutAgainAndTheAntsWalkOn) {
  Place({Ant(3000, 20, 0), Ant(6000, -36, 3)});
  const std::int32_t ground = form->GroundY;
  const float left = form->Left(), top = form->Top(), old_height = form->Height() - 600;
  form->SetWidth(tk::ScreenWidth() / 2);
  form->SetHeight(old_height);
  form->GroundY = ground - 600;
  // The older layout is the window's before the desktop changes: a window
  // manager's late answer to these resizes must not land after the tick's.
  ASSERT_TRUE(WindowSettlesOn(*form, left, top, tk::ScreenWidth() / 2, old_height));

  Tick();
  EXPECT_EQ(form->Width(), tk::ScreenWidth() / 2) << "no change noted: laid out only at start";
  EXPECT_EQ(form->GroundY, ground - 600);

  tk::detail::NoteDesktopChange();
  Tick();
  // A window manager may still answer the older resizes after this tick's
  // (Wine applies such a late answer as the window's size); the window
  // ends up where the tick put it.
  EXPECT_TRUE(WindowSettlesOn(*form, 0, 0, tk::ScreenWidth(),
                              static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight())));
  EXPECT_EQ(form->GroundY, ground);
  const auto& work = form->Controls().Find<tk::PictureBox>("WorkPicture");
  EXPECT_EQ(work.Width(), tk::ScreenWidth());
  EXPECT_EQ(work.Height(), static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight()));
  EXPECT_EQ(form->Tag, "0,1");
  // Two ticks' steps from where they stood, same directions and frames.
  EXPECT_EQ(Positions(*form), (std::vector<std::int32_t>{2960, 6072}));
  EXPECT_EQ(form->Ants[0].Pattern, 2);
  EXPECT_EQ(form->Ants[1].Pattern, 5);
  ExpectShapeMatchesAnts();
}

// Panels and taskbars anywhere, appearing under the running program: the
// window lies over the work area, so the ants' feet are on its last row.
TEST_F(Colony, WhereverThePanelsAreTheFeetStandOnTheWorkAreasLastRow) {
  const int w = width;
  const int h = static_cast<int>(tk::ScreenHeight() / 15);
  const tk::testing::PixelRect rows[] = {
      {0, 0, w, h - 30},   // a panel at the bottom
      {0, 30, w, h - 30},  // at the top
      {0, 30, w, h - 60},  // one at the top and one at the bottom
      {0, 100, w, h - 100},
      {48, 0, w - 48, h},  // a taskbar at the left: the ants still cross the screen
      {0, 0, w - 48, h},   // at the right
      {0, 0, w, h},        // none
  };
  Place({Ant(3000, 20, 0), Ant(6000, -36, 3)});
  for (const tk::testing::PixelRect& area : rows) {
    SCOPED_TRACE(::testing::Message()
                 << area.x << "," << area.y << " " << area.width << "x" << area.height);
    tk::testing::FakeWorkArea(area);
    Tick();
    ASSERT_TRUE(WindowSettlesOn(*form, 0, static_cast<float>(area.y * 15), tk::ScreenWidth(),
                                static_cast<float>(area.height * 15)));
    EXPECT_EQ(form->GroundY, area.height * 15 - 510);
    const Mask shape = WindowShape(*form);
    ASSERT_FALSE(shape.empty());
    int lowest = 0;
    for (const Pixel& p : shape) lowest = std::max(lowest, p.second);
    EXPECT_EQ(tk::testing::ClientRect(*form).y + lowest, area.y + area.height - 1)
        << "the feet on the screen's row";
  }
  tk::testing::FakeWorkArea(std::nullopt);
  Tick();
  EXPECT_TRUE(WindowSettlesOn(*form, 0, tk::WorkAreaTop(), tk::ScreenWidth(),
                              static_cast<float>(mod_RGN_UserFunction::GetCanvasHeight())));
}

TEST_F(Colony, AnAntWhollyOffTheCanvasLeavesNothingVisible) {
  const std::int32_t W = static_cast<std::int32_t>(tk::ScreenWidth());
  Place({Ant(-170 + 20, 20, 0)});
  Tick();  // wraps to W: drawn entirely beyond the right edge
  ASSERT_EQ(form->Ants[0].PosX, W);
  tk::gdi::HRGN probe = tk::gdi::CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(tk::gdi::GetWindowRgn(form->hwnd(), probe), tk::gdi::NULLREGION)
      << "an empty frame must not show the whole window";
  tk::gdi::DeleteObject(probe);
}

TEST_F(Colony, APairFaceToFaceGreetsFiftyTicksThenWalksOn) {
  // After the first step the right walker's head is at px 173 + 25 = 198 and
  // the left walker's at px 199: one pixel apart, face to face.
  Place({Ant(2580, -20, 3), Ant(3015, 20, 0)});
  Tick();
  ASSERT_EQ(form->MeetA, 0);
  ASSERT_EQ(form->MeetB, 1);
  ASSERT_EQ(form->MeetTimer, 50);
  const std::int32_t pos0 = form->Ants[0].PosX;
  const std::int32_t pos1 = form->Ants[1].PosX;
  const float n0 = form->Ants[0].Pattern;
  const float n1 = form->Ants[1].Pattern;

  struct Turn {
    std::int32_t from, to;
    bool variant;
  };
  const Turn course[] = {{50, 48, false}, {47, 44, true}, {43, 40, false}, {39, 36, true},
                         {35, 32, false}, {31, 28, true}, {27, 24, false}, {23, 20, true},
                         {19, 16, false}, {15, 12, true}, {11, 8, false},  {7, 4, true},
                         {3, 1, false}};
  for (const Turn& turn : course) {
    for (std::int32_t seen = turn.from; seen >= turn.to; --seen) {
      SCOPED_TRACE(seen);
      ASSERT_EQ(form->MeetTimer, seen);
      Tick();
      EXPECT_EQ(form->Ants[0].PosX, pos0);
      EXPECT_EQ(form->Ants[1].PosX, pos1);
      EXPECT_EQ(form->Ants[0].Pattern, n0);
      const int add = turn.variant ? 6 : 0;
      EXPECT_EQ(WindowShape(*form),
                ExpectedShape({{static_cast<int>(n0) + add, Px(pos0), Px(form->GroundY)},
                               {static_cast<int>(n1) + add, Px(pos1), Px(form->GroundY)}},
                              width, height));
    }
  }
  EXPECT_EQ(form->MeetA, 2) << "the greeting ended";
  EXPECT_EQ(form->MeetB, 2);
  EXPECT_FALSE(tk::IsLoaded<frm_RGN_Picture>()) << "the pictures are released";

  // They walk on with the frame after n; still within a pixel, they greet
  // again at once.
  Tick();
  EXPECT_EQ(form->Ants[0].PosX, pos0 + 20);
  EXPECT_EQ(form->Ants[1].PosX, pos1 - 20);
  EXPECT_EQ(form->Ants[0].Pattern, n0 + 1);
  EXPECT_EQ(form->Ants[1].Pattern, n1 + 1);
  EXPECT_EQ(form->MeetA, 0);
  EXPECT_EQ(form->MeetB, 1);
  EXPECT_EQ(form->MeetTimer, 50);
}

TEST_F(Colony, OfSeveralMeetingPairsTheLastInLoopOrderGreets) {
  struct Case {
    std::vector<AntData> ants;
    std::int32_t a, b;
  };
  // Fronts after the step: right walker 198, left walkers 199 and 198.
  const Case cases[] = {
      {{Ant(2580, -20, 3), Ant(3015, 20, 0), Ant(3005, 24, 0)}, 0, 2},
      {{Ant(3015, 20, 0), Ant(2580, -20, 3), Ant(3005, 24, 0)}, 1, 2},
      {{Ant(3015, 20, 0), Ant(3005, 24, 0), Ant(2580, -20, 3)}, 1, 2},
      {{Ant(3015, 20, 0), Ant(3005, 24, 0), Ant(9000, 20, 0)}, 3, 3},  // same way: none
  };
  for (const Case& c : cases) {
    Place(c.ants);
    Tick();
    EXPECT_EQ(form->MeetA, c.a);
    EXPECT_EQ(form->MeetB, c.b);
  }
}

TEST_F(Colony, OneAntNeverGreets) {
  Place({Ant(3000, 20, 0)});
  for (int i = 0; i < 200; ++i) {
    Tick();
    ASSERT_EQ(form->MeetA, 1);
  }
}

TEST_F(Colony, ChangingTheCountDropsARunningGreeting) {
  Place({Ant(2580, -20, 3), Ant(3015, 20, 0)});
  Tick();
  ASSERT_EQ(form->MeetA, 0);
  tk::testing::WhenPopupOpens([](tk::testing::PopupView& v) { v.Choose({"数", "５匹"}); });
  form->MouseDown(tk::kRightButton, 0, 0, 0);
  EXPECT_EQ(form->AntCount, 5);
  EXPECT_EQ(form->Ants.size(), 5u);
  EXPECT_EQ(form->MeetA, 5);
  EXPECT_EQ(form->MeetB, 5);
  EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false, false, false}));
  EXPECT_TRUE(form->Timer1.Enabled());
  ExpectShapeMatchesAnts();
}

TEST_F(Colony, APressThatChangesNothingLeavesTheColonyAsItWas) {
  const auto before = Positions(*form);
  struct Case {
    int button;
    std::function<void(tk::testing::PopupView&)> act;
  };
  const Case cases[] = {
      {tk::kRightButton,
       [](tk::testing::PopupView& v) {
         v.Choose({"数", "１０匹"});
       }},
      {tk::kRightButton, [](tk::testing::PopupView& v) { v.Dismiss(); }},
      {tk::kRightButton,
       [](tk::testing::PopupView& v) {
         EXPECT_FALSE(v.Choose({"面", "2面"}));
       }},
  };
  for (const Case& c : cases) {
    tk::testing::WhenPopupOpens(c.act);
    form->MouseDown(c.button, 0, 0, 0);
    EXPECT_EQ(Positions(*form), before);
    EXPECT_EQ(form->AntCount, 10);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true, false, false}));
    EXPECT_TRUE(form->Timer1.Enabled());
    form->Timer1.SetEnabled(false);
  }
}

TEST_F(Colony, ALeftPressOpensNoMenuAndResumesTheTimer) {
  bool opened = false;
  tk::testing::WhenPopupOpens([&](tk::testing::PopupView& v) {
    opened = true;
    v.Dismiss();
  });
  form->MouseDown(tk::kLeftButton, 0, 0, 0);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(form->Timer1.Enabled());
  // The hook is still waiting; let a popup of our own take it.
  form->PopupMenu(*tk::Get<frmMenu>().mpop);
  EXPECT_TRUE(opened);
}

TEST_F(Colony, ACountChangeDuringTheFrameCommitIsTakenUpByTheSameTick) {
  Place({Ant(3000, 20, 0)});
  form->AntCount = 1;
  tk::Get<frmMenu>().h_k[2]->SetChecked(false);
  tk::Get<frmMenu>().h_k[0]->SetChecked(true);
  // The user's press waits in the queue when the tick starts; the commit's
  // yield delivers it after the ants are drawn.
  int presses = 0;
  tk::backend::Post([&] {
    ++presses;
    tk::testing::WhenPopupOpens([](tk::testing::PopupView& v) { v.Choose({"数", "３０匹"}); });
    form->MouseDown(tk::kRightButton, 0, 0, 0);
  });
  Tick();
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(form->AntCount, 30);
  EXPECT_EQ(form->Ants.size(), 30u);
  EXPECT_GE(form->MeetA, 0);
  EXPECT_LE(form->MeetA, 30);
  EXPECT_TRUE(form->MeetA == 30 || form->MeetA < form->MeetB);
  Tick();
  ExpectShapeMatchesAnts();
}

// Every way a tick can leave something behind comes round many times: a
// frame, a greeting's start and its end (the pictures released), a count
// change (the pictures released, the colony and canvas made anew); one
// object left behind by any of them shows at the next check.
TEST_F(Colony, LongRunsKeepOneRegionAliveAndNoMore) {
  const char* counts[] = {"２０匹", "３０匹", "１匹",   "３０匹",
                          "５匹",   "３０匹", "１０匹", "３０匹"};
  tk::testing::WhenPopupOpens([](tk::testing::PopupView& v) { v.Choose({"数", "３０匹"}); });
  form->MouseDown(tk::kRightButton, 0, 0, 0);
  form->Timer1.SetEnabled(false);
  // Hidden: painting makes no gdi objects (the engine's own long test counts
  // a shown canvas's), and a shown screen-wide window cut to 30 ants takes
  // Wine milliseconds a tick to reshape and repaint.
  form->Hide();
  Tick();
  const std::size_t live = tk::gdi::LiveObjectCount();
  constexpr int kTicks = 20000;
  constexpr int kTicksPerCount = 250;  // time for greetings to start and end
  int greetings_ended = 0;
  for (int tick = 1; tick <= kTicks; ++tick) {
    if (tick % kTicksPerCount == 0) {
      const char* next = counts[(tick / kTicksPerCount) % 8];
      tk::testing::WhenPopupOpens([next](tk::testing::PopupView& v) { v.Choose({"数", next}); });
      form->MouseDown(tk::kRightButton, 0, 0, 0);
    }
    const bool greeting = form->MeetA != static_cast<std::int32_t>(form->AntCount);
    Tick();
    if (greeting && form->MeetA == static_cast<std::int32_t>(form->AntCount)) ++greetings_ended;
    if (tick % kTicksPerCount == kTicksPerCount - 1) {
      ASSERT_EQ(tk::gdi::LiveObjectCount(), live) << "after tick " << tick;
    }
  }
  EXPECT_GE(greetings_ended, 80) << "the run came through the greeting's end too seldom";
}

// A person holds the button for a tick or more while the ant walks on; the
// release lands where the press did, most likely beside the ant by then.
TEST_F(Colony, AClickHeldWhileTheAntWalksOnEndsTheProgram) {
  // A pixel of a foot (the shape's lowest rows) that the ant has left after
  // one, two and five ticks.
  const auto start = [&] {
    Place({Ant(3000, 20, 0)});
    Tick();
  };
  start();
  const Mask pressed = WindowShape(*form);
  std::vector<Mask> later;
  for (int i = 1; i <= 5; ++i) {
    Tick();
    later.push_back(WindowShape(*form));
  }
  int bottom = 0;
  for (const Pixel& p : pressed) bottom = std::max(bottom, p.second);
  std::optional<Pixel> found;
  for (const Pixel& p : pressed)
    if (p.second >= bottom - 2 && !later[0].count(p) && !later[1].count(p) && !later[4].count(p))
      found = p;
  ASSERT_TRUE(found.has_value()) << "no foot pixel the ant leaves behind";
  const Pixel foot = *found;
  start();
  struct Case {
    const char* what;
    int button;
    int ticks;
    int dx;
    int status;  // 0: the click ended the program; 7: it ran on
  };
  const Case cases[] = {
      {"held for one tick", tk::kLeftButton, 1, 0, 0},
      {"held for two ticks", tk::kLeftButton, 2, 0, 0},
      {"held for five ticks", tk::kLeftButton, 5, 0, 0},
      {"released a pixel off", tk::kLeftButton, 2, 1, 0},
      {"dragged away", tk::kLeftButton, 2, 60, 7},
      {"the middle button", tk::kMiddleButton, 2, 0, 7},
      {"the right button, menu dismissed", tk::kRightButton, 2, 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          tk::testing::WhenPopupOpens([](tk::testing::PopupView& v) { v.Dismiss(); });
          tk::testing::PressMouse(*form, c.button, foot.first, foot.second);
          for (int i = 0; i < c.ticks; ++i) Tick();
          tk::testing::ReleaseMouse(*form, c.button, foot.first + c.dx, foot.second);
          std::_Exit(7);
        },
        ::testing::ExitedWithCode(c.status), "");
  }
}

// A form that reports when it goes, to show what the exit unloaded first.
class Witness : public tk::Form {
 public:
  Witness() : tk::Form("Witness") {}
  void QueryUnload(bool&, tk::UnloadMode) override { std::fprintf(stderr, "witness unloaded\n"); }
};

TEST_F(Colony, AClickOnAnAntUnloadsEveryOtherFormAndEndsTheProgram) {
  EXPECT_EXIT(
      {
        tk::Get<Witness>();
        form->MouseDown(tk::kLeftButton, 0, 0, 0);
        form->Click();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(0), "witness unloaded");
}

}  // namespace

}  // namespace pelto
