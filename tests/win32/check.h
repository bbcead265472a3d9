// A few lines of test harness: the smoke test runs where GoogleTest is not
// built (the cross-build), and needs no more than counted checks.
#pragma once

#include <cstdio>

namespace pelto::smoke {

inline int& Failures() {
  static int n = 0;
  return n;
}
inline int& Checks() {
  static int n = 0;
  return n;
}

}  // namespace pelto::smoke

#define CHECK(cond)                                                 \
  do {                                                              \
    ++pelto::smoke::Checks();                                       \
    if (!(cond)) {                                                  \
      ++pelto::smoke::Failures();                                   \
      std::printf("FAILED %s:%d: %s\n", __FILE__, __LINE__, #cond); \
    }                                                               \
  } while (0)

namespace pelto {

// The checks of each file; the resource checks read the program's own exe.
void CheckSurfaces();
void CheckForms();
void CheckPopupFocus();
void CheckDesktopChanges();
void CheckResources(const wchar_t* exe);

}  // namespace pelto
