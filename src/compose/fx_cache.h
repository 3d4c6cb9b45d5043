#pragma once
// The effect cache: a layer's rendered effect maps (FxMaps) looked up first
// in the composite's own store, then in one process-wide store bounded by a
// byte budget (first in, first out), and rendered only on a miss. Keys are
// SipHash-1-3 digests (zero keys) of everything that changes the maps: the
// layer's fingerprint (its content and mask identities, effect list, fill
// opacity, the alpha-plane options and the pixels of the patterns it
// references), the effect area and the global light.
//
// Threads that miss the same key at once do not all render it: the first
// renders (its nested pool work isolated) and the others wait for its maps,
// so a composite holds at most one render of a layer's maps at a time.
//
// Setting AMBERVALE_FX_NOCACHE (any value, empty included) renders every
// request afresh and stores nothing; it is read on every call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>
#include "core/siphash.h"

#include "color/rect.h"

namespace av::doc {
struct Layer;
struct Pattern;
}  // namespace av::doc
namespace av::raster {
class Surface;
}

namespace av::compose {

struct FxMaps;
class PatternCache;

// SipHash-1-3 over a byte stream, both keys zero.
class SipHasher13 : public core::SipHasher {
 public:
  SipHasher13() noexcept : core::SipHasher(1, 3) {}
};

// Identity of a surface's format, default pixel and tile storage (not its
// pixel values): equal while the same tiles are shared.
std::uint64_t surface_fingerprint(const raster::Surface& surface);

// Feeds everything about the layer that changes its effect maps. `patterns`
// (may be null) resolves the patterns the layer references, whose pixels
// then count too.
void layer_fingerprint(const doc::Layer& layer, SipHasher13& hasher,
                       const std::vector<doc::Pattern>* patterns);

// Bytes an FxMaps holds: 4 x values of the shape plane x (1 + effect planes
// + present optional planes).
std::uint64_t fx_maps_cost(const FxMaps& fx);

// The process-wide budget's default: 768 MiB.
inline constexpr std::uint64_t kDefaultEffectCacheBudget = 0x30000000ull;
// The process-wide budget in bytes, which the preferences set; the cache
// evicts while its total is above it. One word, read and written with
// relaxed ordering from any thread.
std::uint64_t effect_cache_budget() noexcept;
void set_effect_cache_budget(std::uint64_t bytes) noexcept;
// The budget of one composite's own level: a quarter of the machine's
// memory, at least the process-wide budget.
std::uint64_t effect_map_budget();

// One composite's level of the cache. Bounded: past its budget the oldest
// insertions are dropped (they are rendered again, or found in the
// process-wide cache, if asked for later), so many styled layers over a large
// canvas cannot hold every layer's maps at once.
class EffectMapStore {
 public:
  explicit EffectMapStore(std::uint64_t budget = effect_map_budget()) : budget_(budget) {}
  EffectMapStore(const EffectMapStore&) = delete;
  EffectMapStore& operator=(const EffectMapStore&) = delete;

  std::shared_ptr<const FxMaps> find(std::uint64_t key) const;
  // Stores the maps unless the key is present; returns what the store holds
  // for the key afterwards (the first maps stored win).
  std::shared_ptr<const FxMaps> insert(std::uint64_t key, std::shared_ptr<const FxMaps> maps);
  std::uint64_t budget() const noexcept { return budget_; }
  std::uint64_t bytes() const;
  std::size_t size() const;

 private:
  struct Item {
    std::shared_ptr<const FxMaps> maps;
    std::uint64_t cost;
  };
  std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::unordered_map<std::uint64_t, Item> map_;
  std::deque<std::uint64_t> order_;
  std::uint64_t total_ = 0;
};

// What a composite supplies to render a layer's effects.
struct EffectRequest {
  color::Rect canvas;  // (0, 0, width, height)
  float light_angle = 120.0f;
  float light_altitude = 30.0f;
  PatternCache* patterns = nullptr;  // may be null
  EffectMapStore* store = nullptr;   // the composite's level; may be null
  // The alpha plane that feeds the layer's effects over an area.
  std::function<std::vector<float>(const doc::Layer&, color::Rect)> effect_alpha;
  // The Rect the layer's pixels occupy within a limit.
  std::function<color::Rect(const doc::Layer&, color::Rect)> pixel_bounds;
};

// The canvas ∩ the layer's pixel bounds, grown by the effect reach
// (saturating); (0, 0, 0, 0) when empty.
color::Rect effect_area(const doc::Layer& layer, const EffectRequest& request);

// The maps of the layer's effects over its effect area; never fails.
std::shared_ptr<const FxMaps> render_layer_effects_cached(const doc::Layer& layer,
                                                          const EffectRequest& request);

// The steps of render_layer_effects_cached, for callers that keep the
// composite's level in a store of their own: the key of the layer's maps
// over `area`; the maps through the process-wide cache alone; the maps
// rendered afresh; whether AMBERVALE_FX_NOCACHE is set now.
std::uint64_t effect_cache_key(const doc::Layer& layer, const EffectRequest& request,
                               color::Rect area);
std::shared_ptr<const FxMaps> effects_from_process_cache(const doc::Layer& layer,
                                                         const EffectRequest& request,
                                                         color::Rect area, std::uint64_t key);
std::shared_ptr<const FxMaps> render_effects_uncached(const doc::Layer& layer,
                                                      const EffectRequest& request,
                                                      color::Rect area);
bool effect_cache_disabled();

// Empties the process-wide cache; returns the bytes it held.
std::uint64_t clear_effect_cache();

struct EffectCacheStats {
  std::size_t entries = 0;
  std::uint64_t total = 0;
};
EffectCacheStats effect_cache_stats();

}  // namespace av::compose
