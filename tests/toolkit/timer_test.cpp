// The timer control and the one-at-a-time delivery of events.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using tktest::Probe;
using tktest::PumpFor;
using tktest::PumpUntil;
using TimerTest = tktest::ToolkitTest;

using Owner = Probe<10>;

tk::Timer& MakeTimer(const std::string& name, int interval) {
  auto& t = tk::Get<Owner>().Controls().Add<tk::Timer>(name);
  t.SetEnabled(false);
  t.SetInterval(interval);
  return t;
}

TEST_F(TimerTest, KeepsItsSettings) {
  tk::Timer& t = MakeTimer("Timer1", 60);
  EXPECT_EQ(t.Interval(), 60);
  EXPECT_FALSE(t.Enabled());
  t.SetEnabled(true);
  EXPECT_TRUE(t.Enabled());
  t.SetInterval(250);
  EXPECT_EQ(t.Interval(), 250);
  t.SetEnabled(false);
  EXPECT_FALSE(t.Enabled());
}

TEST_F(TimerTest, FiresOncePerIntervalWhileEnabledOnly) {
  tk::Timer& t = MakeTimer("Timer1", 40);
  std::vector<Clock::time_point> fired;
  t.OnTimer = [&] { fired.push_back(Clock::now()); };
  PumpFor(milliseconds(150));
  EXPECT_TRUE(fired.empty());

  const auto start = Clock::now();
  t.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return fired.size() >= 4; }));
  t.SetEnabled(false);
  // Coarse timers may be early by a few percent, never by a whole tick.
  EXPECT_GE(fired[0] - start, milliseconds(35));
  EXPECT_GE(fired[3] - start, milliseconds(4 * 40 - 10));

  const std::size_t count = fired.size();
  PumpFor(milliseconds(150));
  EXPECT_EQ(fired.size(), count);
}

TEST_F(TimerTest, SwitchingOffAndOnRestartsTheInterval) {
  tk::Timer& t = MakeTimer("Timer1", 300);
  std::vector<Clock::time_point> fired;
  t.OnTimer = [&] { fired.push_back(Clock::now()); };
  t.SetEnabled(true);
  PumpFor(milliseconds(200));
  t.SetEnabled(false);
  t.SetEnabled(true);
  const auto restart = Clock::now();
  ASSERT_TRUE(PumpUntil([&] { return !fired.empty(); }));
  t.SetEnabled(false);
  EXPECT_GE(fired[0] - restart, milliseconds(270));
}

// The tick handler of the program switches its own timer off and on again;
// the next tick then comes a full interval after the handler ended.
TEST_F(TimerTest, HandlerThatSwitchesItsTimerOffAndOnWaitsAFullInterval) {
  tk::Timer& t = MakeTimer("Timer1", 60);
  std::vector<Clock::time_point> begun, ended;
  t.OnTimer = [&] {
    t.SetEnabled(false);
    begun.push_back(Clock::now());
    std::this_thread::sleep_for(milliseconds(40));
    ended.push_back(Clock::now());
    t.SetEnabled(true);
  };
  t.SetEnabled(true);
  ASSERT_TRUE(PumpUntil([&] { return begun.size() >= 3; }));
  t.SetEnabled(false);
  for (std::size_t i = 1; i < begun.size(); ++i) {
    EXPECT_GE(begun[i] - ended[i - 1], milliseconds(55)) << i;
  }
}

TEST_F(TimerTest, HandlersRunOneAtATime) {
  tk::Timer& fast = MakeTimer("Timer1", 5);
  tk::Timer& slow = MakeTimer("Timer2", 7);
  std::vector<std::string> log;
  auto handler = [&](const char* who) {
    return [&log, who] {
      log.push_back(std::string("begin ") + who);
      std::this_thread::sleep_for(milliseconds(15));
      log.push_back(std::string("end ") + who);
    };
  };
  fast.OnTimer = handler("fast");
  slow.OnTimer = handler("slow");
  fast.SetEnabled(true);
  slow.SetEnabled(true);
  PumpFor(milliseconds(300));
  fast.SetEnabled(false);
  slow.SetEnabled(false);
  ASSERT_GE(log.size(), 4u);
  bool saw_slow = false;
  for (std::size_t i = 0; i + 1 < log.size(); i += 2) {
    ASSERT_EQ(log[i].substr(0, 6), "begin ") << i;
    EXPECT_EQ(log[i + 1], "end " + log[i].substr(6)) << i;
    saw_slow = saw_slow || log[i] == "begin slow";
  }
  EXPECT_TRUE(saw_slow);
}

}  // namespace

}  // namespace pelto
