// The handle table: regions, brushes, surfaces and windows by the 32-bit
// handles the gdi calls take. Internal to qt/.
#pragma once

#include <QRegion>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "toolkit/gdi.h"
#include "toolkit/qt/backend.h"
#include "toolkit/qt/region_qt.h"

namespace pelto::tk::qt {

// Handle kinds live in the top bits; regions carry the top bit so that the
// signed text form of a handle is exercised on every frame.
constexpr std::uint32_t kRegionTag = 0x80000000u;
constexpr std::uint32_t kBrushTag = 0x40000000u;
constexpr std::uint32_t kDcTag = 0x20000000u;
constexpr std::uint32_t kWindowTag = 0x10000000u;
constexpr std::uint32_t kSerialMask = 0x0FFFFFFFu;

// Regions by handle: slots reused through a free list, each handle carrying
// its slot and the slot's generation, so that a released handle never finds
// the region that took its slot later. No allocation per region.
class RegionTable {
 public:
  RegionObject* find(std::uint32_t h) {
    if ((h & 0xF0000000u) != kRegionTag) return nullptr;
    const std::uint32_t slot = h & kSlotMask;
    if (slot >= slots_.size()) return nullptr;
    Slot& s = slots_[slot];
    return s.obj && Handle(slot, s.gen) == h ? &*s.obj : nullptr;
  }
  // 0 when the table is full, as the platform fails when out of objects.
  std::uint32_t add(RegionObject r) {
    std::uint32_t slot;
    if (!free_.empty()) {
      slot = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() > kSlotMask) return 0;
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& s = slots_[slot];
    s.obj.emplace(std::move(r));
    ++live_;
    return Handle(slot, s.gen);
  }
  bool erase(std::uint32_t h) {
    if (find(h) == nullptr) return false;
    const std::uint32_t slot = h & kSlotMask;
    slots_[slot].obj.reset();
    slots_[slot].gen = (slots_[slot].gen + 1) & kGenMask;
    free_.push_back(slot);
    --live_;
    return true;
  }
  std::size_t size() const { return live_; }

 private:
  static constexpr std::uint32_t kSlotBits = 17;
  static constexpr std::uint32_t kSlotMask = (1u << kSlotBits) - 1;
  static constexpr std::uint32_t kGenMask = (1u << (28 - kSlotBits)) - 1;
  static std::uint32_t Handle(std::uint32_t slot, std::uint32_t gen) {
    // Never 0: the first generation of slot 0 still carries the tag.
    return kRegionTag | (gen << kSlotBits) | slot;
  }
  struct Slot {
    std::optional<RegionObject> obj;
    std::uint32_t gen = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

struct Tables {
  RegionTable regions;
  std::unordered_map<std::uint32_t, gdi::COLORREF> brushes;
  std::unordered_map<std::uint32_t, Surface*> surfaces;
  std::unordered_map<std::uint32_t, WindowRecord> windows;
  std::uint32_t serial = 0;
};

Tables& Handles();

template <class Map>
std::uint32_t NewHandle(const Map& map, std::uint32_t tag) {
  auto& t = Handles();
  for (;;) {
    t.serial = (t.serial + 1) & kSerialMask;
    if (t.serial == 0) continue;
    const std::uint32_t h = tag | t.serial;
    if (map.find(h) == map.end()) return h;
  }
}

inline RegionObject* Region(gdi::HRGN h) { return Handles().regions.find(h); }

gdi::HRGN AddRegion(QRegion r);

}  // namespace pelto::tk::qt
