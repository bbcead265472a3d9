// What the X11 files share of xcb: Qt's connection, atoms, the screen.
#pragma once

#include <xcb/xcb.h>

#include <optional>

class QRect;

namespace pelto::tk::qt::x11 {

// Qt's own connection, or null where Qt does not run on X11.
xcb_connection_t* Connection();
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

// The X screen the program's windows live on: the one DISPLAY names
// (":0.1" is a server's second screen), where Qt puts them.
const xcb_screen_t* ProgramScreen(xcb_connection_t* c);
int ProgramScreenNumber();

// The work area the docks' struts leave of the screen (native pixels), for
// window managers that publish no _NET_WORKAREA; nothing where one is
// published or no dock reserves a strip.
std::optional<QRect> StrutWorkArea(xcb_connection_t* c, const xcb_screen_t* screen);

}  // namespace pelto::tk::qt::x11
