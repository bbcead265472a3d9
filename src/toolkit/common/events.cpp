// Event delivery, deferred destruction and unloading, the same on every
// backend.
#include <cstdio>
#include <set>
#include <vector>

#include "toolkit/common/backend_contract.h"
#include "toolkit/common/click.h"
#include "toolkit/toolkit.h"

namespace pelto::tk::detail {

namespace {

int handler_depth = 0;

std::vector<std::unique_ptr<Form>>& Graveyard() {
  static std::vector<std::unique_ptr<Form>> graves;
  return graves;
}

void FlushGraveyard() {
  // Destroying a form may run nothing of ours, but be safe against re-entry.
  while (!Graveyard().empty()) {
    auto graves = std::move(Graveyard());
    graves.clear();
  }
}

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "pelto: %s\n", what);
  End(1);
}

std::set<const Form*>& Unloading() {
  static std::set<const Form*> forms;
  return forms;
}

}  // namespace

HandlerScope::HandlerScope() { ++handler_depth; }
HandlerScope::~HandlerScope() {
  if (--handler_depth == 0) FlushGraveyard();
}

void Guard(const std::function<void()>& fn) {
  HandlerScope scope;
  try {
    fn();
  } catch (const std::exception& e) {
    Fatal(e.what());
  } catch (...) {
    Fatal("unknown error");
  }
}

void Bury(std::unique_ptr<Form> form) {
  if (handler_depth == 0) {
    form.reset();
  } else {
    Graveyard().push_back(std::move(form));
  }
}

bool& MainLoopRunning() {
  static bool running = false;
  return running;
}

void RunLoad(Form& form) {
  Form* f = &form;
  Guard([f] { f->Load(); });
}

void EndSession() {
  Guard([] {
    for (Form* f : Forms()) Unload(*f, UnloadMode::AppWindows);
  });
}

void CloseRequested(Form& form, FormBorder border) {
  // The program decides about its windows itself.
  if (border != FormBorder::None && form.Visible()) {
    Guard([&form] { Unload(form, UnloadMode::ControlMenu); });
  } else {
    // A close request to a window the user cannot close ends the session
    // of the whole program, as a shutdown would.
    EndSession();
  }
}

}  // namespace pelto::tk::detail

namespace pelto::tk {

bool Unload(Form& form, UnloadMode mode) {
  if (!detail::IsListed(form)) return false;
  if (!detail::Unloading().insert(&form).second) return false;  // already on its way
  bool cancel = false;
  {
    // Forms its handler unloads in turn stay alive until this call is done.
    detail::HandlerScope scope;
    try {
      form.QueryUnload(cancel, mode);
    } catch (...) {
      detail::Unloading().erase(&form);
      throw;
    }
  }
  detail::Unloading().erase(&form);
  if (cancel) return false;
  if (!detail::IsListed(form)) return true;  // its handler unloaded it already
  detail::Clicks().Forget(form);
  // Nothing of an unloaded form may fire while it waits to be destroyed.
  for (std::size_t i = 0; i < form.Controls().Count(); ++i)
    if (auto* t = dynamic_cast<Timer*>(&form.Controls()[i])) t->SetEnabled(false);
  backend::Dismiss(form);
  detail::Bury(detail::Delist(form));
  // With no form left the program is done, as when the last window closes.
  if (Forms().empty() && detail::MainLoopRunning()) backend::QuitMainLoop();
  return true;
}

}  // namespace pelto::tk
