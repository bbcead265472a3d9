#include "toolkit/common/click.h"

#include <cstdlib>

namespace pelto::tk::detail {

void ClickTracker::Press(const Form& form, int button, int x, int y) {
  form_ = &form;
  button_ = button;
  x_ = x;
  y_ = y;
}

bool ClickTracker::Release(const Form& form, int button, int x, int y, DragSlop slop) {
  const bool same = form_ == &form && button_ == button;
  const bool click =
      same && button == kLeftButton && std::abs(x - x_) <= slop.x && std::abs(y - y_) <= slop.y;
  if (same) Cancel();
  return click;
}

void ClickTracker::Cancel() {
  form_ = nullptr;
  button_ = 0;
}

void ClickTracker::Forget(const Form& form) {
  if (form_ == &form) Cancel();
}

ClickTracker& Clicks() {
  static ClickTracker tracker;
  return tracker;
}

}  // namespace pelto::tk::detail
