// One ant of the colony.
#pragma once

#include <cstdint>

namespace pelto {

struct AntData {
  std::int32_t PosX = 0;   // left edge of the sprite, twips from the screen's left
  std::int32_t Speed = 0;  // twips per tick; positive walks left, negative right
  float Pattern = 0;       // walking frame: 0-2 walking left, 3-5 walking right
  std::int32_t Color = 0;  // kept black; frames are drawn from their pictures
  std::int32_t PatternBase = 0;
};

}  // namespace pelto
