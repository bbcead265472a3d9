// Writes the built-in program icon to the .ico file named on the command line.
// Built and run on the build machine (for the Windows resources and
// scripts/render-icon), so the icon file is always the one the program draws.
#include <cstdio>
#include <fstream>

#include "assets/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT.ico\n", argv[0]);
    return 2;
  }
  const auto ico = assets::ProgramIconIco();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(ico.data()), static_cast<std::streamsize>(ico.size()));
  return out ? 0 : 1;
}
