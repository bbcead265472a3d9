// pelto_e2e_probe: the end-to-end tests' eyes and hands on the X display.
//
// It reads what a user would see and do, and nothing of the program's
// insides: the screen's pixels, the ants' window's bounding shape, the
// windows the server has mapped; it presses buttons with XTest. The one
// thing it takes from the project is the twelve sprite pictures, decoded
// with the project's BMP reader, to recognise ants on a screenshot.
//
// A snapshot grabs the server while it reads the shape and the pixels, so
// the two belong to the same instant even though the ants walk on; a press
// chooses its pixel from the shape under the same grab, so it lands on (or
// just beside) an ant however fast the ants move.
//
// On XWayland the compositor takes the screenshots and presses the buttons
// (tests/e2e/wayland): there frame --shot S.ppm judges its screenshot (from
// row --rows Y0 down), press --pick only chooses the pixel, catch --color
// paints its window, and PELTO_PROBE_SHAPE=input reads the input shape, the
// one the ants' window sets there (as it does under a compositing manager,
// where it has no bounding shape).
//
//   probe find [--name N] [--class C] [--timeout MS]   id of a viewable client window
//   probe snap OUT.ppm                                 the whole screen as it is
//   probe frame WIN --base B.ppm [--save P.ppm] [--over] [--shadows N] [--shot S.ppm [--rows Y0]]
//                                                      what differs from the bare desktop
//   probe watch WIN --base B.ppm --ms T [--max-ants N] [--save-dir D]
//   probe press WIN BUTTON [--click] [--hold MS | --keep] [--leg] [--beside] [--within X,Y,W,H]
//               [--pick] [--margin M]
//   probe catch X Y W H --ms T [--color RRGGBB] [--stay]
//                                                      a window that reports button presses
//   probe panel-diff B.ppm WORKAREA_H|X,Y,W,H          pixels of the panel changed since B
//   probe popups [--except WIN] [--class C]            viewable override-redirect windows
//   probe pixel X Y                                    one pixel's colour, rrggbb
//   probe frame --area X,Y,W,H --base B.ppm --shot S.ppm
//   probe spot --area X,Y,W,H --base B.ppm --shot S.ppm [--beside] [--margin M] [--within X,Y,W,H]
// Where the ants are no X window (a Wayland layer surface), --area stands
// for the window: frame judges the screenshot alone, and spot chooses a
// pixel from the ants it shows (on an ant, one that stays black as it walks,
// the longest way of all, a standing ant's first;
// or with --beside M pixels behind it, on a row clear for M more and for
// the way another ant could come in the meantime), printing "X Y TOP" with
// the ant's top row.
//   probe settled Y0 Y1 [--not RRGGBB] [--save P.ppm]  rows painted and still (exit status);
//                                                      with --save the whole screen still, saved
//   probe backdrop RRGGBB                              a desktop-type window of that colour
//   probe composited                                   a compositing manager runs (exit status)
// The project's headers first: Xlib's macros (None, Bool, Status …) would
// trample on their names.
#include "assets/bmp.h"
#include "assets/sprites.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace pelto {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "probe: %s\n", why.c_str());
  std::exit(2);
}

struct Rect {
  int x, y, w, h;
  bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// ---- the display ------------------------------------------------------------

Display* dpy = nullptr;

void Open() {
  dpy = XOpenDisplay(nullptr);
  const char* name = std::getenv("DISPLAY");
  if (dpy == nullptr) Die("cannot open display " + std::string(name ? name : "(unset)"));
}

Window Root() { return DefaultRootWindow(dpy); }

int ErrorsIgnored(Display*, XErrorEvent*) { return 0; }

std::string Text(Window w, const char* prop) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  std::string out;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, prop, False), 0, 1024, False, AnyPropertyType,
                         &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    out.assign(reinterpret_cast<char*>(data), n * (format / 8));
    XFree(data);
  }
  return out;
}

std::string Name(Window w) {
  std::string n = Text(w, "_NET_WM_NAME");
  return n.empty() ? Text(w, "WM_NAME") : n;
}

// WM_CLASS is "instance\0class\0".
bool HasClass(Window w, const std::string& cls) {
  const std::string v = Text(w, "WM_CLASS");
  const std::size_t nul = v.find('\0');
  const std::string inst = v.substr(0, nul);
  const std::string klass =
      nul == std::string::npos ? "" : v.substr(nul + 1, v.find('\0', nul + 1) - nul - 1);
  return inst == cls || klass == cls;
}

bool Viewable(Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

std::vector<Window> Children(Window w) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  if (XQueryTree(dpy, w, &root, &parent, &kids, &n)) {
    out.assign(kids, kids + n);
    if (kids) XFree(kids);
  }
  return out;
}

Window TopLevelOf(Window w) {
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    if (parent == root) return w;
    w = parent;
  }
}

