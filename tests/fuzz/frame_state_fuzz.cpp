// The frame-state text: any text reads the same in the C and a German
// locale, each field as the C library reads the longest decimal number at
// its start; a written handle and mode come back exactly.
#include <fuzzer/FuzzedDataProvider.h>

#include <locale.h>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/arith.h"
#include "rgn/mod_RGN_Proc.h"

namespace pelto {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "frame_state_fuzz: %s for \"%s\"\n", what, text.c_str());
  std::abort();
}

bool Digit(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// The field as glibc's strtod reads it in the C locale, limited to what the
// engine takes for a number: blanks, a sign, digits with at most one point,
// an exponent.
double Reference(std::string_view s) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  std::size_t k = i;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  std::size_t digits = 0;
  while (Digit(s, k)) ++k, ++digits;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (Digit(s, k)) ++k, ++digits;
  }
  if (digits == 0) return 0;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    std::size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    if (Digit(s, e)) {
      while (Digit(s, e)) ++e;
      k = e;
    }
  }
  const std::string number(s.substr(i, k - i));
  return strtod_l(number.c_str(), nullptr, c_locale);
}

struct Outcome {
  enum { Read, NoComma, Overflow } how;
  mod_RGN_Proc::FrameState st;
};

Outcome ReadIn(const char* locale, const std::string& text) {
  std::setlocale(LC_NUMERIC, locale);
  try {
    return {Outcome::Read, mod_RGN_Proc::ReadFrameState(text)};
  } catch (const InvalidArgumentError&) {
    return {Outcome::NoComma, {}};
  } catch (const OverflowError&) {
    return {Outcome::Overflow, {}};
  }
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}  // namespace

}  // namespace pelto

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelto;
  FuzzedDataProvider in(data, size);
  // A handle and a mode as text, read back.
  const auto handle = in.ConsumeIntegral<std::int32_t>();
  double mode = in.ConsumeFloatingPoint<double>();
  if (!std::isfinite(mode)) mode = 0;
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, mode).ptr;
  const std::string written = std::to_string(handle) + "," + std::string(buf, end);
  const Outcome back = ReadIn("de_DE.UTF-8", written);
  if (back.how != Outcome::Read || back.st.pending != handle || back.st.mode != mode)
    Fail("a written state did not come back", written);

  // Any text.
  const std::string text = in.ConsumeRemainingBytesAsString();
  const Outcome c = ReadIn("C", text);
  const Outcome de = ReadIn("de_DE.UTF-8", text);
  if (c.how != de.how || c.st.pending != de.st.pending || !Same(c.st.mode, de.st.mode))
    Fail("the locale changed the reading", text);

  const std::size_t comma = text.find(',');
  if (comma == std::string::npos) {
    if (c.how != Outcome::NoComma) Fail("no comma but no error", text);
    return 0;
  }
  const double pending = std::nearbyint(Reference(std::string_view(text).substr(0, comma)));
  if (!(pending >= INT32_MIN && pending <= INT32_MAX)) {
    if (c.how != Outcome::Overflow) Fail("a pending handle out of range was taken", text);
    return 0;
  }
  if (c.how != Outcome::Read || c.st.pending != static_cast<std::int32_t>(pending))
    Fail("the pending handle differs", text);
  if (!Same(c.st.mode, Reference(std::string_view(text).substr(comma + 1))))
    Fail("the mode differs", text);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    std::fprintf(stderr, "frame_state_fuzz: the de_DE.UTF-8 locale is missing (scripts/setup)\n");
    std::exit(1);
  }
  return 0;
}
