// The least a window reshaped every tick can cost: plain Xlib, no toolkit.
// An override-redirect window as large as the work area with a background
// pixmap; every 60 ms the rectangles of 30 ant-sized sprites (35 one-row
// rectangles each) become its bounding shape and are filled into the pixmap,
// so the X server repaints what a new shape uncovers by itself. One flush
// and one wake-up per tick. Measured beside pelto by bench/whole_process.sh.
//
//   pelto_raw_reshape [SPRITES]     default 30; runs until killed
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <poll.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSpriteW = 27, kSpriteH = 35, kTickMs = 60;

struct Area {
  int x, y, w, h;
};

// The work area as the window manager publishes it, else the screen.
Area WorkArea(Display* d, int screen) {
  Area a{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  const Atom workarea = XInternAtom(d, "_NET_WORKAREA", True);
  if (workarea != None &&
      XGetWindowProperty(d, RootWindow(d, screen), workarea, 0, 4, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count >= 4) {
    const long* v = reinterpret_cast<const long*>(data);
    a = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]),
         static_cast<int>(v[3])};
  }
  if (data != nullptr) XFree(data);
  return a;
}

// An ant-like outline: one rectangle a row, narrow at the antennae and legs.
void SpriteRows(int x, int y, int frame, std::vector<XRectangle>& out) {
  for (int row = 0; row < kSpriteH; ++row) {
    const int half = 2 + (row * 7 + frame * 3) % 11;
    const int left = kSpriteW / 2 - half / 2 - (row % 3 == 0 ? frame : 0);
    out.push_back({static_cast<short>(x + left), static_cast<short>(y + row),
                   static_cast<unsigned short>(half), 1});
  }
}

long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000L + t.tv_nsec / 1000000L;
}

}  // namespace

int main(int argc, char** argv) {
  const int sprites = argc > 1 ? std::atoi(argv[1]) : 30;
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) {
    std::fprintf(stderr, "pelto_raw_reshape: cannot open display\n");
    return 1;
  }
  const int screen = DefaultScreen(d);
  const Area area = WorkArea(d, screen);
  const Window root = RootWindow(d, screen);
  const Pixmap picture =
      XCreatePixmap(d, root, area.w, area.h, static_cast<unsigned>(DefaultDepth(d, screen)));
  GC gc = XCreateGC(d, picture, 0, nullptr);
  XSetForeground(d, gc, WhitePixel(d, screen));
  XFillRectangle(d, picture, gc, 0, 0, area.w, area.h);
  XSetForeground(d, gc, BlackPixel(d, screen));

  XSetWindowAttributes attrs{};
  attrs.override_redirect = True;
  attrs.background_pixmap = picture;
  const Window w =
      XCreateWindow(d, root, area.x, area.y, area.w, area.h, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixmap, &attrs);
  XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, nullptr, 0, ShapeSet, Unsorted);
  XMapRaised(d, w);

  std::vector<int> x(sprites), speed(sprites);
  for (int i = 0; i < sprites; ++i) {
    x[i] = (i * 997) % (area.w > kSpriteW ? area.w - kSpriteW : 1);
    speed[i] = i % 2 == 0 ? 2 : -3;
  }
  std::vector<XRectangle> rects;
  const int ground = area.h - kSpriteH - 34;
  long next = NowMs();
  for (int frame = 0;; frame = (frame + 1) % 3) {
    rects.clear();
    for (int i = 0; i < sprites; ++i) {
      x[i] += speed[i];
      if (x[i] < -kSpriteW) x[i] = area.w;
      if (x[i] > area.w) x[i] = -kSpriteW;
      SpriteRows(x[i], ground, frame, rects);
    }
    XFillRectangles(d, picture, gc, rects.data(), static_cast<int>(rects.size()));
    XShapeCombineRectangles(d, w, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, Unsorted);
    XFlush(d);
    // Sleep to the next tick; nothing else is asked of the server.
    next += kTickMs;
    const long wait = next - NowMs();
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    if (poll(&fd, 1, wait > 0 ? static_cast<int>(wait) : 0) > 0) {
      while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
      }
    }
    if ((fd.revents & (POLLHUP | POLLERR)) != 0) break;
  }
  XCloseDisplay(d);
  return 0;
}
