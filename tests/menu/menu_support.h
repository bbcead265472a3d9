// Shared pieces of the menu tests: a form to pop the menu up from, and a
// guard that closes a modal dialog a test failed to close, so a fault shows
// as a failure instead of a hang.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "menu/frmMenu.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto::menutest {

// Plays the main window's part: the form the popup belongs to.
class Host : public tk::Form {
 public:
  Host() : tk::Form("Host") {
    auto& watchdog = Controls().Add<tk::Timer>("Watchdog");
    watchdog.SetInterval(3000);
    watchdog.SetEnabled(false);
  }
};

// Pops up frmMenu's menu from Host and lets `act` play the user.
inline void Popup(std::function<void(tk::testing::PopupView&)> act) {
  tk::testing::WhenPopupOpens(std::move(act));
  tk::Get<Host>().PopupMenu(*tk::Get<frmMenu>().mpop);
}

inline std::array<bool, 5> CountMarks() {
  std::array<bool, 5> marks{};
  for (std::size_t i = 0; i < marks.size(); ++i) marks[i] = tk::Get<frmMenu>().h_k[i]->Checked();
  return marks;
}

inline void SetCountMarks(const std::array<bool, 5>& marks) {
  for (std::size_t i = 0; i < marks.size(); ++i) tk::Get<frmMenu>().h_k[i]->SetChecked(marks[i]);
}

// Unloads `F` if it is still loaded after a few seconds: for the modal
// form a test expects the user's action to close.
template <class F>
class CloseGuard {
 public:
  CloseGuard() : timer_(tk::Get<Host>().Controls().Find<tk::Timer>("Watchdog")) {
    timer_.OnTimer = [this] {
      timer_.SetEnabled(false);
      if (tk::IsLoaded<F>()) {
        ADD_FAILURE() << "the modal form did not close";
        tk::Unload(tk::Get<F>());
      }
    };
    timer_.SetEnabled(true);
  }
  ~CloseGuard() {
    timer_.SetEnabled(false);
    timer_.OnTimer = nullptr;
  }
  CloseGuard(const CloseGuard&) = delete;
  CloseGuard& operator=(const CloseGuard&) = delete;

 private:
  tk::Timer& timer_;
};

}  // namespace pelto::menutest