Rect Geometry(Window w) {
  XWindowAttributes a{};
  XGetWindowAttributes(dpy, w, &a);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, Root(), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

void FindAll(Window w, const std::optional<std::string>& name,
             const std::optional<std::string>& cls, std::vector<Window>& out) {
  if (!Text(w, "WM_STATE").empty() || !Text(w, "WM_CLASS").empty()) {
    if ((!name || Name(w) == *name) && (!cls || HasClass(w, *cls)) && Viewable(w)) out.push_back(w);
  }
  for (Window c : Children(w)) FindAll(c, name, cls, out);
}

// ---- images -------------------------------------------------------------------

struct Image {
  int w = 0, h = 0;
  std::vector<std::uint32_t> px;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Image Grab(int x, int y, int w, int h) {
  XImage* xi = XGetImage(dpy, Root(), x, y, w, h, AllPlanes, ZPixmap);
  if (xi == nullptr) Die("XGetImage failed");
  Image img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  const bool direct = xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst &&
                      xi->red_mask == 0xFF0000 && xi->green_mask == 0xFF00 && xi->blue_mask == 0xFF;
  for (int j = 0; j < h; ++j) {
    if (direct) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(
          xi->data + static_cast<std::ptrdiff_t>(j) * xi->bytes_per_line);
      for (int i = 0; i < w; ++i) img.px[static_cast<std::size_t>(j) * w + i] = row[i] & 0xFFFFFF;
    } else {
      for (int i = 0; i < w; ++i)
        img.px[static_cast<std::size_t>(j) * w + i] = XGetPixel(xi, i, j) & 0xFFFFFF;
    }
  }
  XDestroyImage(xi);
  return img;
}

Image GrabScreen() {
  return Grab(0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy)));
}

void WritePpm(const Image& img, const std::string& path) {
  std::ofstream f(path, std::ios::binary);
  f << "P6\n" << img.w << " " << img.h << "\n255\n";
  for (std::uint32_t p : img.px) {
    const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                         static_cast<char>(p)};
    f.write(rgb, 3);
  }
  if (!f) Die("cannot write " + path);
}

Image ReadPpm(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int w = 0, h = 0, max = 0;
  f >> magic >> w >> h >> max;
  f.get();
  if (!f || magic != "P6" || max != 255) Die("not a P6 file I wrote: " + path);
  Image img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h)};
  for (auto& p : img.px) {
    unsigned char rgb[3];
    f.read(reinterpret_cast<char*>(rgb), 3);
    p = static_cast<std::uint32_t>(rgb[0]) << 16 | rgb[1] << 8 | rgb[2];
  }
  if (!f) Die("short file " + path);
  return img;
}

// ---- the ants' window -----------------------------------------------------------

std::vector<Rect> ShapeRects(Window w) {
  static const char* kind = std::getenv("PELTO_PROBE_SHAPE");
  int which = kind && std::string(kind) == "input" ? ShapeInput : ShapeBounding;
  // Under a compositing manager the ants' window is not bounded: it shows
  // its whole buffer, transparent but for the ants, and sets its input
  // shape alone.
  Bool bounded = False, clipped = False;
  int x, y, cx, cy;
  unsigned bw, bh, cw, ch;
  if (which == ShapeBounding &&
      XShapeQueryExtents(dpy, w, &bounded, &x, &y, &bw, &bh, &clipped, &cx, &cy, &cw, &ch) &&
      !bounded)
    which = ShapeInput;
  int count = 0, ordering = 0;
  XRectangle* r = XShapeGetRectangles(dpy, w, which, &count, &ordering);
  std::vector<Rect> out;
  for (int i = 0; i < count; ++i) out.push_back({r[i].x, r[i].y, r[i].width, r[i].height});
  if (r) XFree(r);
  return out;
}

bool SameRects(const std::vector<Rect>& a, const std::vector<Rect>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Rect& p, const Rect& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
  });
}

// A window of the given _NET_WM_WINDOW_TYPE (the desktop-type backdrop
// under a compositing manager that paints no root colour, a panel's dock),
// itself or the client in a window manager's frame.
bool HasType(Window w, const char* kind, int depth = 0) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  bool desktop = false;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False), 0, 16, False,
                         XA_ATOM, &type, &format, &n, &after, &data) == Success &&
      data != nullptr) {
    const Atom want = XInternAtom(dpy, kind, False);
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    desktop = std::find(atoms, atoms + n, want) != atoms + n;
    XFree(data);
  }
  if (desktop || depth == 2) return desktop;
  for (Window c : Children(w))
    if (HasType(c, kind, depth + 1)) return true;
  return false;
}

// Areas of the screen taken by something other than the ants' window and
// the desktop: menus, dialogs, other clients, panels. Their pixels are not
// judged, but for the ants' own over the windows stacked below them.
// shadows: a compositing manager's shadows around them, but for docks.
struct OtherWindows {
  std::vector<Rect> above, below;
};
OtherWindows Others(Window ants, int shadows = 0) {
  const Window ants_top = TopLevelOf(ants);
  OtherWindows out;
  bool past_ants = false;  // the root's children come bottom first
  for (Window c : Children(Root())) {
    XWindowAttributes a{};
    if (c == ants_top) past_ants = true;
    if (c == ants_top || !XGetWindowAttributes(dpy, c, &a)) continue;
    if (a.map_state != IsViewable || a.c_class == InputOnly) continue;
    if (HasType(c, "_NET_WM_WINDOW_TYPE_DESKTOP")) continue;
    const int g = shadows > 0 && !HasType(c, "_NET_WM_WINDOW_TYPE_DOCK") ? shadows : 0;
    (past_ants ? out.above : out.below)
        .push_back({a.x - g, a.y - g, a.width + 2 * a.border_width + 2 * g,
                    a.height + 2 * a.border_width + 2 * g});
  }
  return out;
}

// ---- ants on a picture -------------------------------------------------------------

struct Sprite {
  int w = 0, h = 0;
  std::vector<std::pair<int, int>> black;  // (x, y) of every black pixel
};

