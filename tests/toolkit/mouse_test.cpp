// What a click is: the press that reached the window and the release of the
// same button, wherever it lands, unless the pointer was dragged away.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using MouseTest = tktest::ToolkitTest;
using tktest::Log;

class Pad : public tk::Form {
 public:
  Pad() : tk::Form("Pad") {
    tktest::MakeSurface(*this, 200, 100, 0xFFFFFF);
    Show();
  }
  void MouseDown(int button, int, float, float) override {
    Log().push_back("MouseDown " + std::to_string(button));
  }
  void Click() override { Log().push_back("Click"); }
};

TEST_F(MouseTest, APressAndTheReleaseOfTheSameLeftButtonClickUnlessDragged) {
  struct Case {
    const char* what;
    int button;
    int dx, dy;
    bool clicks;
  };
  const Case cases[] = {
      {"released where pressed", tk::kLeftButton, 0, 0, true},
      {"a pixel's jitter", tk::kLeftButton, 1, -1, true},
      {"dragged across", tk::kLeftButton, 60, 0, false},
      {"dragged down", tk::kLeftButton, 0, 60, false},
      {"the right button", tk::kRightButton, 0, 0, false},
      {"the middle button", tk::kMiddleButton, 0, 0, false},
  };
  Pad& pad = tk::Get<Pad>();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    tk::testing::PressMouse(pad, c.button, 70, 30);
    // The button is held for as long as a person holds it.
    tktest::PumpFor(std::chrono::milliseconds(150));
    tk::testing::ReleaseMouse(pad, c.button, 70 + c.dx, 30 + c.dy);
    std::vector<std::string> expected{"MouseDown " + std::to_string(c.button)};
    if (c.clicks) expected.push_back("Click");
    EXPECT_EQ(Log(), expected);
  }
}

TEST_F(MouseTest, AReleaseWithoutItsPressOrOfAnotherButtonIsNoClick) {
  Pad& pad = tk::Get<Pad>();
  tk::testing::ReleaseMouse(pad, tk::kLeftButton, 70, 30);
  // Left held, then the right button: the right press is the one that counts.
  tk::testing::PressMouse(pad, tk::kLeftButton, 70, 30);
  tk::testing::PressMouse(pad, tk::kRightButton, 70, 30);
  tk::testing::ReleaseMouse(pad, tk::kLeftButton, 70, 30);
  tk::testing::ReleaseMouse(pad, tk::kRightButton, 70, 30);
  EXPECT_EQ(Log(), (std::vector<std::string>{"MouseDown 1", "MouseDown 2"}));
}

TEST_F(MouseTest, APopupOrModalOpenedWhileTheButtonIsHeldTakesItsRelease) {
  Pad& pad = tk::Get<Pad>();
  tk::Menu& top = pad.AddMenu(nullptr, "mpop", "mpop");
  pad.AddMenu(&top, "mend", "終了");
  tk::testing::PressMouse(pad, tk::kLeftButton, 70, 30);
  tk::testing::WhenPopupOpens([](tk::testing::PopupView& v) { v.Dismiss(); });
  pad.PopupMenu(top);
  tk::testing::ReleaseMouse(pad, tk::kLeftButton, 70, 30);
  EXPECT_EQ(Log(), (std::vector<std::string>{"MouseDown 1"}));
}

}  // namespace

}  // namespace pelto
