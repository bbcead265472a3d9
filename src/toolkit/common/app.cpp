// The application's name and its end, and what every modal view does on
// every backend: it keeps its caller's forms alive and takes the mouse.
#include <cstdio>
#include <cstdlib>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/toolkit.h"

namespace pelto::tk {

std::string AppTitle() { return "pelto"; }

void MsgBox(const std::string& text) {
  detail::HandlerScope scope;
  detail::Clicks().Cancel();  // the box takes the mouse
  backend::ShowMessageBox(AppTitle(), text);
}

void Form::ShowModal() {
  detail::HandlerScope scope;  // keeps this form alive until the call returns
  detail::Clicks().Cancel();   // the dialog takes the mouse
  backend::RunModal(*this);
}

// The chosen entry's OnClick runs after the menu is gone.
void Form::PopupMenu(Menu& menu) {
  detail::HandlerScope scope;
  detail::Clicks().Cancel();  // the menu takes the mouse
  Menu* chosen = backend::TrackPopupMenu(*this, menu);
  if (chosen != nullptr && chosen->OnClick) chosen->OnClick();
}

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

}  // namespace pelto::tk
