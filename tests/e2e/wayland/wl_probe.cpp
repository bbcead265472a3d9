// pelto_wl_probe: the Wayland tests' hands and a native window to click.
//
// On a Wayland desktop only the compositor knows what the screen shows and
// where the pointer is, so these go through it: a pointer that the compositor
// takes for a real one (wlroots' virtual pointer, KWin's fake input), a
// native Wayland window that reports the presses it gets, and KWin's own
// screenshot (sway's comes from grim).
//
//   wl_probe window RRGGBB      a maximised window of one colour; prints
//                               "ready W H", then "press X Y BUTTON" per press,
//                               and "enter X Y", "motion X Y", "leave" as the
//                               pointer comes, moves and goes
//   wl_probe pointer [W H]      reads lines "move X Y", "down B", "up B"
//                               (B: 1 left, 3 right) and answers each with "ok";
//                               X Y in a screen W H wide and high (the output's
//                               mode unless given: a scaled output's differs)
//   wl_probe kwin-shot OUT.ppm [native]
//                               the whole screen, through KWin's ScreenShot2 (native:
//                               in the output's own pixels, not its clients')
//   wl_probe mutter-pointer     the pointer's lines, through mutter's remote desktop
//   wl_probe unscale IN.ppm SCALE OUT.ppm Y0 RRGGBB...
//                               a screenshot of an output scaled by SCALE back to the
//                               screen's pixels (one at each pixel's middle); prints
//                               "foreign=N ragged=M" for the screen's rows from Y0 on:
//                               pixels of none of the colours, and (a whole SCALE)
//                               blocks of a pixel not all alike
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake-input-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace pelto {

namespace {

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "wl_probe: %s\n", why.c_str());
  std::exit(2);
}

struct Globals {
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  wl_output* output = nullptr;
  xdg_wm_base* wm = nullptr;
  zwlr_virtual_pointer_manager_v1* virtual_pointers = nullptr;
  org_kde_kwin_fake_input* fake_input = nullptr;
  int output_w = 0, output_h = 0;
};
Globals g;

void OutputMode(void*, wl_output*, uint32_t flags, int32_t w, int32_t h, int32_t) {
  if (flags & WL_OUTPUT_MODE_CURRENT) g.output_w = w, g.output_h = h;
}
void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                    const char*, int32_t) {}
void OutputDone(void*, wl_output*) {}
void OutputScale(void*, wl_output*, int32_t) {}
// Events of later versions than we bind are never sent.
const wl_output_listener kOutput = {OutputGeometry, OutputMode, OutputDone,
                                    OutputScale,    nullptr,    nullptr};

void WmPing(void*, xdg_wm_base* wm, uint32_t serial) { xdg_wm_base_pong(wm, serial); }
const xdg_wm_base_listener kWm = {WmPing};

extern const wl_seat_listener kSeat;

void Global(void*, wl_registry* r, uint32_t name, const char* iface, uint32_t version) {
  const std::string i = iface;
  if (i == "wl_compositor")
    g.compositor =
        static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 4));
  else if (i == "wl_shm")
    g.shm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (i == "wl_seat" && !g.seat) {
    g.seat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 5));
    // Its capabilities come with the next roundtrip: listened to from the start.
    wl_seat_add_listener(g.seat, &kSeat, nullptr);
  } else if (i == "wl_output" && !g.output) {
    g.output = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 2));
    wl_output_add_listener(g.output, &kOutput, nullptr);
  } else if (i == "xdg_wm_base") {
    g.wm = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(g.wm, &kWm, nullptr);
  } else if (i == "zwlr_virtual_pointer_manager_v1")
    g.virtual_pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(r, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (i == "org_kde_kwin_fake_input")
    g.fake_input = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(r, name, &org_kde_kwin_fake_input_interface, std::min(version, 4u)));
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

wl_display* Connect() {
  wl_display* d = wl_display_connect(nullptr);
  if (d == nullptr) Die("cannot connect to the Wayland display");
  wl_registry_add_listener(wl_display_get_registry(d), &kRegistry, nullptr);
  wl_display_roundtrip(d);
  wl_display_roundtrip(d);  // the outputs' modes
  return d;
}

// ---- a native window --------------------------------------------------------

struct Window {
  wl_surface* surface = nullptr;
  xdg_surface* xs = nullptr;
  xdg_toplevel* top = nullptr;
  std::uint32_t color = 0;
  int w = 0, h = 0;  // asked for by the last configure
  int shown_w = 0, shown_h = 0;
  bool configured = false;
  double px = 0, py = 0;  // pointer position on the surface
};
Window win;

