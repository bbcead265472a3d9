// The application's name and its end, the same on every backend.
#include <cstdio>
#include <cstdlib>

#include "toolkit/common/backend_contract.h"
#include "toolkit/toolkit.h"

namespace tk {

std::string AppTitle() { return "pelto"; }

void End(int status) {
  std::fflush(nullptr);
  // The window system takes every window of the process down with it.
  std::_Exit(status);
}

int Application::Run() {
  if (Forms().empty()) return 0;
  detail::MainLoopRunning() = true;
  const int status = backend::RunMainLoop();
  detail::MainLoopRunning() = false;
  return status;
}

}  // namespace tk
