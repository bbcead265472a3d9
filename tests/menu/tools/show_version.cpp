// Shows the version dialog as the popup menu's command does, for screenshots.
// Returns once the dialog is closed.
#include "menu/frm_Version.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  tk::Application app(argc, argv);
  tk::Get<frm_Version>().ShowModal();
  return 0;
}
