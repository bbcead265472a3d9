// The one check of "topmost": a hidden form made topmost shows, above the
// others, exactly where and as large as it was.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto::test_support {

inline void ExpectTopmostShowsItWhereItIs(tk::Form& f,
                                          const std::function<void(tk::Form&)>& make_topmost) {
  f.SetBorderStyle(tk::FormBorder::None);
  f.SetLeft(1500);
  f.SetTop(750);
  f.SetWidth(3000);
  f.SetHeight(1200);
  ASSERT_FALSE(f.Visible());
  ASSERT_FALSE(tk::testing::Traits(f).topmost);
  make_topmost(f);
  // A window manager may place a newly shown window before it takes the
  // window's own position: what counts is where it ends up.
  const auto placed = [&] {
    const tk::testing::PixelRect r = tk::testing::ClientRect(f);
    return f.Left() == 1500 && f.Top() == 750 && r.x == 100 && r.y == 50;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    tk::DoEvents();
    if (placed()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(f.Visible());
  EXPECT_TRUE(tk::testing::Traits(f).topmost);
  EXPECT_FLOAT_EQ(f.Left(), 1500);
  EXPECT_FLOAT_EQ(f.Top(), 750);
  EXPECT_FLOAT_EQ(f.Width(), 3000);
  EXPECT_FLOAT_EQ(f.Height(), 1200);
  const tk::testing::PixelRect r = tk::testing::ClientRect(f);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 50);
  EXPECT_EQ(r.width, 200);
  EXPECT_EQ(r.height, 80);
}

}  // namespace pelto::test_support
