// The colony's pseudo-random sequence: uniform values in [0, 1).
#pragma once

#include <cstdint>

namespace pelto::colony {

// Starts the sequence afresh from a seed (the clock, once per run).
void Randomize(std::uint64_t seed);
// The next value of the sequence, in [0, 1).
double Rnd();

}  // namespace pelto::colony
