// Helpers for driving Form1 tick by tick and reading its window back.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "assets/bmp.h"
#include "assets/sprites.h"
#include "colony/Form1.h"
#include "colony/random.h"
#include "support/pictures.h"
#include "support/window_shape.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto::colony_test {

using Pixel = std::pair<int, int>;  // x, y
using Mask = std::set<Pixel>;

using test_pictures::IsBlack;
using test_pictures::Picture;

// The black pixels of the frames drawn at pixel positions, clipped to the
// canvas: what the window's shape must be, worked out from the pictures.
struct Sprite {
  int frame;
  int x;
  int y;
};
inline Mask ExpectedShape(const std::vector<Sprite>& sprites, int width, int height) {
  Mask m;
  for (const Sprite& s : sprites) {
    const tk::Bitmap& p = Picture(s.frame);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const int px = s.x + x;
        const int py = s.y + y;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        if (IsBlack(p.argb[static_cast<std::size_t>(y * p.width + x)])) m.insert({px, py});
      }
  }
  return m;
}

// The visible pixels of the window, read through the window system.
inline Mask WindowShape(tk::Form& form) {
  Mask m;
  for (const tk::gdi::RECT& r :
       test_support::WindowShapeRects(form).value_or(std::vector<tk::gdi::RECT>{}))
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) m.insert({x, y});
  return m;
}

inline int Px(std::int32_t twips) { return twips / 15; }

// Where and what MoveAnts drew: every ant at its frame, the greeting pair at
// the frame the countdown it saw selects (one more than it reads after the
// tick, as the tick counts down after drawing).
inline std::vector<Sprite> DrawnSprites(const Form1& f, std::int32_t timer_seen) {
  std::vector<Sprite> out;
  for (std::size_t i = 0; i < f.Ants.size(); ++i) {
    const AntData& a = f.Ants[i];
    int frame = static_cast<int>(a.Pattern);
    const bool pair =
        static_cast<std::int32_t>(i) == f.MeetA || static_cast<std::int32_t>(i) == f.MeetB;
    if (pair && f.MeetA != static_cast<std::int32_t>(f.AntCount))
      frame += 6 * ((timer_seen / 4) % 2);
    out.push_back({frame, Px(a.PosX), Px(f.GroundY)});
  }
  return out;
}

// Whether the form's window comes to that place and size (twips) within a
// few seconds of the window system's answers, which arrive as events.
inline ::testing::AssertionResult WindowSettlesOn(tk::Form& form, float left, float top,
                                                  float width, float height) {
  const auto at = [&] {
    return form.Left() == left && form.Top() == top && form.Width() == width &&
           form.Height() == height;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!at() && std::chrono::steady_clock::now() < deadline) {
    tk::DoEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (at()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "the window stays at " << form.Left() << ", " << form.Top() << ", " << form.Width()
         << " x " << form.Height() << " twips, not " << left << ", " << top << ", " << width
         << " x " << height;
}

class ColonyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tk::TwipsPerPixelX(), 15.0f) << "the hand-worked values assume 96 dpi";
    form = &tk::Get<Form1>();
    form->Timer1.SetEnabled(false);
    width = static_cast<int>(tk::ScreenWidth() / 15);
    height = static_cast<int>(form->Height() / 15);
  }

  // Replaces the colony with the given ants and no greeting; draws nothing.
  void Place(std::vector<AntData> ants) {
    form->AntCount = static_cast<float>(ants.size());
    form->Ants = std::move(ants);
    form->MeetA = form->MeetB = static_cast<std::int32_t>(form->Ants.size());
  }

  // One tick as the timer runs it; the real timer stays off between ticks.
  void Tick() {
    form->Timer1_Timer();
    form->Timer1.SetEnabled(false);
  }

  void ExpectShapeMatchesAnts() {
    EXPECT_EQ(WindowShape(*form),
              ExpectedShape(DrawnSprites(*form, form->MeetTimer + 1), width, height));
  }

  Form1* form = nullptr;
  int width = 0;
  int height = 0;
};

inline AntData Ant(std::int32_t pos, std::int32_t speed, float pattern) {
  AntData a;
  a.PosX = pos;
  a.Speed = speed;
  a.Pattern = pattern;
  return a;
}

}  // namespace pelto::colony_test
