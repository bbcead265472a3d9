// Popup menus built from the form's menu tree, and the message box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "support.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using Path = std::vector<std::string>;
using Captions = std::vector<std::string>;
using tk::testing::PopupView;
using tktest::Probe;

using Owner = Probe<20>;
using Caller = Probe<21>;

// A small menu with every kind of entry: a hidden top that is only ever
// popped up, a control array with check marks, a switched-off submenu,
// separators, a switched-off and a hidden entry.
class MenuTest : public tktest::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    Owner& owner = tk::Get<Owner>();
    top = &owner.AddMenu(nullptr, "mpop", "mpop");
    top->SetVisible(false);
    tk::Menu* kazu = &owner.AddMenu(top, "mkazu", "数");
    const std::array<const char*, 3> counts = {"１匹", "５匹", "１０匹"};
    for (int i = 0; i < 3; ++i) {
      h_k[i] = &owner.AddMenu(kazu, "h_k", counts[i], i);
      h_k[i]->OnClick = [this, m = h_k[i]] {
        clicks.push_back("h_k " + std::to_string(m->Index()));
      };
    }
    h_k[2]->SetChecked(true);
    tk::Menu* nen = &owner.AddMenu(top, "m_nen", "面");
    nen->SetEnabled(false);
    owner.AddMenu(nen, "mM", "1面", 0).SetChecked(true);
    owner.AddMenu(nen, "mM", "2面", 1).OnClick = [this] { clicks.push_back("mM"); };
    owner.AddMenu(top, "sep002", "-");
    ver = &owner.AddMenu(top, "mver", "バージョン情報");
    ver->OnClick = [this] { clicks.push_back("mver"); };
    tk::Menu& off = owner.AddMenu(top, "moff", "off");
    off.SetEnabled(false);
    off.OnClick = [this] { clicks.push_back("moff"); };
    owner.AddMenu(top, "mhidden", "hidden").SetVisible(false);
    owner.AddMenu(top, "sep001", "-");
    owner.AddMenu(top, "mend", "終了").OnClick = [this] { clicks.push_back("mend"); };

    tktest::MakeSurface(tk::Get<Caller>(), 40, 30, 0);
    tk::Get<Caller>().Show();
    tk::DoEvents();
  }

  // Pops the menu up from the other form with `act` as the user.
  void Popup(std::function<void(PopupView&)> act) {
    tk::testing::WhenPopupOpens(std::move(act));
    tktest::Watchdog guard("PopupMenu");
    tk::Get<Caller>().PopupMenu(*top);
  }

  tk::Menu* top = nullptr;
  tk::Menu* ver = nullptr;
  std::array<tk::Menu*, 3> h_k{};
  std::vector<std::string> clicks;
};

// Switched-off entries may be shown greyed or left out.
Captions WithoutSwitchedOff(const PopupView& v, const Path& at) {
  Captions shown = v.Captions(at);
  Captions kept;
  for (const std::string& c : shown) {
    Path p = at;
    p.push_back(c);
    if (c == "-" || v.Enabled(p)) kept.push_back(c);
  }
  return kept;
}

TEST_F(MenuTest, ShowsTheTreeWithItsMarksAndSeparators) {
  Popup([](PopupView& v) {
    EXPECT_EQ(WithoutSwitchedOff(v, {}), (Captions{"数", "-", "バージョン情報", "-", "終了"}));
    EXPECT_EQ(v.Captions({"数"}), (Captions{"１匹", "５匹", "１０匹"}));
    EXPECT_TRUE(v.HasSubmenu({"数"}));
    EXPECT_FALSE(v.HasSubmenu({"終了"}));
    EXPECT_FALSE(v.HasSubmenu({"面"}));
    EXPECT_FALSE(v.Checked({"数", "１匹"}));
    EXPECT_FALSE(v.Checked({"数", "５匹"}));
    EXPECT_TRUE(v.Checked({"数", "１０匹"}));
    v.Dismiss();
  });
  EXPECT_TRUE(clicks.empty());

  // The next popup shows the marks as they are then.
  h_k[2]->SetChecked(false);
  h_k[0]->SetChecked(true);
  Popup([](PopupView& v) {
    EXPECT_TRUE(v.Checked({"数", "１匹"}));
    EXPECT_FALSE(v.Checked({"数", "１０匹"}));
    v.Dismiss();
  });
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(h_k[0]->Checked());
}

TEST_F(MenuTest, SwitchedOffEntriesCannotBeChosenAndTheMenuStaysOpen) {
  Popup([](PopupView& v) {
    for (const Path& p : {Path{"面", "1面"}, Path{"面", "2面"}, Path{"面"}, Path{"off"}}) {
      EXPECT_FALSE(v.Choose(p)) << p.back();
    }
    EXPECT_EQ(v.Captions({"数"}), (Captions{"１匹", "５匹", "１０匹"}));
    EXPECT_TRUE(v.Choose({"数", "５匹"}));
  });
  EXPECT_EQ(clicks, (std::vector<std::string>{"h_k 1"}));
}

TEST_F(MenuTest, EachEntryOfAControlArrayReportsItsIndex) {
  const std::array<const char*, 3> counts = {"１匹", "５匹", "１０匹"};
  for (int i : {2, 0, 1}) {
    Popup([&](PopupView& v) { EXPECT_TRUE(v.Choose({"数", counts[i]})); });
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"h_k 2", "h_k 0", "h_k 1"}));
}

TEST_F(MenuTest, PopupReturnsOnlyAfterTheChosenHandlerRanToItsEnd) {
  bool popup_returned = false;
  bool returned_during_handler = true;
  std::string box_text;
  ver->OnClick = [&] {
    tk::testing::WhenModalOpens([&] {
      box_text = tk::testing::MessageBoxText();
      tk::testing::AcceptMessageBox();
    });
    tk::MsgBox("inside the command");
    returned_during_handler = popup_returned;
    clicks.push_back("mver done");
  };
  Popup([](PopupView& v) { EXPECT_TRUE(v.Choose({"バージョン情報"})); });
  popup_returned = true;
  EXPECT_FALSE(returned_during_handler);
  EXPECT_EQ(box_text, "inside the command");
  EXPECT_EQ(clicks, (std::vector<std::string>{"mver done"}));
}

TEST_F(MenuTest, MessageBoxShowsItsTextUnderTheAppTitleUntilAccepted) {
  bool open = false;
  std::string text, caption;
  tk::testing::WhenModalOpens([&] {
    open = tk::testing::MessageBoxOpen();
    text = tk::testing::MessageBoxText();
    caption = tk::testing::MessageBoxCaption();
    tk::testing::AcceptMessageBox();
  });
  {
    tktest::Watchdog guard("MsgBox");
    tk::MsgBox("It failed in reading of region data.");
  }
  EXPECT_TRUE(open);
  EXPECT_EQ(text, "It failed in reading of region data.");
  EXPECT_EQ(caption, tk::AppTitle());
  EXPECT_FALSE(tk::testing::MessageBoxOpen());
}

}  // namespace

}  // namespace pelto