const std::vector<Sprite>& Sprites() {
  static const std::vector<Sprite> sprites = [] {
    std::vector<Sprite> s;
    for (int f = 0; f < assets::kSpriteFrames; ++f) {
      const tk::Bitmap b = assets::DecodeBmp(assets::SpriteBmp(f));
      Sprite sp{b.width, b.height, {}};
      for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
          if (b.argb[static_cast<std::size_t>(y) * b.width + x] == 0xFF000000)
            sp.black.push_back({x, y});
      s.push_back(std::move(sp));
    }
    return s;
  }();
  return sprites;
}

struct Placement {
  int x, frame;
  bool operator<(const Placement& o) const { return x != o.x ? x < o.x : frame < o.frame; }
  bool operator==(const Placement& o) const { return x == o.x && frame == o.frame; }
};

// The fewest sprite placements, all with their top row at y0, whose black
// pixels (as far as they fall inside [0,w) x [0,clip_h)) make up exactly the
// mask. Ants may overlap; an ant hidden entirely under others cannot be seen
// and is not counted. Returns nothing when the mask cannot be made up so.
struct Cover {
  std::vector<Placement> ants;
  int uncovered = 0;  // mask pixels no placement can explain
  bool exact = true;  // false: the search stopped at its node limit
};

// mask: 1 black, 0 not black, 2 hidden under another window (either).
Cover CoverMask(const std::vector<std::uint8_t>& mask, int w, int clip_h, int y0) {
  const auto& sprites = Sprites();
  auto in_mask = [&](int x, int y) {
    return x >= 0 && x < w && y >= 0 && y < clip_h &&
           mask[static_cast<std::size_t>(y) * w + x] != 0;
  };
  auto visible = [&](int x, int y) { return x >= 0 && x < w && y >= 0 && y < clip_h; };
  std::vector<Placement> cands;
  std::vector<std::vector<int>> cand_pixels;  // indices into mask
  for (int f = 0; f < static_cast<int>(sprites.size()); ++f) {
    for (int x = -sprites[f].w + 1; x < w; ++x) {
      std::vector<int> pix;
      bool fits = true;
      for (auto [sx, sy] : sprites[f].black) {
        const int px = x + sx, py = y0 + sy;
        if (!visible(px, py)) continue;
        if (!in_mask(px, py)) {
          fits = false;
          break;
        }
        if (mask[static_cast<std::size_t>(py) * w + px] == 1) pix.push_back(py * w + px);
      }
      if (fits && !pix.empty()) {
        cands.push_back({x, f});
        cand_pixels.push_back(std::move(pix));
      }
    }
  }
  std::vector<int> targets;
  for (int i = 0; i < static_cast<int>(mask.size()); ++i)
    if (mask[i] == 1) targets.push_back(i);
  // Order pixels by column, so the search always extends from the left.
  std::sort(targets.begin(), targets.end(),
            [w](int a, int b) { return a % w != b % w ? a % w < b % w : a / w < b / w; });
  std::map<int, std::vector<int>> covering;  // pixel -> candidates
  for (int c = 0; c < static_cast<int>(cands.size()); ++c)
    for (int p : cand_pixels[c]) covering[p].push_back(c);
  Cover out;
  std::vector<int> coverable;
  for (int p : targets) {
    if (covering.count(p))
      coverable.push_back(p);
    else
      ++out.uncovered;
  }
  std::vector<int> count(mask.size(), 0);  // pixel -> how many chosen placements cover it
  std::vector<int> chosen, best;
  bool have_best = false;
  long nodes = 0;
  const long kNodeLimit = 2'000'000;
  std::size_t max_size = 1;
  for (auto& p : cand_pixels) max_size = std::max(max_size, p.size());
  std::function<void(std::size_t)> search = [&](std::size_t from) {
    if (++nodes > kNodeLimit) return;
    while (from < coverable.size() && count[coverable[from]] > 0) ++from;
    if (from == coverable.size()) {
      if (!have_best || chosen.size() < best.size()) {
        best = chosen;
        have_best = true;
      }
      return;
    }
    std::size_t left = 0;
    for (std::size_t i = from; i < coverable.size(); ++i) left += count[coverable[i]] == 0;
    const std::size_t bound = chosen.size() + (left + max_size - 1) / max_size;
    if (have_best && bound >= best.size()) return;
    std::vector<int> options = covering[coverable[from]];
    std::sort(options.begin(), options.end(),
              [&](int a, int b) { return cand_pixels[a].size() > cand_pixels[b].size(); });
    for (int c : options) {
      chosen.push_back(c);
      for (int p : cand_pixels[c]) ++count[p];
      search(from + 1);
      for (int p : cand_pixels[c]) --count[p];
      chosen.pop_back();
    }
  };
  search(0);
  out.exact = nodes <= kNodeLimit;
  for (int c : best) out.ants.push_back(cands[c]);
  std::sort(out.ants.begin(), out.ants.end());
  return out;
}

// ---- one instant, judged ---------------------------------------------------------

struct Frame {
  Image img;
  Rect win{};
  std::vector<Rect> shape;  // window-relative
  OtherWindows others;      // absolute
  // A reparenting window manager (openbox) wraps the window in a frame of
  // its own and copies the window's shape onto that frame when it hears of a
  // change, a moment later. Until then the frame's old shape shows the
  // frame's own background around the ants.
  Rect frame{};
  std::vector<Rect> frame_shape;  // frame-relative
  bool framed = false;
};

