// Form lifetime, the loaded-forms list, modal show, geometry, Tag and the
// Controls collection.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "toolkit/gdi.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using tktest::LoadedNames;
using tktest::Log;
using tktest::Probe;
using FormsTest = tktest::ToolkitTest;

using A = Probe<1>;
using B = Probe<2>;
using C = Probe<3>;

TEST_F(FormsTest, FirstAccessLoadsHiddenOnceAndLaterAccessesFindIt) {
  EXPECT_FALSE(tk::IsLoaded<A>());
  A& first = tk::Get<A>();
  A& again = tk::Get<A>();
  EXPECT_EQ(&first, &again);
  EXPECT_TRUE(tk::IsLoaded<A>());
  EXPECT_FALSE(first.Visible());
  EXPECT_EQ(first.Name(), "Probe1");
  EXPECT_EQ(Log(), (std::vector<std::string>{"Load Probe1"}));
}

TEST_F(FormsTest, AccessFromInsideItsOwnLoadFindsTheFormBeingLoaded) {
  tk::Form* seen = nullptr;
  tktest::OnLoad() = [&](tk::Form&) { seen = &tk::Get<A>(); };
  A& a = tk::Get<A>();
  EXPECT_EQ(seen, &a);
  EXPECT_EQ(Log(), (std::vector<std::string>{"Load Probe1"}));
}

TEST_F(FormsTest, UnloadAsksTheFormWhichMayRefuse) {
  A& a = tk::Get<A>();
  a.Tag = "0,1";
  a.Controls().Add<tk::Timer>("Timer1");

  tktest::Refusing().insert("Probe1");
  EXPECT_FALSE(tk::Unload(a, tk::UnloadMode::AppWindows));
  EXPECT_TRUE(tk::IsLoaded<A>());
  EXPECT_EQ(&tk::Get<A>(), &a);
  EXPECT_EQ(a.Tag, "0,1");

  tktest::Refusing().clear();
  EXPECT_TRUE(tk::Unload(a));
  EXPECT_FALSE(tk::IsLoaded<A>());
  EXPECT_EQ(LoadedNames(), std::vector<std::string>{});
  EXPECT_EQ(Log(), (std::vector<std::string>{"Load Probe1", "QueryUnload Probe1 2",
                                             "QueryUnload Probe1 1"}));

  // The next access builds a fresh form and loads it again.
  A& fresh = tk::Get<A>();
  EXPECT_EQ(fresh.Tag, "");
  EXPECT_EQ(fresh.Controls().Count(), 0u);
  EXPECT_EQ(Log().back(), "Load Probe1");
  EXPECT_EQ(Log().size(), 4u);
}

// A command may unload its own form and carry on to its end, as the exit
// command does.
TEST_F(FormsTest, AFormUnloadedByItsOwnHandlerLastsUntilTheHandlerEnds) {
  A& a = tk::Get<A>();
  auto& timer = a.Controls().Add<tk::Timer>("Timer1");
  int ticks = 0;
  std::string seen;
  timer.SetInterval(5);
  timer.OnTimer = [&] {
    ++ticks;
    EXPECT_TRUE(tk::Unload(a));
    seen = a.Name() + (tk::IsLoaded<A>() ? " loaded" : " unloaded") + " " +
           std::to_string(timer.Interval());
  };
  timer.SetEnabled(true);
  EXPECT_TRUE(tktest::PumpUntil([&] { return ticks > 0; }));
  tktest::PumpFor(std::chrono::milliseconds(50));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(seen, "Probe1 unloaded 5");
}

TEST_F(FormsTest, LoadedFormsAreListedInLoadOrder) {
  // A form touched from another form's Load comes after that form.
  tktest::OnLoad() = [](tk::Form& f) {
    if (f.Name() == "Probe2") tk::Get<C>();
  };
  tk::Get<B>();
  tk::Get<A>();
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Probe2", "Probe3", "Probe1"}));
  tk::Unload(tk::Get<B>());
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Probe3", "Probe1"}));
  tktest::OnLoad() = nullptr;
  tk::Get<B>();
  EXPECT_EQ(LoadedNames(), (std::vector<std::string>{"Probe3", "Probe1", "Probe2"}));
}