wl_buffer* Buffer(int w, int h, std::uint32_t color) {
  const int stride = w * 4, size = stride * h;
  const int fd = memfd_create("wl_probe", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) Die("cannot make a shared-memory buffer");
  auto* px =
      static_cast<std::uint32_t*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
  if (px == MAP_FAILED) Die("mmap failed");
  for (int i = 0; i < w * h; ++i) px[i] = 0xFF000000u | color;
  munmap(px, size);
  wl_shm_pool* pool = wl_shm_create_pool(g.shm, fd, size);
  wl_buffer* b = wl_shm_pool_create_buffer(pool, 0, w, h, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  close(fd);
  return b;
}

void TopConfigure(void*, xdg_toplevel*, int32_t w, int32_t h, wl_array*) {
  win.w = w;
  win.h = h;
}
void TopClose(void*, xdg_toplevel*) { std::exit(0); }
const xdg_toplevel_listener kTop = {TopConfigure, TopClose, nullptr, nullptr};

void SurfaceConfigure(void*, xdg_surface* xs, uint32_t serial) {
  xdg_surface_ack_configure(xs, serial);
  const int w = win.w > 0 ? win.w : (g.output_w > 0 ? g.output_w : 1280);
  const int h = win.h > 0 ? win.h : (g.output_h > 0 ? g.output_h : 720);
  if (w != win.shown_w || h != win.shown_h) {
    wl_surface_attach(win.surface, Buffer(w, h, win.color), 0, 0);
    wl_surface_damage(win.surface, 0, 0, w, h);
    win.shown_w = w;
    win.shown_h = h;
  }
  wl_surface_commit(win.surface);
  win.configured = true;
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

// No pointer over the window: the compositor would keep drawing the last one
// another client set, and the screenshots would show it.
void PEnter(void*, wl_pointer* p, uint32_t serial, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  wl_pointer_set_cursor(p, serial, nullptr, 0, 0);
  win.px = wl_fixed_to_double(x);
  win.py = wl_fixed_to_double(y);
  std::printf("enter %d %d\n", static_cast<int>(win.px), static_cast<int>(win.py));
  std::fflush(stdout);
}
// The pointer gone to a surface above this one: the ants, where it rests
// on one of them.
void PLeave(void*, wl_pointer*, uint32_t, wl_surface*) {
  std::printf("leave\n");
  std::fflush(stdout);
}
void PMotion(void*, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) {
  win.px = wl_fixed_to_double(x);
  win.py = wl_fixed_to_double(y);
  std::printf("motion %d %d\n", static_cast<int>(win.px), static_cast<int>(win.py));
  std::fflush(stdout);
}
void PButton(void*, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  const int b = button == BTN_LEFT ? 1 : button == BTN_RIGHT ? 3 : button == BTN_MIDDLE ? 2 : 0;
  std::printf("press %d %d %d\n", static_cast<int>(win.px), static_cast<int>(win.py), b);
  std::fflush(stdout);
}
void PAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PFrame(void*, wl_pointer*) {}
void PAxisSource(void*, wl_pointer*, uint32_t) {}
void PAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
const wl_pointer_listener kPointer = {PEnter, PLeave,      PMotion,   PButton,       PAxis,
                                      PFrame, PAxisSource, PAxisStop, PAxisDiscrete, nullptr};

wl_pointer* pointer = nullptr;
void SeatCaps(void*, wl_seat* seat, uint32_t caps) {
  if ((caps & WL_SEAT_CAPABILITY_POINTER) && pointer == nullptr) {
    pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(pointer, &kPointer, nullptr);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
extern const wl_seat_listener kSeat = {SeatCaps, SeatName};

int CmdWindow(const std::string& rgb) {
  win.color = static_cast<std::uint32_t>(std::stoul(rgb, nullptr, 16)) & 0xFFFFFF;
  wl_display* d = Connect();
  if (!g.compositor || !g.shm || !g.wm) Die("the compositor offers no xdg-shell windows");
  win.surface = wl_compositor_create_surface(g.compositor);
  win.xs = xdg_wm_base_get_xdg_surface(g.wm, win.surface);
  xdg_surface_add_listener(win.xs, &kSurface, nullptr);
  win.top = xdg_surface_get_toplevel(win.xs);
  xdg_toplevel_add_listener(win.top, &kTop, nullptr);
  xdg_toplevel_set_title(win.top, "wl-target");
  xdg_toplevel_set_app_id(win.top, "wl-target");
  xdg_toplevel_set_maximized(win.top);
  wl_surface_commit(win.surface);
  while (!win.configured)
    if (wl_display_dispatch(d) < 0) Die("lost the display");
  wl_display_roundtrip(d);
  std::printf("ready %d %d\n", win.shown_w, win.shown_h);
  std::fflush(stdout);
  while (wl_display_dispatch(d) >= 0) {
  }
  return 0;
}

// ---- a pointer --------------------------------------------------------------

std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int CmdPointer(int screen_w, int screen_h) {
  wl_display* d = Connect();
  if (screen_w > 0) g.output_w = screen_w, g.output_h = screen_h;
  zwlr_virtual_pointer_v1* vp = nullptr;
  if (g.virtual_pointers) {
    vp = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g.virtual_pointers, g.seat);
  } else if (g.fake_input) {
    org_kde_kwin_fake_input_authenticate(g.fake_input, "pelto tests",
                                         "drives the end-to-end tests");
  } else {
    Die("the compositor offers neither a virtual pointer nor fake input");
  }
  if (g.output_w <= 0 || g.output_h <= 0) Die("no output size");
  wl_display_roundtrip(d);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "move") {
      int x = 0, y = 0;
      in >> x >> y;
      if (vp) {
        zwlr_virtual_pointer_v1_motion_absolute(
            vp, Now(), static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
            static_cast<std::uint32_t>(g.output_w), static_cast<std::uint32_t>(g.output_h));
        zwlr_virtual_pointer_v1_frame(vp);
      } else {
        org_kde_kwin_fake_input_pointer_motion_absolute(g.fake_input, wl_fixed_from_int(x),
                                                        wl_fixed_from_int(y));
      }
    } else if (cmd == "down" || cmd == "up") {
      int b = 1;
      in >> b;
      const std::uint32_t code = b == 3 ? BTN_RIGHT : b == 2 ? BTN_MIDDLE : BTN_LEFT;
      const std::uint32_t state =
          cmd == "down" ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
      if (vp) {
        zwlr_virtual_pointer_v1_button(vp, Now(), code, state);
        zwlr_virtual_pointer_v1_frame(vp);
      } else {
        org_kde_kwin_fake_input_button(g.fake_input, code, state);
      }
    } else if (!cmd.empty()) {
      Die("unknown pointer command: " + line);
    }
    if (wl_display_roundtrip(d) < 0) Die("lost the display");
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}

// ---- KWin's screenshot -------------------------------------------------------

int CmdKwinShot(int argc, char** argv, const std::string& out, bool native) {
  QCoreApplication app(argc, argv);
  int fds[2];
  if (pipe(fds) != 0) Die("pipe failed");
  QDBusInterface shot("org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
                      QDBusConnection::sessionBus());
  const QDBusReply<QVariantMap> reply =
      shot.call("CaptureActiveScreen", QVariantMap{{"native-resolution", native}},
                QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
  close(fds[1]);
  if (!reply.isValid()) Die("ScreenShot2: " + reply.error().message().toStdString());
  const QVariantMap m = reply.value();
  const int w = m.value("width").toInt(), h = m.value("height").toInt();
  const int stride = m.value("stride").toInt();
  const auto format = static_cast<QImage::Format>(m.value("format").toInt());
  std::vector<uchar> data;
  uchar buf[65536];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) data.insert(data.end(), buf, buf + n);
  close(fds[0]);
  if (w <= 0 || h <= 0 || data.size() < static_cast<std::size_t>(stride) * h)
    Die("ScreenShot2 sent " + std::to_string(data.size()) + " bytes for " + std::to_string(w) +
        "x" + std::to_string(h));
  const QImage img =
      QImage(data.data(), w, h, stride, format).convertToFormat(QImage::Format_RGB888);
  std::ofstream f(out, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y) f.write(reinterpret_cast<const char*>(img.constScanLine(y)), w * 3);
  if (!f) Die("cannot write " + out);
  return 0;
}

// ---- mutter's remote desktop --------------------------------------------------

// Absolute motion there needs a screen cast (and PipeWire); relative motion
// does not. The pointer is first pushed into the top left corner, where the
// compositor stops it, and from there we know where it is.
int CmdMutterPointer(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface desktop("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                         "org.gnome.Mutter.RemoteDesktop", bus);
  const QDBusReply<QDBusObjectPath> created = desktop.call("CreateSession");
  if (!created.isValid()) Die("CreateSession: " + created.error().message().toStdString());
  QDBusInterface session("org.gnome.Mutter.RemoteDesktop", created.value().path(),
                         "org.gnome.Mutter.RemoteDesktop.Session", bus);
  const auto check = [](const QDBusMessage& m, const char* what) {
    if (m.type() == QDBusMessage::ErrorMessage)
      Die(std::string(what) + ": " + m.errorMessage().toStdString());
  };
  check(session.call("Start"), "Start");
  check(session.call("NotifyPointerMotionRelative", -100000.0, -100000.0), "motion");
  int px = 0, py = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "move") {
      int x = 0, y = 0;
      in >> x >> y;
      check(session.call("NotifyPointerMotionRelative", static_cast<double>(x - px),
                         static_cast<double>(y - py)),
            "motion");
      px = x;
      py = y;
    } else if (cmd == "down" || cmd == "up") {
      int b = 1;
      in >> b;
      const int code = b == 3 ? BTN_RIGHT : b == 2 ? BTN_MIDDLE : BTN_LEFT;
      check(session.call("NotifyPointerButton", code, cmd == "down"), "button");
    } else if (!cmd.empty()) {
      Die("unknown pointer command: " + line);
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  session.call("Stop");
  return 0;
}

// ---- a scaled output's screenshot ---------------------------------------------

struct Ppm {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgb;
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

Ppm ReadPpm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Ppm img;
  f >> magic >> img.w >> img.h >> max;
  f.get();
  if (!f || magic != "P6" || max != 255 || img.w <= 0 || img.h <= 0) Die("not a PPM: " + path);
  img.rgb.resize(static_cast<std::size_t>(img.w) * img.h * 3);
  f.read(reinterpret_cast<char*>(img.rgb.data()), static_cast<std::streamsize>(img.rgb.size()));
  if (!f) Die("short PPM: " + path);
  return img;
}

int CmdUnscale(const std::string& in, double scale, const std::string& out, int y0,
               const std::vector<std::string>& colours) {
  const Ppm shot = ReadPpm(in);
  if (scale < 1) Die("a scale below 1");
  std::vector<std::uint32_t> known;
  for (const auto& c : colours) known.push_back(std::stoul(c, nullptr, 16) & 0xFFFFFF);
  long foreign = 0, ragged = 0;
  for (int y = static_cast<int>(y0 * scale); y < shot.h; ++y)
    for (int x = 0; x < shot.w; ++x)
      if (std::find(known.begin(), known.end(), shot.At(x, y)) == known.end()) ++foreign;
  const int w = static_cast<int>(shot.w / scale + 0.5), h = static_cast<int>(shot.h / scale + 0.5);
  const int k = static_cast<int>(scale);
  const bool whole = k == scale;
  std::ofstream f(out, std::ios::binary);
  f << "P6\n" << w << " " << h << "\n255\n";
  for (int y = 0; y < h; ++y) {
    const int sy = std::min(shot.h - 1, static_cast<int>((y + 0.5) * scale));
    for (int x = 0; x < w; ++x) {
      const int sx = std::min(shot.w - 1, static_cast<int>((x + 0.5) * scale));
      const std::uint32_t c = shot.At(sx, sy);
      const char px[3] = {static_cast<char>(c >> 16), static_cast<char>(c >> 8),
                          static_cast<char>(c)};
      f.write(px, 3);
      if (!whole || y < y0) continue;
      bool alike = true;
      for (int dy = 0; dy < k && alike; ++dy)
        for (int dx = 0; dx < k && alike; ++dx)
          alike = shot.At(std::min(shot.w - 1, x * k + dx), std::min(shot.h - 1, y * k + dy)) == c;
      if (!alike) ++ragged;
    }
  }
  if (!f) Die("cannot write " + out);
  std::printf("foreign=%ld ragged=%ld\n", foreign, ragged);
  return 0;
}

}  // namespace

}  // namespace pelto

int main(int argc, char** argv) {
  using namespace pelto;
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "window" && argc == 3) return CmdWindow(argv[2]);
  if (cmd == "pointer" && argc == 2) return CmdPointer(0, 0);
  if (cmd == "pointer" && argc == 4) return CmdPointer(std::atoi(argv[2]), std::atoi(argv[3]));
  if (cmd == "unscale" && argc >= 6)
    return CmdUnscale(argv[2], std::atof(argv[3]), argv[4], std::atoi(argv[5]),
                      std::vector<std::string>(argv + 6, argv + argc));
  if (cmd == "kwin-shot" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "native")))
    return CmdKwinShot(argc, argv, argv[2], argc == 4);
  if (cmd == "mutter-pointer" && argc == 2) return CmdMutterPointer(argc, argv);
  Die("usage: see the comment at the top of wl_probe.cpp");
}
