#include "compose/context.h"

#include <atomic>
#include <functional>
#include <random>
#include <string_view>

#include "compose/adjust.h"
#include "compose/fx_pattern.h"
#include "doc/document.h"
#include "doc/path.h"
#include "vector/mask.h"

namespace av::compose {

namespace {

std::uint64_t splitmix64(std::uint64_t x) noexcept {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

std::uint64_t process_seed() noexcept {
  static const std::uint64_t seed = [] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }();
  return seed;
}

}  // namespace

std::size_t SeededKeyHash::operator()(std::uint64_t key) const noexcept {
  return static_cast<std::size_t>(splitmix64(key ^ seed));
}

std::uint64_t fresh_hash_seed() noexcept {
  static std::atomic<std::uint64_t> counter{0};
  return splitmix64(process_seed() + counter.fetch_add(1, std::memory_order_relaxed));
}

// ---- Vector-mask rasters ----------------------------------------------------

struct VectorMaskRasters::Entry {
  std::string text;  // the mask's text form, told apart exactly
  std::once_flag once;
  std::shared_ptr<const vector::CoveragePlan> plan;
};

std::size_t VectorMaskRasters::KeyHash::operator()(const Key& k) const noexcept {
  return static_cast<std::size_t>(splitmix64(splitmix64(k.layer_id ^ seed) ^ k.digest));
}

VectorMaskRasters::VectorMaskRasters() : entries_(16, KeyHash{fresh_hash_seed()}) {}
VectorMaskRasters::~VectorMaskRasters() = default;

std::size_t VectorMaskRasters::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::shared_ptr<const vector::CoveragePlan> VectorMaskRasters::get(std::uint64_t layer_id,
                                                                   const doc::VectorMask& mask) {
  std::string text = doc::to_text(mask);
  const Key key{layer_id, std::hash<std::string_view>{}(text)};
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = entries_.try_emplace(key);
    if (inserted) {
      it->second = std::make_shared<Entry>();
      it->second->text = text;
    }
    entry = it->second;
  }
  // Two different masks of one layer whose digests collide: the entry
  // belongs to the first; the other is prepared for this call only.
  if (entry->text != text) {
    return std::make_shared<const vector::CoveragePlan>(vector::coverage_plan_new(mask));
  }
  std::call_once(entry->once, [&] {
    entry->plan = std::make_shared<const vector::CoveragePlan>(vector::coverage_plan_new(mask));
  });
  return entry->plan;
}

// ---- Effect maps and the context ---------------------------------------------

EffectMapTable::EffectMapTable() : maps(16, SeededKeyHash{fresh_hash_seed()}) {}

ComposeContext::ComposeContext()
    : vector_mask_rasters(std::make_unique<VectorMaskRasters>()),
      effect_maps(std::make_unique<EffectMapTable>()) {}
ComposeContext::~ComposeContext() = default;
ComposeContext::ComposeContext(ComposeContext&&) noexcept = default;
ComposeContext& ComposeContext::operator=(ComposeContext&&) noexcept = default;

std::optional<float> transfer_gamma_for(color::ColorMode mode, color::SampleDepth depth) noexcept {
  using color::ColorMode;
  if (depth == color::SampleDepth::F32) return 1.0f;
  switch (mode) {
    case ColorMode::Bitmap:
    case ColorMode::Grayscale:
    case ColorMode::Duotone:
      return 1.732f;
    default:
      return std::nullopt;
  }
}

ComposeContext compose_context_new(const doc::Document& document, PatternCache& patterns) {
  ComposeContext ctx;
  ctx.transfer_gamma = transfer_gamma_for(document.mode, document.depth);
  ctx.patterns = &patterns;
  ctx.canvas = color::Rect{0, 0, document.size.width, document.size.height};
  ctx.global_light = {document.global_light.angle, document.global_light.altitude};
  ctx.document = &document;
  ctx.depth = document.depth;
  ctx.mode = document.mode;
  return ctx;
}

std::uint8_t context_depth_code(const ComposeContext& context) noexcept {
  switch (context.depth) {
    case color::SampleDepth::U8:
      return kDepthU8;
    case color::SampleDepth::U16:
      return kDepthU16;
    default:
      return kDepthF32;
  }
}

}  // namespace av::compose