Frame Snapshot(Window ants, bool grab = true, int shadows = 0) {
  Frame f;
  XGrabServer(dpy);
  f.win = Geometry(ants);
  f.shape = ShapeRects(ants);
  const Window top = TopLevelOf(ants);
  if (top != ants) {
    f.framed = true;
    f.frame = Geometry(top);
    f.frame_shape = ShapeRects(top);
  }
  f.others = Others(ants, shadows);
  if (grab) f.img = GrabScreen();
  XUngrabServer(dpy);
  XSync(dpy, False);
  return f;
}

struct Verdict {
  int diff = 0;               // pixels of the work area that differ from the bare desktop
  int nonblack = 0;           // ... and are not black
  int shape = 0;              // shape pixels on screen (not under other windows)
  int diff_not_shape = 0;     // shown outside the shape: cannot be the ants' window
  int shape_not_diff = 0;     // in the shape but still showing the desktop
  int covered = 0;            // in the shape but not black: another window over an ant
  int frame_lag = 0;          // pixels where the frame's shape differs from the window's
  int outside = 0;            // differing pixels outside both the window's and the frame's shape
  int top = -1, bottom = -1;  // rows of the differing pixels
  int shape_top = -1, shape_bottom = -1;
  Cover cover;
  std::string Line() const {
    std::ostringstream s;
    s << "diff=" << diff << " nonblack=" << nonblack << " shape=" << shape
      << " diff_not_shape=" << diff_not_shape << " shape_not_diff=" << shape_not_diff
      << " covered=" << covered << " frame_lag=" << frame_lag << " outside=" << outside
      << " rows=" << top << ".." << bottom << " shape_rows=" << shape_top << ".." << shape_bottom
      << " ants=" << cover.ants.size() << " uncovered=" << cover.uncovered
      << " exact=" << (cover.exact ? 1 : 0) << " placements=";
    for (std::size_t i = 0; i < cover.ants.size(); ++i)
      s << (i ? "," : "") << cover.ants[i].x << ":" << cover.ants[i].frame;
    if (cover.ants.empty()) s << "-";
    return s.str();
  }
};

// The work area is the ants' window: it starts at the top of the screen and
// is as high as the window.
Verdict Judge(const Frame& f, const Image& base) {
  Verdict v;
  const int w = f.img.w, h = std::min(f.img.h, f.win.y + f.win.h);
  auto in_any = [](const std::vector<Rect>& rects, int x, int y) {
    for (const Rect& r : rects)
      if (r.Contains(x, y)) return true;
    return false;
  };
  std::vector<std::uint8_t> in_shape(static_cast<std::size_t>(w) * h, 0);
  for (const Rect& r : f.shape)
    for (int y = r.y; y < r.y + r.h; ++y)
      for (int x = r.x; x < r.x + r.w; ++x) {
        const int ax = f.win.x + x, ay = f.win.y + y;
        if (ax >= 0 && ax < w && ay >= 0 && ay < h && x < f.win.w && y < f.win.h)
          in_shape[static_cast<std::size_t>(ay) * w + ax] = 1;
      }
  std::vector<std::uint8_t> in_frame = in_shape;
  if (f.framed) {
    std::fill(in_frame.begin(), in_frame.end(), 0);
    for (const Rect& r : f.frame_shape)
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
          const int ax = f.frame.x + x, ay = f.frame.y + y;
          if (ax >= 0 && ax < w && ay >= 0 && ay < h && x < f.frame.w && y < f.frame.h)
            in_frame[static_cast<std::size_t>(ay) * w + ax] = 1;
        }
    for (std::size_t i = 0; i < in_frame.size(); ++i) v.frame_lag += in_frame[i] != in_shape[i];
  }
  std::vector<std::uint8_t> black(static_cast<std::size_t>(w) * h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * w + x;
      // Over a window below (a panel along the side), an ant's black shows
      // on top, while what shows around it belongs to that window.
      const bool over_below = in_any(f.others.below, x, y);
      if (in_any(f.others.above, x, y) || (over_below && !(in_shape[i] && f.img.At(x, y) == 0))) {
        black[i] = 2;
        continue;
      }
      const bool differs = over_below || f.img.At(x, y) != base.At(x, y);
      if (in_shape[i]) {
        ++v.shape;
        if (v.shape_top < 0) v.shape_top = y;
        v.shape_bottom = y;
        v.covered += f.img.At(x, y) != 0;
      }
      if (differs) {
        ++v.diff;
        if (v.top < 0) v.top = y;
        v.bottom = y;
        if (f.img.At(x, y) != 0)
          ++v.nonblack;
        else
          black[i] = 1;
        if (!in_shape[i]) ++v.diff_not_shape;
        if (!in_shape[i] && !in_frame[i]) ++v.outside;
      } else if (in_shape[i]) {
        ++v.shape_not_diff;
      }
    }
  const int y0 =
      f.win.y + f.win.h - (assets::kSpriteHeight - 1);  // GroundY: 34 px above the bottom
  v.cover = CoverMask(black, w, h, y0);
  return v;
}

// ---- commands ------------------------------------------------------------------------

std::map<std::string, std::string> Options(int argc, char** argv, int from,
                                           std::vector<std::string>& positional) {
  std::map<std::string, std::string> opts;
  for (int i = from; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--", 0) == 0) {
      const std::string key = a.substr(2);
      if (key == "click" || key == "beside" || key == "leg" || key == "keep" || key == "pick" ||
          key == "over" || key == "stay")
        opts[key] = "1";
      else if (i + 1 < argc)
        opts[key] = argv[++i];
      else
        Die("option " + a + " needs a value");
    } else {
      positional.push_back(a);
    }
  }
  return opts;
}

Window ParseWindow(const std::string& s) { return static_cast<Window>(std::stoul(s, nullptr, 0)); }

