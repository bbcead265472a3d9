// Every way out of the program goes through frmMenu's closing handler: the
// other forms are unloaded first, then the process ends with status 0.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "menu/frmMenu.h"
#include "menu/frm_Version.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "support/output_lines.h"
#include "toolkit/testing.h"

namespace pelto {

namespace {

// Reports its unload on stderr, where the death test can see it.
template <char Id>
class Witness : public tk::Form {
 public:
  Witness() : tk::Form(std::string("Witness") + Id) {}
  void QueryUnload(bool& /*cancel*/, tk::UnloadMode /*mode*/) override {
    std::fprintf(stderr, "unloaded %s\n", Name().c_str());
  }
};

// One witness loaded before frmMenu and one after, as Form1 and the
// sprite-picture holder are.
frmMenu& LoadForms() {
  tk::Get<Witness<'A'>>();
  frmMenu& menu = tk::Get<frmMenu>();
  tk::Get<Witness<'B'>>();
  return menu;
}

using test_support::kAnyLines;
using test_support::OutputLines;

const std::vector<std::string> kBothUnloaded = {"unloaded WitnessA", kAnyLines,
                                                "unloaded WitnessB"};

// The death tests below lean on this matcher to fail where the order is wrong.
TEST(OutputLines, MatchesWholeLinesInARowWhereverTheyStart) {
  struct Case {
    std::string output;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"dialog open\nunloaded WitnessA\nunloaded WitnessB\n", true},
      {"x\ndialog open\nunloaded WitnessA\nother\nmore\nunloaded WitnessB\ny\n", true},
      {"dialog open\r\nunloaded WitnessA\r\nunloaded WitnessB\r\n", true},
      {"dialog open\nunloaded WitnessA\nunloaded WitnessB", true},
      {"dialog open\nunloaded WitnessB\nunloaded WitnessA\n", false},
      {"dialog open\nother\nunloaded WitnessA\nunloaded WitnessB\n", false},
      {"dialog open\nunloaded WitnessA\n", false},
      {"dialog open\nunloaded WitnessA\nunloaded WitnessBB\n", false},
      {"", false},
  };
  const auto matcher =
      OutputLines({"dialog open", "unloaded WitnessA", kAnyLines, "unloaded WitnessB"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    EXPECT_EQ(matcher.Matches(c.output), c.matches);
  }
}

TEST(frmMenuDeathTest, EveryCauseUnloadsTheOtherFormsAndEndsTheProgram) {
  struct Cause {
    std::string what;
    std::function<void(frmMenu&)> act;
  };
  const std::vector<Cause> causes = {
      {"終了 chosen",
       [](frmMenu& menu) {
         tk::testing::WhenPopupOpens([](tk::testing::PopupView& view) { view.Choose({"終了"}); });
         tk::Get<Witness<'A'>>().PopupMenu(*menu.mpop);
       }},
      {"unloaded by code", [](frmMenu& menu) { tk::Unload(menu, tk::UnloadMode::Code); }},
      {"close box", [](frmMenu& menu) { tk::Unload(menu, tk::UnloadMode::ControlMenu); }},
      {"session ends", [](frmMenu& menu) { tk::Unload(menu, tk::UnloadMode::AppWindows); }},
      {"task manager", [](frmMenu& menu) { tk::Unload(menu, tk::UnloadMode::TaskManager); }},
      {"close request to its window", [](frmMenu& menu) { tk::testing::RequestClose(menu); }},
      // A click on an ant: the main window keeps itself and unloads the rest.
      {"others unloaded by a form",
       [](frmMenu&) { mod_RGN_UserFunction::UnloadOtherForms("WitnessA"); }},
  };
  for (const Cause& cause : causes) {
    SCOPED_TRACE(cause.what);
    EXPECT_EXIT(
        {
          cause.act(LoadForms());
          std::fprintf(stderr, "control came back\n");
        },
        ::testing::ExitedWithCode(0), OutputLines(kBothUnloaded));
  }
}

TEST(frmMenuDeathTest, EndingWhileTheDialogIsOpenClosesItToo) {
  EXPECT_EXIT(
      {
        frmMenu& menu = LoadForms();
        tk::testing::WhenModalOpens([&] {
          std::fprintf(stderr, "dialog open\n");
          tk::Unload(menu, tk::UnloadMode::AppWindows);
        });
        tk::Get<frm_Version>().ShowModal();
        std::fprintf(stderr, "control came back\n");
      },
      ::testing::ExitedWithCode(0),
      OutputLines({"dialog open", "unloaded WitnessA", kAnyLines, "unloaded WitnessB"}));
}

#if defined(SIGHUP)  // the POSIX signals; Windows has no SIGHUP
// Asked to stop from outside (kill, Ctrl+C in a terminal, the terminal
// closing): the program ends as when the session ends, with status 0.
TEST(frmMenuDeathTest, PosixSignalsEndTheProgramAsTheSessionsEnd) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    EXPECT_EXIT(
        {
          LoadForms();
          std::raise(sig);
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
          while (std::chrono::steady_clock::now() < end) tk::DoEvents();
          std::fprintf(stderr, "still running\n");
          std::_Exit(5);
        },
        ::testing::ExitedWithCode(0), OutputLines(kBothUnloaded));
  }
}
#endif

}  // namespace

}  // namespace pelto
