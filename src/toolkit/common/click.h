// What a click is, decided once for every backend. A person holds the button
// for a tenth of a second or more while the ants walk on, so the release
// rarely lands on the ant that was pressed: a click is the press that reached
// the window and the release of the same button, wherever it lands, as long
// as the pointer has not moved far enough to count as a drag.
#pragma once

#include "toolkit/toolkit.h"

namespace pelto::tk::detail {

// How far, in pixels, the pointer may move across and down between press and
// release and still click: the platform's drag threshold.
struct DragSlop {
  int x = 0;
  int y = 0;
};

// The one mouse's press in progress. Backends feed it their presses and
// releases and act on what Release says.
class ClickTracker {
 public:
  // A press of `button` (tk::kLeftButton …) reached `form` at (x, y), in the
  // form's client pixels. A press of another button replaces it.
  void Press(const Form& form, int button, int x, int y);
  // A release reached `form`: true when it makes the press a click, that is
  // the left button pressed on this form and not dragged beyond `slop`.
  // The press is over either way.
  bool Release(const Form& form, int button, int x, int y, DragSlop slop);
  // Something else took the mouse (a popup, a modal window): no click.
  void Cancel();
  // The form goes away; a press on it can no longer click.
  void Forget(const Form& form);

 private:
  const Form* form_ = nullptr;
  int button_ = 0;
  int x_ = 0;
  int y_ = 0;
};

ClickTracker& Clicks();

}  // namespace pelto::tk::detail