int CmdFind(const std::map<std::string, std::string>& o) {
  std::optional<std::string> name, cls;
  if (o.count("name")) name = o.at("name");
  if (o.count("class")) cls = o.at("class");
  const int timeout = o.count("timeout") ? std::stoi(o.at("timeout")) : 0;
  const auto end = Clock::now() + std::chrono::milliseconds(timeout);
  XSetErrorHandler(ErrorsIgnored);  // windows may vanish while we walk the tree
  for (;;) {
    std::vector<Window> found;
    FindAll(Root(), name, cls, found);
    if (!found.empty()) {
      for (Window w : found) {
        const Rect g = Geometry(w);
        std::printf("0x%lx %d %d %d %d\n", w, g.x, g.y, g.w, g.h);
      }
      return 0;
    }
    if (Clock::now() >= end) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int CmdPopups(const std::map<std::string, std::string>& o) {
  const Window except = o.count("except") ? ParseWindow(o.at("except")) : 0;
  // --class: only the program's own; docks and some window managers' frames
  // are override-redirect windows too.
  const std::optional<std::string> cls =
      o.count("class") ? std::optional<std::string>(o.at("class")) : std::nullopt;
  for (Window c : Children(Root())) {
    XWindowAttributes a{};
    if (c == except || !XGetWindowAttributes(dpy, c, &a) || a.map_state != IsViewable ||
        !a.override_redirect || (cls && !HasClass(c, *cls)))
      continue;
    // Toolkits park 1x1 helper windows off screen; a menu is bigger and on it.
    if (a.c_class == InputOnly || a.width < 4 || a.height < 4 || a.x + a.width <= 0 ||
        a.y + a.height <= 0)
      continue;
    std::printf("0x%lx %d %d %d %d\n", c, a.x, a.y, a.width, a.height);
  }
  return 0;
}

Rect ParseRect(const std::string& s, const char* what) {
  Rect r{};
  if (std::sscanf(s.c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
    Die(std::string("bad ") + what);
  return r;
}

int CmdFrame(Window ants, const std::map<std::string, std::string>& o) {
  if (!o.count("base")) Die("frame needs --base");
  const Image base = ReadPpm(o.at("base"));
  Frame f;
  if (o.count("area")) {
    if (!o.count("shot")) Die("frame --area needs --shot");
    f.win = ParseRect(o.at("area"), "--area");
  } else {
    // --shadows N: a compositing manager draws shadows up to N pixels
    // around other windows.
    f = Snapshot(ants, !o.count("shot"), o.count("shadows") ? std::stoi(o.at("shadows")) : 0);
    // --over: every pixel judged, also where other windows are, to see
    // whether they cover the ants.
    if (o.count("over")) f.others = {};
  }
  if (o.count("shot")) {
    // Other clients' windows are part of what the compositor shows.
    f.img = ReadPpm(o.at("shot"));
    f.others = {};
    if (o.count("rows")) f.others.above.push_back({0, 0, f.img.w, std::stoi(o.at("rows"))});
  }
  if (o.count("save")) WritePpm(f.img, o.at("save"));
  std::printf("win=%d,%d,%dx%d %s\n", f.win.x, f.win.y, f.win.w, f.win.h,
              Judge(f, base).Line().c_str());
  return 0;
}

// Looks again and again for as long as asked; every look must show only black
// ant pixels inside the window's shape, and no more ants than allowed.
int CmdWatch(Window ants, const std::map<std::string, std::string>& o) {
  if (!o.count("base") || !o.count("ms")) Die("watch needs --base and --ms");
  const Image base = ReadPpm(o.at("base"));
  const int max_ants = o.count("max-ants") ? std::stoi(o.at("max-ants")) : 1000;
  const std::string dir = o.count("save-dir") ? o.at("save-dir") : "";
  const auto end = Clock::now() + std::chrono::milliseconds(std::stoi(o.at("ms")));
  int samples = 0, bad = 0, lagging = 0, frame_lagging = 0, empty = 0, wraps = 0, saved = 0,
      max_seen = 0;
  std::optional<int> last_x;
  std::set<std::string> positions;
  while (Clock::now() < end) {
    const Frame f = Snapshot(ants);
    const Verdict v = Judge(f, base);
    ++samples;
    max_seen = std::max<int>(max_seen, static_cast<int>(v.cover.ants.size()));
    if (v.shape_not_diff > 0 && v.frame_lag == 0) ++lagging;
    const bool settled = v.frame_lag == 0 && v.shape_not_diff == 0;
    if (settled && v.cover.ants.empty()) {
      ++empty;
      if (std::getenv("PROBE_DEBUG"))
        std::printf("empty sample %d: %s\n", samples, v.Line().c_str());
    }
    // While the frame lags, black beyond the window's shape is the frame's
    // background, not ours; the window's own pixels are judged when in step.
    // Between the window's new shape and its new picture (shape first), the
    // newly included pixels still show what was there; both moments pass
    // within the tick. Whatever the moment, nothing but black may show, and
    // only inside the window's or its frame's shape.
    if (v.frame_lag > 0) ++frame_lagging;
    const bool in_step = v.frame_lag == 0 && v.shape_not_diff == 0;
    const bool fault = v.nonblack > 0 || v.outside > 0 ||
                       (in_step && (v.diff_not_shape > 0 || v.cover.uncovered > 0 ||
                                    static_cast<int>(v.cover.ants.size()) > max_ants));
    if (fault) {
      ++bad;
      std::printf("bad sample %d: %s\n", samples, v.Line().c_str());
      if (!dir.empty() && saved < 5)
        WritePpm(f.img, dir + "/bad-" + std::to_string(++saved) + ".ppm");
    }
    if (in_step && v.cover.ants.size() == 1) {
      const int x = v.cover.ants[0].x;
      if (last_x && std::abs(x - *last_x) > f.win.w / 2) ++wraps;
      last_x = x;
      positions.insert(std::to_string(x));
    }
  }
  std::printf(
      "samples=%d bad=%d unpainted=%d frame_lag=%d empty=%d wraps=%d max_ants=%d positions=%zu\n",
      samples, bad, lagging, frame_lagging, empty, wraps, max_seen, positions.size());
  return bad == 0 ? 0 : 1;
}

int CmdSpot(const std::map<std::string, std::string>& o) {
  if (!o.count("base") || !o.count("shot") || !o.count("area"))
    Die("spot needs --area, --base and --shot");
  const Image base = ReadPpm(o.at("base"));
  Frame f;
  f.win = ParseRect(o.at("area"), "--area");
  f.img = ReadPpm(o.at("shot"));
  std::optional<Rect> within;
  if (o.count("within")) within = ParseRect(o.at("within"), "--within");
  const Verdict v = Judge(f, base);
  const int y0 = f.win.y + f.win.h - (assets::kSpriteHeight - 1);
  const int m = o.count("margin") ? std::stoi(o.at("margin")) : 4;
  // An ant walks under 2.5 pixels a tick; a screenshot and a press take a
  // few ticks.
  constexpr int kWay = 10, kComing = 16;
  const auto black = [&](int x, int y) {
    return x >= 0 && x < f.img.w && y >= 0 && y < f.img.h && f.img.At(x, y) == 0 &&
           base.At(x, y) != 0;
  };
  // On an ant, the pixel kept black the longest way: a greeting ant's, which
  // stands, before any walking one's.
  struct Best {
    int way = -1, x = 0, y = 0, top = 0;
  } best_on;
  for (const Placement& p : v.cover.ants) {
    const Sprite& sp = Sprites()[static_cast<std::size_t>(p.frame)];
    if (sp.black.empty()) continue;
    // Frames 0-2 walk left, 3-5 right, the greeting ones stand.
    const int dir = p.frame < 3 ? -1 : p.frame < 6 ? 1 : 0;
    long sx = 0, sy = 0;
    int top = INT32_MAX;
    for (const auto& [x, y] : sp.black) sx += x, sy += y, top = std::min(top, y);
    const int cx = p.x + static_cast<int>(sx / static_cast<long>(sp.black.size()));
    const int cy = y0 + static_cast<int>(sy / static_cast<long>(sp.black.size()));
    std::optional<std::pair<int, int>> at;
    int kept_way = 0;
    if (!o.count("beside")) {
      // A pixel that every frame of the ant's walk keeps black while it
      // walks on for as long a way as can be had, the nearest to its middle.
      const int first = p.frame < 6 ? p.frame / 3 * 3 : p.frame,
                last = p.frame < 6 ? first + 2 : first;
      const auto is_black = [&](int f, int x, int y) {
        const Sprite& q = Sprites()[static_cast<std::size_t>(f)];
        return std::find(q.black.begin(), q.black.end(), std::make_pair(x, y)) != q.black.end();
      };
      for (int way = dir == 0 ? 0 : kWay; way >= 0 && !at; --way) {
        int best = INT32_MAX;
        for (const auto& [x, y] : sp.black) {
          bool kept = true;
          for (int f = first; f <= last && kept; ++f)
            for (int d = 0; d <= way && kept; ++d) kept = is_black(f, x - dir * d, y);
          const int dist = std::abs(p.x + x - cx) + std::abs(y0 + y - cy);
          if (kept && dist < best) best = dist, at = {{p.x + x, y0 + y}}, kept_way = way;
        }
      }
      if (dir == 0) kept_way = INT32_MAX;
    } else {
      // Behind the ant on its middle row: it walks away from the pixel.
      const int side = dir == 0 ? 1 : -dir;
      int edge = -1;
      for (const auto& [x, y] : sp.black)
        if (y0 + y == cy && (edge < 0 || (side > 0 ? p.x + x > edge : p.x + x < edge)))
          edge = p.x + x;
      if (edge < 0) continue;
      const int x = edge + side * m;
      bool clear = true;
      for (int i = 1 - m; i <= m + kComing && clear; ++i) clear = !black(x + side * i, cy);
      if (clear) at = {{x, cy}};
    }
    if (!at || (within && !within->Contains(at->first, at->second))) continue;
    if (at->first < 0 || at->first >= f.win.x + f.win.w) continue;
    if (o.count("beside")) {
      std::printf("%d %d %d\n", at->first, at->second, y0 + top);
      return 0;
    }
    if (kept_way > best_on.way) best_on = {kept_way, at->first, at->second, y0 + top};
  }
  if (best_on.way >= 0) {
    std::printf("%d %d %d\n", best_on.x, best_on.y, best_on.top);
    return 0;
  }
  std::printf("none\n");
  return 1;
}

// A press (and with --click, a release) at a pixel of the shape, or with
// --beside at a pixel just next to the shape but outside it, chosen and
// pressed while the server is grabbed, so the ants cannot move in between.
// The pixel is the middle of an ant's body, or with --leg one of its feet.
// --hold MS releases the button MS milliseconds later, as a person's click
// does while the ants walk on; --keep leaves it pressed.
int CmdPress(Window ants, int button, const std::map<std::string, std::string>& o) {
  std::optional<Rect> within;
  if (o.count("within")) {
    Rect r{};
    if (std::sscanf(o.at("within").c_str(), "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
      Die("bad --within");
    within = r;
  }
  int ev, er, maj, min;
  if (!XTestQueryExtension(dpy, &ev, &er, &maj, &min)) Die("no XTest extension");
  if (o.count("leg")) {
    // Openbox holds every press on a client for its own bindings and then
    // replays it against the shapes of that moment: a foot pressed just
    // before the next tick may have walked off by then. Press right after a
    // tick has reshaped the window instead, as a person's hand lands on what
    // it sees.
    const std::vector<Rect> before = ShapeRects(ants);
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < until && SameRects(ShapeRects(ants), before))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XGrabServer(dpy);
  const Rect g = Geometry(ants);
  const std::vector<Rect> shape = ShapeRects(ants);
  auto inside = [&](int x, int y) {
    for (const Rect& r : shape)
      if (r.Contains(x, y)) return true;
    return false;
  };
  std::optional<std::pair<int, int>> at;
  if (o.count("leg")) {
    // The lowest row of the shape is the ants' feet. A foot shows (and takes
    // the press) only once the window manager's frame has its shape too.
    const Window top = TopLevelOf(ants);
    const Rect fg = Geometry(top);
    const std::vector<Rect> frame_shape = top != ants ? ShapeRects(top) : std::vector<Rect>{};
    auto shown = [&](int x, int y) {
      if (top == ants) return true;
      for (const Rect& r : frame_shape)
        if (r.Contains(g.x + x - fg.x, g.y + y - fg.y)) return true;
      return false;
    };
    int bottom = -1;
    for (const Rect& r : shape)
      if (r.x >= 0 && r.x + r.w <= g.w) bottom = std::max(bottom, r.y + r.h - 1);
    for (const Rect& r : shape) {
      if (at || r.x < 0 || r.x + r.w > g.w || r.y + r.h - 1 != bottom) continue;
      for (int x = r.x; x < r.x + r.w && !at; ++x)
        if (shown(x, bottom)) at = {{g.x + x, g.y + bottom}};
    }
  } else if (!o.count("beside")) {
    // The middle of the biggest rectangle: the ant's body rather than a leg.
    const Rect* best = nullptr;
    for (const Rect& r : shape)
      if (r.x >= 0 && r.x + r.w <= g.w && (!best || r.w * r.h > best->w * best->h)) best = &r;
    if (best) at = {{g.x + best->x + best->w / 2, g.y + best->y + best->h / 2}};
  } else {
    // --margin M: M pixels right of a rectangle, with M free pixels on
    // either side, for a press that comes a tick or two after the choice.
    const int m = o.count("margin") ? std::stoi(o.at("margin")) : 0;
    const auto clear = [&](int x, int y) {
      for (int i = x - m; i <= x + m; ++i)
        if (inside(i, y)) return false;
      return true;
    };
    for (const Rect& r : shape) {
      const int x = r.x + r.w + m, y = r.y + r.h / 2;  // just right of a rectangle
      if (x + m >= g.w || !clear(x, y)) continue;
      if (within && !within->Contains(g.x + x, g.y + y)) continue;
      at = {{g.x + x, g.y + y}};
      break;
    }
  }
  if (!at || o.count("pick")) {
    XUngrabServer(dpy);
    XSync(dpy, False);
    if (at)
      std::printf("%d %d\n", at->first, at->second);
    else
      std::printf("none\n");
    return at ? 0 : 1;
  }
  XTestFakeMotionEvent(dpy, -1, at->first, at->second, 0);
  XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), True, 0);
  if (o.count("click")) XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, 0);
  XSync(dpy, False);
  XUngrabServer(dpy);
  XSync(dpy, False);
  // A press without --click is released now: the program saw the press first.
  if (o.count("hold"))
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(o.at("hold"))));
  if (!o.count("click") && !o.count("keep")) {
    XTestFakeButtonEvent(dpy, static_cast<unsigned>(button), False, 0);
    XSync(dpy, False);
  }
  std::printf("%d %d\n", at->first, at->second);
  return 0;
}

// A plain managed window below the ants that prints every button press it
// gets; the tests click beside an ant and look whether it arrives here. It
// ends at the first press, or with stay after ms, reporting every press.
int CmdCatch(const Rect& want, int ms, unsigned long color, bool stay) {
  const int s = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.background_pixel = color;
  a.event_mask = ButtonPressMask | StructureNotifyMask | ExposureMask;
  const Window w = XCreateWindow(dpy, Root(), want.x, want.y, want.w, want.h, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = want.x, hints.y = want.y, hints.width = want.w, hints.height = want.h;
  XSetWMNormalHints(dpy, w, &hints);
  XStoreName(dpy, w, "pelto-e2e-catcher");
  XClassHint cls{const_cast<char*>("catcher"), const_cast<char*>("PeltoE2e")};
  XSetClassHint(dpy, w, &cls);
  XMapWindow(dpy, w);
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  bool ready = false;
  while (Clock::now() < end) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == Expose && !ready) {
        ready = true;
        const Rect g = Geometry(w);
        std::printf("ready 0x%lx %d %d %d %d\n", w, g.x, g.y, g.w, g.h);
        std::fflush(stdout);
      } else if (e.type == ButtonPress) {
        std::printf("press %d %d %u\n", e.xbutton.x_root, e.xbutton.y_root, e.xbutton.button);
        std::fflush(stdout);
        if (!stay) return 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  (void)s;
  std::printf("timeout\n");
  return stay ? 0 : 1;
}

// A desktop-type window as large as the screen, of one colour, until killed:
// the desktop's backdrop where a compositing manager draws no root colour.
int CmdBackdrop(unsigned long color) {
  const int s = DefaultScreen(dpy);
  XSetWindowAttributes a{};
  a.background_pixel = color;
  a.event_mask = ExposureMask;
  const Window w =
      XCreateWindow(dpy, Root(), 0, 0, DisplayWidth(dpy, s), DisplayHeight(dpy, s), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
  const Atom type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  const Atom desktop = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
  XChangeProperty(dpy, w, type, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&desktop), 1);
  XStoreName(dpy, w, "pelto-e2e-backdrop");
  XMapWindow(dpy, w);
  bool ready = false;
  for (;;) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == Expose && !ready) {
      ready = true;
      std::printf("ready 0x%lx\n", w);
      std::fflush(stdout);
    }
  }
}

