#include "color/cmyk_slot.h"

#include <atomic>

#include "core/contract.h"

namespace av::color {

namespace {

struct Slot {
  CmykTransformsPtr pair;
  bool destroyed = false;
  ~Slot() {
    destroyed = true;
    pair.reset();
  }
};

Slot& thread_slot() {
  thread_local Slot slot;
  if (slot.destroyed) core::contract_violation("CMYK slot used after thread exit");
  return slot;
}

std::atomic<const CmykPixelTransform* (*)()> g_default_to_rgb{nullptr};
std::atomic<const CmykPixelTransform* (*)()> g_default_from_rgb{nullptr};
std::atomic<int> g_defaults_disabled{0};

}  // namespace

SavedCmykSlot install_thread_cmyk_transform(CmykTransformsPtr pair) {
  Slot& slot = thread_slot();
  SavedCmykSlot saved{std::move(slot.pair), true};
  slot.pair = std::move(pair);
  return saved;
}

void restore_thread_cmyk_transform(SavedCmykSlot& saved) {
  if (!saved.engaged) return;
  saved.engaged = false;
  Slot& slot = thread_slot();
  CmykTransformsPtr installed = std::move(slot.pair);
  slot.pair = std::move(saved.pair);
  installed.reset();
}

bool thread_cmyk_slot_occupied() {
  return static_cast<bool>(thread_slot().pair);
}

const CmykTransforms* thread_cmyk_transforms() {
  return thread_slot().pair.get();
}

void set_default_cmyk_transforms(DefaultCmykTransformProvider provider) {
  g_default_to_rgb.store(provider.cmyk_to_rgb);
  g_default_from_rgb.store(provider.rgb_to_cmyk);
}

CmykDefaultsUnavailable::CmykDefaultsUnavailable() {
  g_defaults_disabled.fetch_add(1);
}
CmykDefaultsUnavailable::~CmykDefaultsUnavailable() {
  g_defaults_disabled.fetch_sub(1);
}

const CmykPixelTransform* active_cmyk_to_rgb() {
  if (const CmykTransforms* p = thread_slot().pair.get(); p && p->to_rgb) return p->to_rgb.get();
  if (g_defaults_disabled.load(std::memory_order_relaxed) > 0) return nullptr;
  auto fn = g_default_to_rgb.load(std::memory_order_acquire);
  return fn ? fn() : nullptr;
}

const CmykPixelTransform* active_rgb_to_cmyk() {
  if (const CmykTransforms* p = thread_slot().pair.get(); p && p->from_rgb)
    return p->from_rgb.get();
  if (g_defaults_disabled.load(std::memory_order_relaxed) > 0) return nullptr;
  auto fn = g_default_from_rgb.load(std::memory_order_acquire);
  return fn ? fn() : nullptr;
}

}  // namespace av::color
