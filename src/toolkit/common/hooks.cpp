// The queues of tk::testing's hooks; each backend runs them when its popup
// menu or modal window is up.
#include "toolkit/common/backend_contract.h"
#include "toolkit/testing.h"

namespace tk::detail {

std::deque<std::function<void(testing::PopupView&)>>& PopupHooks() {
  static std::deque<std::function<void(testing::PopupView&)>> hooks;
  return hooks;
}

std::deque<std::function<void()>>& ModalHooks() {
  static std::deque<std::function<void()>> hooks;
  return hooks;
}

}  // namespace tk::detail

namespace tk::testing {

void WhenPopupOpens(std::function<void(PopupView&)> act) {
  detail::PopupHooks().push_back(std::move(act));
}

void WhenModalOpens(std::function<void()> act) { detail::ModalHooks().push_back(std::move(act)); }

}  // namespace tk::testing
