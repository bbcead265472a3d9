// Shows the version dialog as the popup menu's command does, for screenshots.
// Returns once the dialog is closed.
#include "menu/frm_Version.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  pelto::tk::Application app(argc, argv);
  pelto::tk::Get<pelto::frm_Version>().ShowModal();
  return 0;
}
