/*
 * Checks how the popup menu is built and what choosing or dismissing its entries does to the marks
 * and the version dialog. Apart from the first test, which builds a form of its own, the tests
 * work on the frmMenu that tk::Get returns. Popup runs a callback that plays the user while the
 * menu is open, so what the view shows is checked inside it and the marks after it. Marks stay on
 * that form from one popup to the next, so a test that depends on the count marks sets them first.
 */
#include "menu/frmMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/frm_Version.h"
#include "menu/menu_support.h"
#include "toolkit/testing.h"

namespace pelto {

namespace {

using menutest::CountMarks;
using menutest::Popup;
using menutest::SetCountMarks;
using tk::testing::PopupView;
using Marks = std::array<bool, 5>;

// Full-width digits, in the order of h_k; the same strings serve as expected captions and as paths
// for Choose.
const std::vector<std::string> kCounts = {"１匹", "５匹", "１０匹", "２０匹", "３０匹"};

std::vector<std::string> Captions(const std::vector<tk::Menu*>& items) {
  std::vector<std::string> out;
  for (const tk::Menu* m : items) out.push_back(m->Caption());
  return out;
}

TEST(frmMenu, DefinesTheMenuInDisplayOrder) {
  // A form of its own, not the program's: its marks are as designed.
  frmMenu menu;
  EXPECT_EQ(menu.Name(), "frmMenu");
  // Pointers are compared, so the fields must be the very entries the popup holds; sep002 comes
  // before sep001 on display.
  ASSERT_EQ(menu.mpop->Items(), (std::vector<tk::Menu*>{menu.mkazu, menu.m_nen, menu.sep002,
                                                        menu.mver, menu.sep001, menu.mend}));
  EXPECT_EQ(Captions(menu.mpop->Items()),
            (std::vector<std::string>{"数", "面", "-", "バージョン情報", "-", "終了"}));
  EXPECT_TRUE(menu.sep001->IsSeparator() && menu.sep002->IsSeparator());

  EXPECT_EQ(menu.mkazu->Items(), std::vector<tk::Menu*>(menu.h_k.begin(), menu.h_k.end()));
  EXPECT_EQ(Captions(menu.mkazu->Items()), kCounts);
  // The entries share one name and are told apart by Index, which must equal the array position.
  for (std::size_t i = 0; i < menu.h_k.size(); ++i) {
    EXPECT_EQ(menu.h_k[i]->Name(), "h_k");
    EXPECT_EQ(menu.h_k[i]->Index(), static_cast<int>(i));
    EXPECT_FALSE(menu.h_k[i]->Checked()) << "no count is marked until Form1 marks one";
  }

  EXPECT_FALSE(menu.m_nen->Enabled());
  ASSERT_EQ(menu.m_nen->Items(), std::vector<tk::Menu*>(menu.mM.begin(), menu.mM.end()));
  for (std::size_t i = 0; i < menu.mM.size(); ++i) {
    EXPECT_EQ(menu.mM[i]->Name(), "mM");
    EXPECT_EQ(menu.mM[i]->Index(), static_cast<int>(i));
    EXPECT_EQ(menu.mM[i]->Caption(), std::to_string(i + 1) + "面");
    EXPECT_EQ(menu.mM[i]->Checked(), i == 0);
  }
}

TEST(frmMenu, PopupShowsTheEntriesAndTheCountMark) {
  SetCountMarks({false, false, true, false, false});
  Popup([](PopupView& view) {
    EXPECT_EQ(view.Captions(),
              (std::vector<std::string>{"数", "面", "-", "バージョン情報", "-", "終了"}));
    EXPECT_TRUE(view.HasSubmenu({"数"}));
    EXPECT_EQ(view.Captions({"数"}), kCounts);
    for (std::size_t i = 0; i < kCounts.size(); ++i) {
      EXPECT_EQ(view.Checked({"数", kCounts[i]}), i == 2) << kCounts[i];
    }
    view.Dismiss();
  });
  EXPECT_FALSE(tk::IsLoaded<frm_Version>());
}

TEST(frmMenu, ChoosingACountMarksItAlone) {
  // Starts from "１０匹" marked, so the third case chooses the marked entry.
  for (std::size_t chosen = 0; chosen < kCounts.size(); ++chosen) {
    SCOPED_TRACE(kCounts[chosen]);
    SetCountMarks({false, false, true, false, false});
    Popup([&](PopupView& view) { EXPECT_TRUE(view.Choose({"数", kCounts[chosen]})); });
    // With chosen 0 the expected marks are {true, false, false, false, false}, so an old mark left
    // on the third entry fails too.
    Marks expected{};
    expected[chosen] = true;
    EXPECT_EQ(CountMarks(), expected);
  }
}

TEST(frmMenu, DismissingChangesNoMark) {
  SetCountMarks({false, false, false, true, false});
  Popup([](PopupView& view) { view.Dismiss(); });
  EXPECT_EQ(CountMarks(), (Marks{false, false, false, true, false}));
  EXPECT_TRUE(tk::Get<frmMenu>().mM[0]->Checked());
}

TEST(frmMenu, NoStageCanBeChosen) {
  SetCountMarks({true, false, false, false, false});
  Popup([](PopupView& view) {
    EXPECT_FALSE(view.Enabled({"面"}));
    // The form does hold stage entries, but below the disabled parent the view must offer none of
    // them.
    EXPECT_FALSE(view.HasSubmenu({"面"}));
    EXPECT_FALSE(view.Choose({"面"}));
    for (int stage = 1; stage <= 10; ++stage) {
      EXPECT_FALSE(view.Choose({"面", std::to_string(stage) + "面"})) << stage;
    }
    // No choice is expected to succeed, so the callback has to end the popup itself.
    view.Dismiss();
  });
  const frmMenu& menu = tk::Get<frmMenu>();
  for (std::size_t i = 0; i < menu.mM.size(); ++i) EXPECT_EQ(menu.mM[i]->Checked(), i == 0);
  EXPECT_EQ(CountMarks(), (Marks{true, false, false, false, false}));
}

TEST(frmMenu, VersionEntryShowsTheDialogModallyInsideThePopupCall) {
  menutest::CloseGuard<frm_Version> guard;
  std::vector<std::string> events;
  // Set before Popup, because the dialog opens and closes while that call is still running;
  // pressing Command1 is what lets it return.
  tk::testing::WhenModalOpens([&] {
    frm_Version& dialog = tk::Get<frm_Version>();
    events.push_back(dialog.Visible() && tk::testing::Traits(dialog).modal ? "dialog shown modally"
                                                                           : "dialog not modal");
    dialog.Command1.Press();
  });
  Popup([&](PopupView& view) { EXPECT_TRUE(view.Choose({"バージョン情報"})); });
  events.push_back(tk::IsLoaded<frm_Version>() ? "popup returned, dialog loaded"
                                               : "popup returned, dialog closed");
  EXPECT_EQ(events,
            (std::vector<std::string>{"dialog shown modally", "popup returned, dialog closed"}));
}

}  // namespace

}  // namespace pelto
