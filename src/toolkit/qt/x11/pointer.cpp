// The pointer's buttons as the X server has them.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

#include "toolkit/qt/x11/connection.h"
#include "toolkit/qt/x11/x11.h"

namespace pelto::tk::qt::x11 {

bool PointerButtonDown() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return false;
  const xcb_screen_t* screen = ProgramScreen(c);
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
  if (reply == nullptr) return false;
  constexpr std::uint16_t kButtons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                     XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;
  const bool down = (reply->mask & kButtons) != 0;
  free(reply);
  return down;
}

}  // namespace pelto::tk::qt::x11
