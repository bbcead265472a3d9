// The queues of tk::testing's hooks: a modal window's run from its loop once
// it is up, a popup menu's handed to the backend, which shows it the menu.
#include "toolkit/common/backend_contract.h"
#include "toolkit/testing.h"

namespace pelto::tk::detail {

namespace {

std::deque<std::function<void(testing::PopupView&)>>& PopupHooks() {
  static std::deque<std::function<void(testing::PopupView&)>> hooks;
  return hooks;
}

std::deque<std::function<void()>>& ModalHooks() {
  static std::deque<std::function<void()>> hooks;
  return hooks;
}

}  // namespace

std::function<void(testing::PopupView&)> NextPopupHook() {
  if (PopupHooks().empty()) return {};
  auto hook = std::move(PopupHooks().front());
  PopupHooks().pop_front();
  return hook;
}

void RunModalHook() {
  if (ModalHooks().empty()) return;
  auto hook = std::move(ModalHooks().front());
  ModalHooks().pop_front();
  backend::Post(std::move(hook));
}

}  // namespace pelto::tk::detail

namespace pelto::tk::testing {

void WhenPopupOpens(std::function<void(PopupView&)> act) {
  detail::PopupHooks().push_back(std::move(act));
}

void WhenModalOpens(std::function<void()> act) { detail::ModalHooks().push_back(std::move(act)); }

}  // namespace pelto::tk::testing
