#include "colony/Form1.h"
#include "toolkit/toolkit.h"

int main(int argc, char** argv) {
  tk::Application app(argc, argv);
  tk::Get<Form1>();
  return app.Run();
}