TEST_F(FormsTest, ShowModalReturnsOnceTheFormIsUnloaded) {
  bool was_shown = false;
  bool was_modal = false;
  bool refused_while_open = false;
  tk::testing::WhenModalOpens([&] {
    A& a = tk::Get<A>();
    was_shown = a.Visible();
    was_modal = tk::testing::Traits(a).modal;
    // A refused unload keeps the dialog up.
    tktest::Refusing().insert("Probe1");
    refused_while_open = !tk::Unload(a) && tk::IsLoaded<A>() && a.Visible();
    tktest::Refusing().clear();
    tk::Unload(a);
  });
  {
    tktest::Watchdog guard("ShowModal");
    tk::Get<A>().ShowModal();
  }
  EXPECT_TRUE(was_shown);
  EXPECT_TRUE(was_modal);
  EXPECT_TRUE(refused_while_open);
  EXPECT_FALSE(tk::IsLoaded<A>());
  EXPECT_EQ(Log(), (std::vector<std::string>{"Load Probe1", "QueryUnload Probe1 1",
                                             "QueryUnload Probe1 1"}));
}

TEST_F(FormsTest, EventsOfOtherFormsRunWhileAModalFormIsUp) {
  B& other = tk::Get<B>();
  auto& timer = other.Controls().Add<tk::Timer>("Timer1");
  int ticks = 0;
  timer.SetInterval(10);
  timer.OnTimer = [&] {
    if (++ticks == 3) tk::Unload(tk::Get<A>());
  };
  timer.SetEnabled(true);
  {
    tktest::Watchdog guard("ShowModal");
    tk::Get<A>().ShowModal();
  }
  timer.SetEnabled(false);
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(tk::IsLoaded<A>());
}

TEST_F(FormsTest, CloseBoxAsksWithControlMenuAndMayBeRefused) {
  A& a = tk::Get<A>();
  a.Show();
  tktest::Refusing().insert("Probe1");
  tk::testing::RequestClose(a);
  tk::DoEvents();
  EXPECT_TRUE(tk::IsLoaded<A>());
  EXPECT_TRUE(a.Visible());

  tktest::Refusing().clear();
  tk::testing::RequestClose(a);
  EXPECT_TRUE(tktest::PumpUntil([] { return !tk::IsLoaded<A>(); }));
  EXPECT_EQ(Log(), (std::vector<std::string>{"Load Probe1", "QueryUnload Probe1 0",
                                             "QueryUnload Probe1 0"}));
}

