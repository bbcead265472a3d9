// libpelto_wl_fault: preloaded into the program by the Wayland tests, it
// puts faults on the program's own Wayland connection (the layer surface's;
// Qt's is an X11 one), as a compositor or a busy machine would:
//   PELTO_WL_SNDBUF=BYTES  the connection's socket buffer that small, so a
//                          compositor that stops reading soon leaves it full
//   PELTO_WL_CUT=FILE      the connection shut down once FILE exists, as when
//                          the compositor drops the client
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern "C" wl_display* wl_display_connect(const char* name) {
  using Connect = wl_display* (*)(const char*);
  static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "wl_display_connect"));
  wl_display* display = real(name);
  if (display == nullptr) return display;
  const int fd = wl_display_get_fd(display);
  if (const char* bytes = std::getenv("PELTO_WL_SNDBUF")) {
    const int n = std::atoi(bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &n, sizeof n);
  }
  if (const char* file = std::getenv("PELTO_WL_CUT")) {
    std::thread([fd, path = std::string(file)] {
      while (access(path.c_str(), F_OK) != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      shutdown(fd, SHUT_RDWR);
    }).detach();
  }
  return display;
}
