// The program's integer rules, in one place: conversions to 32-bit integers
// round half to even, random values go down with Floor, twips-to-pixel
// division rounds both operands and then truncates, and 32-bit overflow is an
// error, never a silent wrap.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace pelto {

class OverflowError : public std::overflow_error {
 public:
  OverflowError() : std::overflow_error("Overflow") {}
};

class OutOfRangeError : public std::out_of_range {
 public:
  OutOfRangeError() : std::out_of_range("Subscript out of range") {}
};

class InvalidArgumentError : public std::invalid_argument {
 public:
  explicit InvalidArgumentError(const std::string& what = "Invalid procedure call or argument")
      : std::invalid_argument(what) {}
};

class DivisionByZeroError : public std::domain_error {
 public:
  DivisionByZeroError() : std::domain_error("Division by zero") {}
};

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// A value converted to a 32-bit signed integer, rounding half to even.
inline std::int32_t ToInt32(double v) {
  const double r = RoundHalfEven(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw OverflowError();
  return static_cast<std::int32_t>(r);
}

// The same for a 16-bit signed integer.
inline std::int16_t ToInt16(double v) {
  const double r = RoundHalfEven(v);
  if (!(r >= -32768.0 && r <= 32767.0)) throw OverflowError();
  return static_cast<std::int16_t>(r);
}

// Largest whole number not above v, as a 32-bit integer.
inline std::int32_t FloorToInt(double v) {
  const double r = std::floor(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw OverflowError();
  return static_cast<std::int32_t>(r);
}

// Integer division: both operands rounded half to even, the quotient
// truncated toward zero.
inline std::int32_t IntDiv(double a, double b) {
  const std::int64_t n = ToInt32(a);
  const std::int64_t d = ToInt32(b);
  if (d == 0) throw DivisionByZeroError();
  const std::int64_t q = n / d;  // only INT32_MIN / -1 leaves the range
  if (q > std::numeric_limits<std::int32_t>::max()) throw OverflowError();
  return static_cast<std::int32_t>(q);
}

inline std::int32_t CheckedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_add_overflow(a, b, &r)) throw OverflowError();
  return r;
}

inline std::int32_t CheckedSub(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) throw OverflowError();
  return r;
}

inline std::int32_t CheckedMul(std::int32_t a, std::int32_t b) {
  std::int32_t r;
  if (__builtin_mul_overflow(a, b, &r)) throw OverflowError();
  return r;
}

}  // namespace pelto