TEST_F(FormsTest, DoEventsHandlesWhatWaitsAndDoesNotWaitForMore) {
  A& a = tk::Get<A>();
  auto& due = a.Controls().Add<tk::Timer>("Timer1");
  auto& later = a.Controls().Add<tk::Timer>("Timer2");
  int due_ticks = 0;
  bool later_fired = false;
  due.SetInterval(5);
  due.OnTimer = [&] { ++due_ticks; };
  later.SetInterval(1000);
  later.OnTimer = [&] { later_fired = true; };
  due.SetEnabled(true);
  later.SetEnabled(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const auto start = std::chrono::steady_clock::now();
  tk::DoEvents();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_GE(due_ticks, 1);
  EXPECT_FALSE(later_fired);
  due.SetEnabled(false);
  later.SetEnabled(false);
}

// Dropping to no loaded form must not leave the toolkit unable to wait in a
// later modal call. Run apart, since such a fault outlasts the test.
TEST(FormsDeathTest, ModalShowStillWaitsAfterTheLastFormWasUnloaded) {
  EXPECT_EXIT(
      {
        tk::Unload(tk::Get<B>());
        bool hook_ran = false;
        tk::testing::WhenModalOpens([&] {
          hook_ran = true;
          tk::Unload(tk::Get<A>());
        });
        tk::Get<A>().ShowModal();
        std::_Exit(hook_ran && !tk::IsLoaded<A>() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(FormsTest, GeometryIsInTwipsOnWholePixels) {
  const float tpx = tk::TwipsPerPixelX();
  const float tpy = tk::TwipsPerPixelY();
  A& a = tk::Get<A>();
  a.SetBorderStyle(tk::FormBorder::None);
  auto& box = a.Controls().Add<tk::PictureBox>("WorkPicture");
  struct Case {
    const char* what;
    float value;
  };
  const std::vector<Case> cases = {{"zero", 0},       {"whole pixels", 1500},
                                   {"between", 1507}, {"half a pixel", 22.5f},
                                   {"large", 28800},  {"a few pixels", 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto check = [&](float got, float factor) {
      EXPECT_FLOAT_EQ(std::fmod(got, factor), 0.0f) << got;
      EXPECT_LT(std::fabs(got - c.value), factor) << got;
    };
    a.SetLeft(c.value);
    a.SetTop(c.value);
    a.SetWidth(c.value + 300);
    a.SetHeight(c.value + 300);
    check(a.Left(), tpx);
    check(a.Top(), tpy);
    check(a.Width() - 300, tpx);
    check(a.Height() - 300, tpy);
    // Without a border the client area is the whole window.
    EXPECT_FLOAT_EQ(a.ScaleWidth(), a.Width());
    EXPECT_FLOAT_EQ(a.ScaleHeight(), a.Height());

    box.SetWidth(c.value + 150);
    box.SetLeft(-(c.value + 150));
    check(box.Width() - 150, tpx);
    check(-box.Left() - 150, tpx);
  }
  // A screen-wide surface parked off the left edge reads back exactly.
  box.SetWidth(tk::ScreenWidth());
  box.SetLeft(-box.Width());
  EXPECT_FLOAT_EQ(box.Width(), tk::ScreenWidth());
  EXPECT_FLOAT_EQ(box.Left(), -tk::ScreenWidth());
}

// A line's box takes its width down and right of its ends, whichever of the
// two is set first, so that a thick rule is drawn again where it lies.
TEST_F(FormsTest, ALineBoxTakesItsWidthDownAndRightOfItsEnds) {
  const float tpx = tk::TwipsPerPixelX();
  const float tpy = tk::TwipsPerPixelY();
  auto& line = tk::Get<A>().Controls().Add<tk::Line>("Line1");
  struct Case {
    const char* what;
    int x1, y1, x2, y2;  // pixels
    int width;
    int left, top, w, h;  // the box, pixels
  };
  const std::vector<Case> cases = {
      {"across, thin", 0, 10, 100, 10, 1, 0, 10, 101, 1},
      {"across, thick", 0, 10, 100, 10, 3, 0, 10, 103, 3},
      {"down, thick", 20, 0, 20, 50, 3, 20, 0, 3, 53},
      {"slanting, ends reversed", 100, 60, 0, 10, 2, 0, 10, 102, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto set_points = [&] {
      line.SetPoints(static_cast<float>(c.x1) * tpx, static_cast<float>(c.y1) * tpy,
                     static_cast<float>(c.x2) * tpx, static_cast<float>(c.y2) * tpy);
    };
    const auto check = [&] {
      EXPECT_FLOAT_EQ(line.Left(), static_cast<float>(c.left) * tpx);
      EXPECT_FLOAT_EQ(line.Top(), static_cast<float>(c.top) * tpy);
      EXPECT_FLOAT_EQ(line.Width(), static_cast<float>(c.w) * tpx);
      EXPECT_FLOAT_EQ(line.Height(), static_cast<float>(c.h) * tpy);
    };
    line.SetBorderWidth(1);
    set_points();
    line.SetBorderWidth(c.width);
    check();
    set_points();
    check();
  }
}

TEST_F(FormsTest, ControlsAreAddedUnderFreeNamesAndFoundByName) {
  A& a = tk::Get<A>();
  auto& picture = a.Controls().Add<tk::PictureBox>("WorkPicture");
  EXPECT_EQ(picture.Name(), "WorkPicture");
  EXPECT_EQ(&picture.Parent(), &a);
  picture.SetContainer(a);
  EXPECT_EQ(&picture.Container(), &a);

  EXPECT_THROW(a.Controls().Add<tk::PictureBox>("WorkPicture"), tk::Error);
  EXPECT_THROW(a.Controls().Add<tk::Timer>("WorkPicture"), tk::Error);
  EXPECT_EQ(a.Controls().Count(), 1u);

  EXPECT_EQ(&a.Controls().Find("WorkPicture"), &picture);
  EXPECT_EQ(&a.Controls().Find<tk::PictureBox>("WorkPicture"), &picture);
  EXPECT_THROW(a.Controls().Find<tk::Timer>("WorkPicture"), tk::Error);
  EXPECT_THROW(a.Controls().Find("Missing"), tk::Error);
  EXPECT_FALSE(a.Controls().Contains("Missing"));

  // Names belong to one form: another form may use the same one.
  B& b = tk::Get<B>();
  EXPECT_NO_THROW(b.Controls().Add<tk::PictureBox>("WorkPicture"));
  EXPECT_THROW(b.Controls().Find("Timer1"), tk::Error);
}

TEST_F(FormsTest, ALabelTakesTheFirstInstalledFamilyOfItsList) {
  // scripts/setup installs both Liberation faces.
  ASSERT_TRUE(tk::testing::FontFamilyInstalled("Liberation Serif"));
  ASSERT_TRUE(tk::testing::FontFamilyInstalled("Liberation Sans"));
  ASSERT_FALSE(tk::testing::FontFamilyInstalled("No Such Face Anywhere"));
  struct Case {
    std::vector<std::string> families;
    std::string resolved;
  };
  const std::vector<Case> cases = {
      {{"No Such Face Anywhere", "Liberation Serif", "Liberation Sans"}, "Liberation Serif"},
      {{"Liberation Sans", "Liberation Serif"}, "Liberation Sans"},
      {{"Liberation Serif", "No Such Face Anywhere"}, "Liberation Serif"},
  };
  auto& label = tk::Get<A>().Controls().Add<tk::Label>("Label1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.families.front());
    label.SetFont({c.families, 9.75, false, 0});
    EXPECT_EQ(label.ResolvedFontFamily(), c.resolved);
  }
}

TEST_F(FormsTest, ScreenMetricsComeFromTheLogicalDpi) {
  EXPECT_FLOAT_EQ(tk::TwipsPerPixelX(), 15.0f);
  EXPECT_FLOAT_EQ(tk::TwipsPerPixelY(), 15.0f);
  const int w = tk::gdi::GetSystemMetrics(tk::gdi::SM_CXSCREEN);
  const int h = tk::gdi::GetSystemMetrics(tk::gdi::SM_CYSCREEN);
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  EXPECT_FLOAT_EQ(tk::ScreenWidth(), static_cast<float>(w) * 15.0f);
  EXPECT_FLOAT_EQ(tk::ScreenHeight(), static_cast<float>(h) * 15.0f);
  // No panels here, so the work area is the whole screen.
  EXPECT_EQ(tk::gdi::GetSystemMetrics(tk::gdi::SM_CYFULLSCREEN) +
                tk::gdi::GetSystemMetrics(tk::gdi::SM_CYCAPTION),
            static_cast<int>(tk::ScreenHeight() / tk::TwipsPerPixelY()));
  EXPECT_GE(tk::gdi::GetSystemMetrics(tk::gdi::SM_CYCAPTION), 0);
}

}  // namespace

}  // namespace pelto
