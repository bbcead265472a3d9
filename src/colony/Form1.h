// The main window: owns the colony, its tick and the mouse on the ants.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "colony/AntData.h"
#include "toolkit/toolkit.h"

namespace pelto {

class Form1 : public tk::Form {
 public:
  Form1();

  float PatternCount = 0;
  float AntCount = 0;
  std::array<float, 5> AntCountChoices{};
  std::int32_t GroundY = 0;
  std::int32_t MeetA = 0;
  std::int32_t MeetB = 0;
  std::int32_t MeetTimer = 0;
  std::vector<AntData> Ants;

  tk::Timer& Timer1;

  void CreateAnts();
  void MoveAnts();
  void CheckEncounters();
  // After a change of the desktop, lays the canvas out and works the ground
  // line out again, as at start; the ants stay where they are.
  void FollowDesktop();

  void Load() override;
  void Click() override;
  void MouseDown(int button, int shift, float x, float y) override;
  void Timer1_Timer();

 private:
  std::uint64_t desktop_seen_ = 0;  // the desktop's changes laid out for
};

}  // namespace pelto
