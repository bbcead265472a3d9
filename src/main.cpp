#include "colony/Form1.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  pelto::tk::Application app(argc, argv);
  pelto::tk::Get<pelto::Form1>();
  return app.Run();
}
