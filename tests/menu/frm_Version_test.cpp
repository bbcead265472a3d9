/*
 * Checks the version dialog while it is open: its window traits, layout, fonts, drawn pixels,
 * position and ways of closing. Each test hands its checks to WhileOpen, which runs them from the
 * modal-open hook and then expects the form to be unloaded. ShowModal does not return before the
 * dialog is gone, so a callback has to close it as its last step, mostly through Close. Designed
 * positions are in twips and are divided by the twips per pixel before they are held against a
 * screenshot.
 */
#include "menu/frm_Version.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "assets/program_icon.h"
#include "menu/menu_support.h"
#include "toolkit/testing.h"

namespace pelto {

namespace {

// Shows the dialog modally as the version command does; `act` runs while it
// is open and must close it.
void WhileOpen(const std::function<void(frm_Version&)>& act) {
  // If act returns without closing the dialog, as after a failed ASSERT, the guard unloads it and
  // ShowModal can return.
  menutest::CloseGuard<frm_Version> guard;
  // Without this flag a hook that never ran would pass, since none of the checks in act would have
  // been made.
  bool ran = false;
  tk::testing::WhenModalOpens([&] {
    ran = true;
    act(tk::Get<frm_Version>());
  });
  tk::Get<frm_Version>().ShowModal();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(tk::IsLoaded<frm_Version>());
}

void Close(frm_Version& dialog) { dialog.Command1.Press(); }

TEST(frm_Version, IsAFixedTopmostDialogWithoutTaskbarButton) {
  WhileOpen([](frm_Version& dialog) {
    EXPECT_EQ(dialog.Name(), "frm_Version");
    EXPECT_EQ(dialog.Caption(), "バージョン情報");
    // One pixel of slack where the screen is not at 15 twips per pixel.
    EXPECT_NEAR(dialog.ScaleWidth(), 3945, tk::TwipsPerPixelX());
    // At 15 twips per pixel, 3945 by 1125 twips is 263 by 75 pixels.
    EXPECT_NEAR(dialog.ScaleHeight(), 1125, tk::TwipsPerPixelY());
    const tk::testing::WindowTraits t = tk::testing::Traits(dialog);
    EXPECT_TRUE(t.modal);
    EXPECT_TRUE(t.topmost);
    EXPECT_FALSE(t.in_taskbar);
    EXPECT_TRUE(t.takes_focus);
    EXPECT_FALSE(t.frameless);
    EXPECT_FALSE(t.resizable);
    EXPECT_FALSE(t.has_minimize);
    EXPECT_FALSE(t.has_maximize);
    EXPECT_TRUE(t.has_close);
    Close(dialog);
  });
}

TEST(frm_Version, ControlsSitWhereDesigned) {
  struct Place {
    std::string name;
    float left, top, width, height;
  };
  const std::vector<Place> places = {
      {"Command1", 3075, 120, 795, 345},   {"Label3", 840, 180, 2175, 285},
      {"Label2(1)", 1515, 525, 1515, 285}, {"Label1", 780, 930, 2775, 225},
      {"Image1", 180, 210, 480, 480},
  };
  WhileOpen([&](frm_Version& dialog) {
    for (const Place& p : places) {
      const tk::Control& c = dialog.Controls().Find(p.name);
      // Compared exactly, unlike the client size: the designed twips are whole numbers that a
      // float holds without rounding.
      EXPECT_EQ((std::vector<float>{c.Left(), c.Top(), c.Width(), c.Height()}),
                (std::vector<float>{p.left, p.top, p.width, p.height}))
          << p.name;
    }
    EXPECT_EQ(dialog.Controls().Find<tk::CommandButton>("Command1").Caption(), "OK");
    EXPECT_EQ(dialog.Controls().Find<tk::Label>("Label3").Caption(), "ぺると");
    EXPECT_EQ(dialog.Controls().Find<tk::Label>("Label2(1)").Caption(), "Version 1.0.0");
    EXPECT_FALSE(dialog.Controls().Find<tk::Label>("Label1").Caption().empty());
    for (const char* line : {"Line1(2)", "Line1(3)", "Line1(4)"}) {
      EXPECT_NO_THROW(dialog.Controls().Find<tk::Line>(line)) << line;
    }
    Close(dialog);
  });
}

// The toolkit's promise for a label's font: the first installed family of
// its list. With none of them installed the platform stands in with one of
// its own.
void ExpectFirstInstalledFamily(const tk::Label& label, const std::vector<std::string>& families) {
  const std::string resolved = label.ResolvedFontFamily();
  for (const std::string& family : families) {
    // The first installed family decides and ends the check: with "ＭＳ Ｐ明朝" missing and
    // "IPAPMincho" present, only "IPAPMincho" passes. The last check is reached when the whole
    // list is missing.
    if (tk::testing::FontFamilyInstalled(family)) {
      EXPECT_EQ(resolved, family) << label.Name();
      return;
    }
  }
  EXPECT_TRUE(tk::testing::FontFamilyInstalled(resolved)) << label.Name() << ": " << resolved;
}

TEST(frm_Version, TitleAndVersionAreSetInTheFirstInstalledFamilyOfTheirLists) {
  WhileOpen([](frm_Version& dialog) {
    ExpectFirstInstalledFamily(dialog.Label3, {"ＭＳ Ｐ明朝", "IPAPMincho", "IPA P明朝"});
    ExpectFirstInstalledFamily(dialog.Label2_1, {"Times New Roman", "Liberation Serif"});
    Close(dialog);
  });
}

TEST(frm_Version, ShowsTheIconAndTheRule) {
  const tk::Bitmap icon = assets::ProgramIcon();
  WhileOpen([&](frm_Version& dialog) {
    const tk::Bitmap shot = tk::testing::Grab(dialog);
    auto pixel = [&](int x, int y) {
      return shot.argb[static_cast<std::size_t>(y) * static_cast<std::size_t>(shot.width) +
                       static_cast<std::size_t>(x)] &
             0xFFFFFF;
    };
    // At 15 twips per pixel the icon's corner lands at pixel (12, 14).
    const int left = static_cast<int>(std::lround(180 / tk::TwipsPerPixelX()));
    const int top = static_cast<int>(std::lround(210 / tk::TwipsPerPixelY()));
    // The pixel lambda does no bounds check, so the whole icon must lie within the shot before the
    // loops read it.
    ASSERT_GE(shot.width, left + icon.width);
    ASSERT_GE(shot.height, top + icon.height);
    int differing = 0;
    for (int y = 0; y < icon.height; ++y) {
      for (int x = 0; x < icon.width; ++x) {
        const std::uint32_t want = icon.argb[static_cast<std::size_t>(y * icon.width + x)];
        // Fully transparent icon pixels are skipped, because the icon sets no colour there; a
        // pixel with any other alpha must match the icon's colour exactly.
        if ((want >> 24) != 0 && pixel(left + x, top + y) != (want & 0xFFFFFF)) ++differing;
      }
    }
    EXPECT_EQ(differing, 0) << "icon pixels not shown at their natural size";

    // At 15 twips per pixel, 870 twips is row 58, with the dark row at 59. Sampling both edges and
    // the middle shows that the rule reaches across the whole client width.
    const int rule = static_cast<int>(std::lround(870 / tk::TwipsPerPixelY()));
    for (int x : {0, shot.width / 2, shot.width - 1}) {
      EXPECT_EQ(pixel(x, rule), 0xFFFFFFu) << "white row at x " << x;
      const std::uint32_t below = pixel(x, rule + 1);
      // The alpha is already masked off, so below >> 16 is the red part alone.
      EXPECT_TRUE((below & 0xFF) < 0x80 && (below >> 8 & 0xFF) < 0x80 && (below >> 16) < 0x80)
          << "window-text row at x " << x << " is " << std::hex << below;
    }
    Close(dialog);
  });
}

TEST(frm_Version, OpensCentredEveryTime) {
  const double screen_w = tk::ScreenWidth() / tk::TwipsPerPixelX();
  const double screen_h = tk::ScreenHeight() / tk::TwipsPerPixelY();
  auto expect_centred = [&](frm_Version& dialog) {
    const tk::testing::PixelRect r = tk::testing::ClientRect(dialog);
    EXPECT_NEAR(r.x + r.width / 2.0, screen_w / 2, 2);
    // The caption bar above the client area shifts it down a little.
    EXPECT_NEAR(r.y + r.height / 2.0, screen_h / 2, 20);
  };
  WhileOpen([&](frm_Version& dialog) {
    expect_centred(dialog);
    // Moved to the corner before closing, so that a second opening which kept the old position
    // would fail the centred check.
    dialog.SetLeft(0);
    dialog.SetTop(0);
    ASSERT_LT(tk::testing::ClientRect(dialog).x, screen_w / 4) << "the move did not take";
    Close(dialog);
  });
  WhileOpen([&](frm_Version& dialog) {
    expect_centred(dialog);
    Close(dialog);
  });
}

TEST(frm_Version, EachWayOfClosingEndsTheModalShow) {
  struct Way {
    std::string what;
    std::function<void(frm_Version&)> close;
  };
  const std::vector<Way> ways = {
      {"OK clicked", [](frm_Version& d) { d.Command1.Press(); }},
      {"Enter", [](frm_Version& d) { tk::testing::PressKey(d, "Return"); }},
      {"Esc", [](frm_Version& d) { tk::testing::PressKey(d, "Escape"); }},
      {"close box", [](frm_Version& d) { tk::testing::RequestClose(d); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // No expectation is needed here: WhileOpen checks that the form is unloaded, and a way that
    // fails to close it is reported by the guard.
    WhileOpen(way.close);
  }
}

}  // namespace

}  // namespace pelto
