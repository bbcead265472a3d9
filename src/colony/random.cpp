#include "colony/random.h"

#include <random>

namespace pelto::colony {

namespace {
std::mt19937_64& Engine() {
  static std::mt19937_64 engine(0);
  return engine;
}
}  // namespace

void Randomize(std::uint64_t seed) { Engine().seed(seed); }

double Rnd() {
  // 53 random bits: every value is exact and strictly below 1.
  return static_cast<double>(Engine()() >> 11) * 0x1.0p-53;
}

}  // namespace pelto::colony
