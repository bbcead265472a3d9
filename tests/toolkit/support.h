// Shared pieces of the toolkit tests: probe forms that log their handlers, a
// fixture that leaves no form loaded, waiting helpers and region oracles.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/anchor.h"
#include "toolkit/gdi.h"
#include "toolkit/toolkit.h"

namespace pelto::tktest {

using namespace std::chrono_literals;

// Handlers of the probe forms append here, in the order they ran.
inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// Names of probe forms whose closing request is refused.
inline std::set<std::string>& Refusing() {
  static std::set<std::string> names;
  return names;
}

// Runs inside a probe form's Load, if set.
inline std::function<void(tk::Form&)>& OnLoad() {
  static std::function<void(tk::Form&)> hook;
  return hook;
}

template <int N>
class Probe : public tk::Form {
 public:
  Probe() : tk::Form("Probe" + std::to_string(N)) {}
  void Load() override {
    Log().push_back("Load " + Name());
    if (OnLoad()) OnLoad()(*this);
  }
  void QueryUnload(bool& cancel, tk::UnloadMode mode) override {
    Log().push_back("QueryUnload " + Name() + " " + std::to_string(static_cast<int>(mode)));
    cancel = Refusing().count(Name()) != 0;
  }
};

using test_support::Anchor;
using test_support::IsAnchor;

// The loaded forms' names, in list order, without the anchor.
inline std::vector<std::string> LoadedNames() {
  std::vector<std::string> names;
  for (tk::Form* f : tk::Forms())
    if (!IsAnchor(f)) names.push_back(f->Name());
  return names;
}

inline void UnloadAll() {
  Refusing().clear();
  test_support::UnloadAllButAnchor();
}

class ToolkitTest : public test_support::AnchoredTest {
 protected:
  void SetUp() override {
    Refusing().clear();
    AnchoredTest::SetUp();
    Log().clear();
    OnLoad() = nullptr;
  }
  void TearDown() override {
    OnLoad() = nullptr;
    UnloadAll();
  }
};

// Yields until done() holds; false if the limit passed first.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(2000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    tk::DoEvents();
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

inline void PumpFor(std::chrono::milliseconds span) {
  PumpUntil([] { return false; }, span);
}

// A modal call that never returns would hang the whole run; end it loudly.
class Watchdog {
 public:
  explicit Watchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(20))
      : what_(std::move(what)), thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "%s did not return\n", what_.c_str());
            std::_Exit(99);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::string what_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// A shown, borderless form of w x h pixels at the screen's top-left corner,
// with a persistent image cleared to `back`.
inline void MakeSurface(tk::Form& form, int w, int h, tk::Color back) {
  form.SetBorderStyle(tk::FormBorder::None);
  form.SetLeft(0);
  form.SetTop(0);
  form.SetWidth(static_cast<float>(w) * tk::TwipsPerPixelX());
  form.SetHeight(static_cast<float>(h) * tk::TwipsPerPixelY());
  form.SetAutoRedraw(true);
  form.SetBackColor(back);
  form.Cls();
}

using Pixel = std::pair<int, int>;
using PixelSet = std::set<Pixel>;

struct Area {
  int left, top, right, bottom;
};

inline PixelSet RectPixels(const std::vector<tk::gdi::RECT>& rects, Area a) {
  PixelSet set;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      for (const tk::gdi::RECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) set.insert({x, y});
  return set;
}

inline PixelSet RegionPixels(tk::gdi::HRGN rgn, Area a) {
  PixelSet set;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (tk::gdi::PtInRegion(rgn, x, y)) set.insert({x, y});
  return set;
}

// An RGNDATA block of exactly `bytes` bytes (rectangles that do not fit are
// left out), so that a read beyond it trips the address sanitizer.
inline std::vector<unsigned char> Block(const tk::gdi::RGNDATAHEADER& header,
                                        const std::vector<tk::gdi::RECT>& rects,
                                        std::size_t bytes) {
  std::vector<unsigned char> block(bytes, 0);
  if (bytes == 0) return block;
  std::memcpy(block.data(), &header, std::min(bytes, sizeof header));
  std::size_t at = sizeof header;
  for (const tk::gdi::RECT& r : rects) {
    if (at + sizeof r > bytes) break;
    std::memcpy(block.data() + at, &r, sizeof r);
    at += sizeof r;
  }
  return block;
}

inline tk::gdi::RGNDATAHEADER GoodHeader(const std::vector<tk::gdi::RECT>& rects) {
  tk::gdi::RGNDATAHEADER h{32,
                           tk::gdi::RDH_RECTANGLES,
                           static_cast<tk::gdi::DWORD>(rects.size()),
                           static_cast<tk::gdi::DWORD>(rects.size() * sizeof(tk::gdi::RECT)),
                           {0, 0, 0, 0}};
  if (!rects.empty()) h.rcBound = rects[0];
  for (const tk::gdi::RECT& r : rects) {
    h.rcBound.left = std::min(h.rcBound.left, r.left);
    h.rcBound.top = std::min(h.rcBound.top, r.top);
    h.rcBound.right = std::max(h.rcBound.right, r.right);
    h.rcBound.bottom = std::max(h.rcBound.bottom, r.bottom);
  }
  return h;
}

inline const tk::gdi::RGNDATA* AsData(const std::vector<unsigned char>& block) {
  return reinterpret_cast<const tk::gdi::RGNDATA*>(block.data());
}

inline tk::gdi::HRGN MakeRegion(const std::vector<tk::gdi::RECT>& rects) {
  const auto block = Block(GoodHeader(rects), rects, 32 + rects.size() * sizeof(tk::gdi::RECT));
  return tk::gdi::ExtCreateRegion(nullptr, static_cast<tk::gdi::DWORD>(block.size()),
                                  AsData(block));
}

}  // namespace pelto::tktest

// In the type's own namespace, so the assertions find them.
namespace pelto::tk::gdi {
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "{" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}
}  // namespace pelto::tk::gdi
