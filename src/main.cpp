#include <cstdio>
#include <string_view>

#include "colony/Form1.h"
#include "pelto_version.h"
#include "toolkit/toolkit.h"

namespace {

#ifndef _WIN32
constexpr const char* kUsage =
    "Usage: pelto [OPTION]\n"
    "A colony of little black ants walks along the bottom of the screen, just above\n"
    "the taskbar. A right press on an ant opens its menu; a click on an ant ends\n"
    "the program.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

// What the command line asks for. Every argument is looked at first, so that
// one the program does not know is refused whatever stands beside it.
// -1: start the ants; otherwise the exit status.
int ReadCommandLine(int argc, char** argv) {
  enum class Ask { Run, Help, Version } ask = Ask::Run;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      if (ask == Ask::Run) ask = Ask::Help;
    } else if (arg == "-V" || arg == "--version") {
      if (ask == Ask::Run) ask = Ask::Version;
    } else if (arg == "-session" && i + 1 < argc && argv[i + 1][0] != '\0' &&
               argv[i + 1][0] != '-') {
      // The toolkit registers the program with the X session manager, which
      // restarts it as "pelto -session ID". The colony keeps no state, so
      // there is nothing to restore: a fresh colony starts.
      ++i;
    } else {
      std::fprintf(stderr, "pelto: unknown argument '%s' (pelto --help lists the options)\n",
                   argv[i]);
      return 2;
    }
  }
  if (ask == Ask::Run) return -1;
  std::fputs(ask == Ask::Help ? kUsage : "pelto " PELTO_VERSION "\n", stdout);
  // A full disk or a closed pipe is a failure, not an answer given.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("pelto: cannot write to standard output\n", stderr);
    return 1;
  }
  return 0;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifndef _WIN32
  // The Windows program starts from its shortcut, with no console to answer
  // on, and takes no command line.
  if (const int status = ReadCommandLine(argc, argv); status >= 0) return status;
#endif
  // The toolkit reads options of its own from what it is given (-display,
  // -platform, ...): it gets the program's name and nothing else.
  static char name[] = "pelto";
  char* toolkit_argv[] = {argc > 0 ? argv[0] : name, nullptr};
  int toolkit_argc = 1;
  pelto::tk::Application app(toolkit_argc, toolkit_argv);
  pelto::tk::Get<pelto::Form1>();
  return app.Run();
}