// The panel's pixels that changed since the bare desktop was taken: below
// the work area, leaving out its right-hand end where the clock ticks, or
// those of the task list at X,Y,W,H.
int CmdPanelDiff(const std::string& base_path, const std::string& where) {
  const Image base = ReadPpm(base_path);
  const Image now = GrabScreen();
  Rect r{0, 0, now.w - 160, now.h};
  if (where.find(',') != std::string::npos) {
    r = ParseRect(where, "task list");
  } else {
    r.y = std::stoi(where);
    r.h = now.h - r.y;
  }
  int n = 0;
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, now.h); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, now.w); ++x)
      n += now.At(x, y) != base.At(x, y);
  std::printf("%d\n", n);
  return 0;
}

}  // namespace

}  // namespace pelto

int main(int argc, char** argv) {
  using namespace pelto;
  if (argc < 2) Die("usage: see the comment at the top of probe.cpp");
  const std::string cmd = argv[1];
  std::vector<std::string> pos;
  const auto opts = Options(argc, argv, 2, pos);
  Open();
  if (cmd == "find") return CmdFind(opts);
  if (cmd == "popups") return CmdPopups(opts);
  if (cmd == "snap" && pos.size() == 1) {
    WritePpm(GrabScreen(), pos[0]);
    return 0;
  }
  if (cmd == "frame" && pos.size() == 1) return CmdFrame(ParseWindow(pos[0]), opts);
  if (cmd == "frame" && pos.empty() && opts.count("area")) return CmdFrame(0, opts);
  if (cmd == "spot" && pos.empty()) return CmdSpot(opts);
  if (cmd == "watch" && pos.size() == 1) return CmdWatch(ParseWindow(pos[0]), opts);
  if (cmd == "press" && pos.size() == 2)
    return CmdPress(ParseWindow(pos[0]), std::stoi(pos[1]), opts);
  if (cmd == "catch" && pos.size() == 4 && opts.count("ms"))
    return CmdCatch({std::stoi(pos[0]), std::stoi(pos[1]), std::stoi(pos[2]), std::stoi(pos[3])},
                    std::stoi(opts.at("ms")),
                    opts.count("color") ? std::stoul(opts.at("color"), nullptr, 16) : 0x808080,
                    opts.count("stay") > 0);
  if (cmd == "backdrop" && pos.size() == 1) return CmdBackdrop(std::stoul(pos[0], nullptr, 16));
  if (cmd == "settled" && pos.size() == 2) {
    // Rows y0 to y1 hold more than one colour and stay as they are for a while.
    // --save P.ppm: the whole screen stays as it is, and is saved: a
    // compositing manager's first pictures may lack a window.
    const int y0 = std::stoi(pos[0]), h = std::stoi(pos[1]) - y0 + 1;
    const int w = DisplayWidth(dpy, DefaultScreen(dpy));
    const bool whole = opts.count("save") > 0;
    const Image a = whole ? GrabScreen() : Grab(0, y0, w, h);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const Image b = whole ? GrabScreen() : Grab(0, y0, w, h);
    const auto rows_begin = a.px.begin() + (whole ? static_cast<std::ptrdiff_t>(y0) * w : 0);
    const auto rows_end = rows_begin + static_cast<std::ptrdiff_t>(h) * w;
    // --not C: painted means some pixel is not C (a plain panel on a root of C).
    const std::uint32_t plain =
        opts.count("not") ? static_cast<std::uint32_t>(std::stoul(opts.at("not"), nullptr, 16))
                          : *rows_begin;
    const bool uniform =
        std::all_of(rows_begin, rows_end, [&](std::uint32_t p) { return p == plain; });
    if (a.px != b.px || uniform) return 1;
    if (whole) WritePpm(b, opts.at("save"));
    return 0;
  }
  if (cmd == "composited" && pos.empty()) {
    // A compositing manager owns the screen's _NET_WM_CM_Sn selection.
    const std::string sel = "_NET_WM_CM_S" + std::to_string(DefaultScreen(dpy));
    return XGetSelectionOwner(dpy, XInternAtom(dpy, sel.c_str(), False)) != 0 ? 0 : 1;
  }
  if (cmd == "pixel" && pos.size() == 2) {
    std::printf("%06x\n", Grab(std::stoi(pos[0]), std::stoi(pos[1]), 1, 1).At(0, 0));
    return 0;
  }
  if (cmd == "panel-diff" && pos.size() == 2) return CmdPanelDiff(pos[0], pos[1]);
  Die("unknown command or wrong arguments: " + cmd);
}
