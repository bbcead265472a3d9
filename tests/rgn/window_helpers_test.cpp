// The engine's window helpers: unloading every form but one, and putting a
// form above the others.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine_support.h"
#include "rgn/mod_RGN_UserFunction.h"
#include "support/topmost.h"
#include "toolkit/testing.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using mod_RGN_UserFunction::UnloadOtherForms;
using WindowHelpersTest = rgntest::EngineTest;
using WindowHelpersDeathTest = rgntest::EngineTest;

std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Runs in a probe form's closing request, if set for its name.
std::function<void(const std::string&)>& OnUnload() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

template <char N>
class Probe : public tk::Form {
 public:
  Probe() : tk::Form(std::string("Probe") + N) {}
  void QueryUnload(bool&, tk::UnloadMode) override {
    Log().push_back(Name());
    if (OnUnload()) OnUnload()(Name());
  }
};

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += " " + n;
  return out;
}

// What one call did, as the child process reports it: the closing requests
// in the order they ran, then the forms still loaded.
std::string Report() {
  std::vector<std::string> left;
  for (tk::Form* f : tk::Forms()) left.push_back(f->Name());
  return "unloaded:" + Joined(Log()) + "; left:" + Joined(left) + "\n";
}

// Dropping to no form is the end of the program to the toolkit, so every
// case runs in a process of its own without the suite's anchor.
void OnlyTheseForms(const std::function<void()>& load) {
  rgntest::AnchorStays() = false;
  rgntest::UnloadAll();
  tk::Unload(tk::Get<rgntest::Anchor>());
  load();
  Log().clear();
}

TEST_F(WindowHelpersDeathTest, UnloadOtherFormsUnloadsTheRestInLoadOrder) {
  struct Case {
    std::string what;
    std::function<void(const std::string&)> hook;
    std::string report;
  };
  const std::vector<Case> cases = {
      {"plain", nullptr, "unloaded: ProbeA ProbeB ProbeC; left: ProbeK\n"},
      {"a handler unloads a later form",
       [](const std::string& name) {
         if (name == "ProbeA") tk::Unload(tk::Get<Probe<'C'>>());
       },
       "unloaded: ProbeA ProbeC ProbeB; left: ProbeK\n"},
      {"a handler unloads all others itself",
       [](const std::string& name) {
         if (name == "ProbeA") UnloadOtherForms("ProbeA");
       },
       "unloaded: ProbeA ProbeK ProbeB ProbeC; left:\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_EXIT(
        {
          OnlyTheseForms([] {
            tk::Get<Probe<'A'>>();
            tk::Get<Probe<'K'>>();
            tk::Get<Probe<'B'>>();
            tk::Get<Probe<'C'>>();
          });
          OnUnload() = k.hook;
          UnloadOtherForms("ProbeK");
          std::fputs(Report().c_str(), stderr);
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), k.report);
  }
}

TEST_F(WindowHelpersDeathTest, UnloadOtherFormsWithTheOnlyFormsNameUnloadsNothing) {
  EXPECT_EXIT(
      {
        OnlyTheseForms([] { tk::Get<Probe<'K'>>(); });
        UnloadOtherForms("ProbeK");
        std::fputs(Report().c_str(), stderr);
        UnloadOtherForms("probek");  // names compare exactly
        std::fputs(Report().c_str(), stderr);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "unloaded:; left: ProbeK\nunloaded: ProbeK; left:\n");
}

TEST_F(WindowHelpersTest, SetTopMostShowsAHiddenFormAboveTheOthersWhereItIs) {
  test_support::ExpectTopmostShowsItWhereItIs(tk::Get<rgntest::Canvas>(),
                                              mod_RGN_UserFunction::SetTopMost);
}

}  // namespace

}  // namespace pelto
