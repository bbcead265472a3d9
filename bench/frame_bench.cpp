// One frame of the colony on a screen-wide canvas: 30 ants put and one
// commit. Run it once per screen size (--screen=WIDTHxHEIGHT, default
// 1920x1080): on the X display in $DISPLAY, which must be that size, or
// without one under Qt's offscreen platform. scripts/bench runs both sizes on
// a virtual X server and compares them. At the end it prints its own peak
// resident memory.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "rgn/mod_RGN_UserFunction.h"
#include "toolkit/toolkit.h"

namespace pelto {

namespace {

using mod_RGN_UserFunction::GetCanvasHeight;
using mod_RGN_UserFunction::PixelToTwipsX;
using mod_RGN_UserFunction::PixelToTwipsY;
using mod_RGN_UserFunction::RGN_Put;
using mod_RGN_UserFunction::RGN_Update;

class Canvas : public tk::Form {
 public:
  Canvas() : tk::Form("Canvas") {}
};

constexpr int kAnts = 30;

struct Ant {
  int x;     // pixels
  int step;  // pixels per frame, the sign is the heading
};

void BM_Frame(benchmark::State& state) {
  Canvas& canvas = tk::Get<Canvas>();
  canvas.SetBorderStyle(tk::FormBorder::None);
  mod_RGN_UserFunction::RGN_Init(canvas, 1);
  canvas.Show();
  tk::DoEvents();

  const int width = static_cast<int>(tk::ScreenWidth() / tk::TwipsPerPixelX());
  const int ground = GetCanvasHeight() - PixelToTwipsY(34);
  // Spread across the width, every other one walking the other way.
  std::vector<Ant> ants;
  for (int i = 0; i < kAnts; ++i) ants.push_back({i * width / kAnts, i % 2 == 0 ? -2 : 2});

  int tick = 0;
  for (auto _ : state) {
    for (Ant& ant : ants) {
      ant.x = (ant.x + ant.step + width) % width;
      const int frame = (ant.step < 0 ? 0 : 3) + tick % 3;
      RGN_Put(frame, canvas, PixelToTwipsX(ant.x), ground);
    }
    RGN_Update(canvas);
    ++tick;
  }
  state.counters["sprites"] = kAnts;
  tk::Unload(canvas);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

// Qt's offscreen platform takes its screens from a JSON file.
std::string ScreenConfig(int width, int height) {
  char path[] = "/tmp/pelto-bench-screen-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream(path) << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": )" << width
                      << R"(, "height": )" << height << R"(, "logicalDpi": 96}]})";
  return path;
}

}  // namespace

}  // namespace pelto

int main(int argc, char** argv) {
  using namespace pelto;
  int width = 1920, height = 1080;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--screen=", 9) == 0) {
      if (std::sscanf(argv[i] + 9, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "frame_bench: --screen takes WIDTHxHEIGHT\n");
        return 2;
      }
      continue;
    }
    args.push_back(argv[i]);
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  const char* display = std::getenv("DISPLAY");
  std::string config;
  if (display != nullptr && *display != '\0') {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
  } else {
    config = ScreenConfig(width, height);
    if (config.empty()) return 2;
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
  tk::Application app(count, args.data());
  if (!config.empty()) std::remove(config.c_str());
  const float shown = tk::ScreenWidth() / tk::TwipsPerPixelX();
  if (static_cast<int>(shown) != width) {
    std::fprintf(stderr, "frame_bench: the screen is %g pixels wide, not %d\n", shown, width);
    return 2;
  }
  benchmark::AddCustomContext("screen", std::to_string(width) + "x" + std::to_string(height));

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0)
      std::printf("peak resident memory: %.1f MiB\n", std::atof(line.c_str() + 6) / 1024);
  return 0;
}
