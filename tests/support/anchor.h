// A form that stays loaded for the whole run, and a fixture that leaves only
// it behind: dropping to no form at all is the end of the program to the
// toolkit, after which no modal loop runs any more.
#pragma once

#include <gtest/gtest.h>

#include "toolkit/toolkit.h"

namespace pelto::test_support {

// Whether the anchor refuses its closing request too, for suites whose code
// unloads "every other form" on its own.
inline bool& AnchorStays() {
  static bool stays = false;
  return stays;
}

class Anchor : public tk::Form {
 public:
  Anchor() : tk::Form("Anchor") {}
  void QueryUnload(bool& cancel, tk::UnloadMode) override { cancel = AnchorStays(); }
};

inline bool IsAnchor(const tk::Form* f) { return f->Name() == "Anchor"; }

inline void UnloadAllButAnchor() {
  for (tk::Form* f : tk::Forms())
    if (!IsAnchor(f)) tk::Unload(*f);
}

class AnchoredTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tk::Get<Anchor>();
    UnloadAllButAnchor();
  }
  void TearDown() override { UnloadAllButAnchor(); }
};

}  // namespace pelto::test_support
