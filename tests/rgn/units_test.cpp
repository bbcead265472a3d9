// The integer rules and the twips/pixel conversions built on them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/arith.h"
#include "rgn/units.h"

namespace pelto {

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The call is stored and not made while the list is built, so that it runs in the loop, under the
// trace that names it.
struct Case {
  std::string what;
  std::function<std::int32_t()> call;
  std::int32_t expected;
};

// TwipsToPixel rounds both the twips and the factor to integers, half to even, and then cuts the
// quotient toward zero. PixelToTwips multiplies by the factor as it is and rounds the product. At
// 7.5 the two are therefore not inverse: 3 pixels make 22.5, so 22 twips, and 22 divided by 8
// gives 2 pixels.
TEST(Units, ConversionsRoundHalfToEvenAndTruncateTheQuotient) {
  // Snapping goes to pixels and back: 100 twips at 15 are 6 whole pixels, so 90 twips, and -100
  // gives -90 because the quotient is cut toward zero. CanvasHeight adds its two pixel counts
  // before it multiplies: 41 and 20 at 7.5 make 457.5, which goes to 458, while 63 pixels make
  // 472.5, which goes to 472.
  const std::vector<Case> cases = {
      // Rounding to 32-bit integers.
      {"ToInt32(2.5)", [] { return ToInt32(2.5); }, 2},
      {"ToInt32(3.5)", [] { return ToInt32(3.5); }, 4},
      {"ToInt32(-2.5)", [] { return ToInt32(-2.5); }, -2},
      {"ToInt32(-3.5)", [] { return ToInt32(-3.5); }, -4},
      {"ToInt32(2.5000001)", [] { return ToInt32(2.5000001); }, 3},
      {"ToInt32(max)", [] { return ToInt32(2147483647.0); }, kMax},
      {"ToInt32(min - 0.5) goes to the even min", [] { return ToInt32(-2147483648.5); }, kMin},
      {"FloorToInt(0.999)", [] { return FloorToInt(0.999); }, 0},
      {"FloorToInt(-0.001)", [] { return FloorToInt(-0.001); }, -1},
      {"FloorToInt(2147483647.9)", [] { return FloorToInt(2147483647.9); }, kMax},
      {"IntDiv(-7, 2)", [] { return IntDiv(-7, 2); }, -3},
      {"IntDiv(7, 2.5): divisor to 2", [] { return IntDiv(7, 2.5); }, 3},
      {"IntDiv(min, 1)", [] { return IntDiv(kMin, 1); }, kMin},
      // Horizontal factor 15.
      {"TwipsToPixel(44, 15)", [] { return units::TwipsToPixel(44, 15.0f); }, 2},
      {"TwipsToPixel(45, 15)", [] { return units::TwipsToPixel(45, 15.0f); }, 3},
      {"TwipsToPixel(-44, 15) truncates", [] { return units::TwipsToPixel(-44, 15.0f); }, -2},
      {"TwipsToPixel(22.5, 15): 22 first", [] { return units::TwipsToPixel(22.5, 15.0f); }, 1},
      {"TwipsToPixel(37.5, 15): 38 first", [] { return units::TwipsToPixel(37.5, 15.0f); }, 2},
      {"snap 100 at 15", [] { return units::PixelToTwips(units::TwipsToPixel(100, 15.0f), 15.0f); },
       90},
      {"snap -100 at 15",
       [] { return units::PixelToTwips(units::TwipsToPixel(-100, 15.0f), 15.0f); }, -90},
      {"PixelToTwips(34, 15)", [] { return units::PixelToTwips(34, 15.0f); }, 510},
      {"CanvasHeight(40 + 20, 15)", [] { return units::CanvasHeight(40, 20, 15.0f); }, 900},
      // Factor 7.5: divisions go by 8, products round to even.
      {"TwipsToPixel(16, 7.5)", [] { return units::TwipsToPixel(16, 7.5f); }, 2},
      {"TwipsToPixel(15, 7.5)", [] { return units::TwipsToPixel(15, 7.5f); }, 1},
      {"TwipsToPixel(-17, 7.5)", [] { return units::TwipsToPixel(-17, 7.5f); }, -2},
      {"PixelToTwips(3, 7.5)", [] { return units::PixelToTwips(3, 7.5f); }, 22},
      {"PixelToTwips(5, 7.5)", [] { return units::PixelToTwips(5, 7.5f); }, 38},
      {"CanvasHeight(61 pixels, 7.5)", [] { return units::CanvasHeight(41, 20, 7.5f); }, 458},
      {"CanvasHeight(63 pixels, 7.5)", [] { return units::CanvasHeight(43, 20, 7.5f); }, 472},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.expected);
  }
}

// The range is checked on intermediate values too. 3e9 twips at 15 would be 200000000 pixels,
// which fits, but the twips must fit 32 bits before the division. IntDiv(min, -1) fails on its
// result, 2147483648, one more than the largest integer.
TEST(Units, ResultsBeyondThirtyTwoBitsAreErrors) {
  // The two CanvasHeight rows fail at different steps: the first when the pixels are added, the
  // second when 200000000 times 15 gives 3e9.
  const std::vector<std::pair<std::string, std::function<void()>>> overflow = {
      {"ToInt32(max + 0.5) goes to the even max + 1", [] { ToInt32(2147483647.5); }},
      {"ToInt32(min - 1)", [] { ToInt32(-2147483649.0); }},
      {"ToInt32(NaN)", [] { ToInt32(std::nan("")); }},
      {"ToInt32(inf)", [] { ToInt32(HUGE_VAL); }},
      {"FloorToInt(min - 0.5)", [] { FloorToInt(-2147483648.5); }},
      {"CheckedAdd(max, 1)", [] { CheckedAdd(kMax, 1); }},
      {"CheckedAdd(min, -1)", [] { CheckedAdd(kMin, -1); }},
      {"IntDiv(min, -1)", [] { IntDiv(kMin, -1); }},
      {"TwipsToPixel(3e9, 15)", [] { units::TwipsToPixel(3e9, 15.0f); }},
      {"PixelToTwips(2e8, 15)", [] { units::PixelToTwips(2e8, 15.0f); }},
      {"CanvasHeight pixel sum", [] { units::CanvasHeight(kMax, 1, 15.0f); }},
      {"CanvasHeight product", [] { units::CanvasHeight(200000000, 0, 15.0f); }},
  };
  for (const auto& [what, call] : overflow) {
    SCOPED_TRACE(what);
    // Another type of exception fails the case as well, so a zero divisor cannot pass for an
    // overflow.
    EXPECT_THROW(call(), OverflowError);
  }
  // A factor that rounds to 0 cannot divide.
  EXPECT_THROW(units::TwipsToPixel(15, 0.4f), DivisionByZeroError);
  // Half goes to the even 0, so 0.5 is no divisor, although 7 / 0.5 is 14 in real numbers.
  EXPECT_THROW(IntDiv(7, 0.5), DivisionByZeroError);
}

}  // namespace

}  // namespace pelto
