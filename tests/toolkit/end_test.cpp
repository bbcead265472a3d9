// Ending the program really ends the process, at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using std::chrono::milliseconds;

// Any of its handlers running after the end changes the exit status.
class Bystander : public tk::Form {
 public:
  Bystander() : tk::Form("Bystander") {}
  void QueryUnload(bool&, tk::UnloadMode) override { std::_Exit(2); }
};

TEST(EndDeathTest, EndsTheProcessWithTheGivenStatus) {
  EXPECT_EXIT(tk::End(), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        tk::Get<Bystander>().Show();
        tk::End(3);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST(EndDeathTest, EndInsideAHandlerRunsNothingAfterIt) {
  EXPECT_EXIT(
      {
        Bystander& form = tk::Get<Bystander>();
        form.Show();
        auto& waiting = form.Controls().Add<tk::Timer>("Timer2");
        waiting.SetInterval(1);
        waiting.OnTimer = [] { std::_Exit(3); };
        auto& ending = form.Controls().Add<tk::Timer>("Timer1");
        ending.SetInterval(10);
        ending.OnTimer = [&] {
          // The other timer is due by the time End is called.
          waiting.SetEnabled(true);
          std::this_thread::sleep_for(milliseconds(30));
          tk::End(0);
        };
        waiting.SetEnabled(false);
        ending.SetEnabled(true);
        tktest::PumpFor(milliseconds(3000));
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace pelto
