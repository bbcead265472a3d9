// Runs every check and reports; exits non-zero when any failed.
#include <windows.h>

#include <string>

#include "check.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  using namespace pelto;
  tk::Application app(argc, argv);
  CheckSurfaces();
  CheckForms();
  CheckPopupFocus();
  CheckDesktopChanges();

  wchar_t self[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring exe(self);
  exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"pelto.exe";
  CheckResources(exe.c_str());

  std::printf("%d checks, %d failed\n", smoke::Checks(), smoke::Failures());
  return smoke::Failures() == 0 ? 0 : 1;
}
