#include "colony/Form1.h"

#include <chrono>

#include "assets/frm_RGN_Picture.h"
#include "assets/program_icon.h"
#include "base/arith.h"
#include "colony/random.h"
#include "menu/frmMenu.h"
#include "rgn/mod_RGN_UserFunction.h"

namespace pelto {

using namespace mod_RGN_UserFunction;

namespace {

constexpr int kTickMs = 60;
constexpr std::int32_t kGreetingTicks = 50;

// The pictures are loaded again by the next drawing.
void ReleaseSpritePictures() {
  if (tk::IsLoaded<frm_RGN_Picture>()) tk::Unload(tk::Get<frm_RGN_Picture>());
}

}  // namespace

Form1::Form1() : tk::Form("Form1"), Timer1(Controls().Add<tk::Timer>("Timer1")) {
  SetCaption("Form1");
  SetBorderStyle(tk::FormBorder::None);
  SetShowInTaskbar(false);
  SetStartPosition(tk::StartPosition::Manual);
  // A desktop toy must not take the keyboard from the user's own window.
  SetNoActivate(true);
  tk::SetAppIcon(assets::ProgramIcon());
  Timer1.OnTimer = [this] { Timer1_Timer(); };
  Timer1.SetInterval(kTickMs);
  Timer1.SetEnabled(true);
}

void Form1::Load() {
  colony::Randomize(
      static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
  PatternCount = 3;
  AntCount = 10;
  tk::Get<frmMenu>().h_k[2]->SetChecked(true);
  AntCountChoices = {1, 5, 10, 20, 30};
  desktop_seen_ = tk::DesktopChanges();
  GroundY = CheckedSub(GetCanvasHeight(), PixelToTwipsY(34));
  CreateAnts();
  SetTopMost(*this);
}

void Form1::Timer1_Timer() {
  Timer1.SetEnabled(false);
  FollowDesktop();
  MoveAnts();
  CheckEncounters();
  Timer1.SetEnabled(true);
}

// A panel that starts or quits, a new screen size or DPI: computing the
// line once would leave the ants floating, under the panel or off screen.
// Between ticks the canvas is idle, so preparing it again is safe.
void Form1::FollowDesktop() {
  const std::uint64_t changes = tk::DesktopChanges();
  if (changes == desktop_seen_) return;
  desktop_seen_ = changes;
  GroundY = CheckedSub(GetCanvasHeight(), PixelToTwipsY(34));
  RGN_Init(*this, 1);
}

void Form1::MouseDown(int button, int /*shift*/, float /*x*/, float /*y*/) {
  Timer1.SetEnabled(false);
  if (button == tk::kRightButton) {
    frmMenu& menu = tk::Get<frmMenu>();
    PopupMenu(*menu.mpop);
    std::size_t i = 0;
    while (i < menu.h_k.size() && !menu.h_k[i]->Checked()) ++i;
    if (i >= AntCountChoices.size()) throw OutOfRangeError();
    if (AntCountChoices[i] != AntCount) {
      ReleaseSpritePictures();
      AntCount = AntCountChoices[i];
      CreateAnts();
    }
  }
  Timer1.SetEnabled(true);
}

void Form1::Click() {
  UnloadOtherForms(Name());
  // frmMenu's closing handler has ended the program by now; this end is the
  // click's own, which must not hang on another form's handler to happen.
  tk::End();
}

void Form1::CreateAnts() {
  MeetA = ToInt32(AntCount);
  MeetB = ToInt32(AntCount);
  Ants.assign(static_cast<std::size_t>(ToInt32(AntCount)), AntData{});
  RGN_Init(*this, 1);
  const double W = tk::ScreenWidth();
  for (AntData& ant : Ants) {
    ant.PatternBase = 0;
    const int d = FloorToInt(2 * colony::Rnd());
    ant.PosX = FloorToInt(colony::Rnd() * W);
    if (d == 0) {
      ant.Speed = FloorToInt(5 * colony::Rnd()) + 20;
      ant.Pattern = static_cast<float>(FloorToInt(colony::Rnd() * PatternCount));
    } else {
      ant.Speed = -(FloorToInt(5 * colony::Rnd()) * 4 + 20);
      ant.Pattern = static_cast<float>(FloorToInt(colony::Rnd() * PatternCount)) + PatternCount;
    }
    ant.Color = 0;
    RGN_Put(static_cast<double>(ant.Pattern + static_cast<float>(ant.PatternBase)), *this,
            PixelToTwipsX(TwipsToPixelX(ant.PosX)), GroundY);
  }
  RGN_Update(*this);
}

void Form1::MoveAnts() {
  const float W = tk::ScreenWidth();
  const std::int32_t n = ToInt32(AntCount);
  for (std::int32_t i = 0; i < n; ++i) {
    AntData& ant = Ants.at(static_cast<std::size_t>(i));
    double frame = ant.Pattern + static_cast<float>(ant.PatternBase);
    if (i != MeetA && i != MeetB) {
      ant.PosX = CheckedSub(ant.PosX, ant.Speed);
      if (ant.PosX < -PixelToTwipsX(10) && ant.Speed > 0) ant.PosX = ToInt32(W);
      if (static_cast<double>(W) < static_cast<double>(ant.PosX) && ant.Speed < 0)
        ant.PosX = -PixelToTwipsX(10);
      ant.Pattern = ant.Pattern + 1;
      if (ant.Speed > 0 && ant.Pattern >= PatternCount) ant.Pattern = 0;
      if (ant.Speed < 0 && ant.Pattern >= 2 * PatternCount) ant.Pattern = PatternCount;
      frame = ant.Pattern + static_cast<float>(ant.PatternBase);
    } else {
      // The standing pair twitches: frame n and its greeting variant n + 6.
      frame += 6 * ((MeetTimer / 4) % 2);
    }
    RGN_Put(frame, *this, PixelToTwipsX(TwipsToPixelX(ant.PosX)), GroundY);
  }
  RGN_Update(*this);
}

void Form1::CheckEncounters() {
  if (static_cast<double>(MeetA) != static_cast<double>(AntCount)) {
    MeetTimer = CheckedSub(MeetTimer, 1);
    if (MeetTimer == 0) {
      ReleaseSpritePictures();
      MeetA = ToInt32(AntCount);
      MeetB = ToInt32(AntCount);
    }
    return;
  }
  const auto front = [](const AntData& a) {
    const std::int32_t px = TwipsToPixelX(a.PosX);
    return a.Speed > 0 ? px : CheckedAdd(px, 25);
  };
  const auto heading = [](const AntData& a) { return a.Speed > 0 ? 0 : 1; };
  const std::int32_t n = ToInt32(AntCount);
  bool found = false;
  std::int32_t a = 0;
  std::int32_t b = 0;
  for (std::int32_t i = 0; i <= n - 2; ++i) {
    const AntData& ai = Ants.at(static_cast<std::size_t>(i));
    const std::int32_t fi = front(ai);
    const int hi = heading(ai);
    for (std::int32_t j = i; j <= n - 1; ++j) {
      const AntData& aj = Ants.at(static_cast<std::size_t>(j));
      // Last matching pair in loop order wins.
      if (CheckedSub(fi, front(aj)) / 2 == 0 && hi != heading(aj)) {
        found = true;
        a = i;
        b = j;
      }
    }
  }
  if (found) {
    MeetA = a;
    MeetB = b;
    MeetTimer = kGreetingTicks;
  }
}

}  // namespace pelto
