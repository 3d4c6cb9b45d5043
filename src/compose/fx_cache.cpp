#include "compose/fx_cache.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

#include <unistd.h>

#include "compose/effect_map_set.h"
#include "compose/fx_pattern.h"
#include "core/parallel.h"
#include "core/saturate.h"
#include "doc/blend_mode.h"
#include "doc/document_records.h"
#include "doc/layer.h"
#include "raster/surface.h"

namespace av::compose {

// ---- Fingerprints ----------------------------------------------------------

std::uint64_t surface_fingerprint(const raster::Surface& surface) {
  SipHasher13 h;
  const color::PixelFormat f = surface.format();
  h.u64(static_cast<std::uint64_t>(f.mode));
  h.u64(static_cast<std::uint64_t>(f.sample));
  h.u8(f.alpha ? 1 : 0);
  for (float v : raster::surface_default_pixel_f32(surface)) h.f32(v);
  std::uint64_t s = surface.tile_count();
  for (const auto& [key, tile] : surface.tiles()) {
    std::uint64_t d = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.tx)) << 40 |
                       static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.ty)) << 8) ^
                      static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tile.identity()));
    d *= 0x9E3779B97F4A7C15ull;
    s += d ^ (d >> 29);
  }
  h.u64(s);
  return h.finish();
}

namespace {

void hash_color(SipHasher13& h, const color::Color& c) {
  h.u8(static_cast<std::uint8_t>(c.mode));
  h.f32(c.c0);
  h.f32(c.c1);
  h.f32(c.c2);
  h.f32(c.c3);
  h.f32(c.alpha);
}

void hash_artboard(SipHasher13& h, const std::optional<doc::Artboard>& a) {
  if (!a) {
    h.text("None");
    return;
  }
  h.text("Artboard");
  h.i32(a->rect.x0);
  h.i32(a->rect.y0);
  h.i32(a->rect.x1);
  h.i32(a->rect.y1);
  h.u8(static_cast<std::uint8_t>(a->background.kind()));
  if (const auto* c = std::get_if<doc::ArtboardBackground::Custom>(&a->background.value))
    hash_color(h, c->color);
  h.text(a->preset);
}

// The pattern references of the layer itself (not of its children).
void pattern_refs(const doc::Layer& layer,
                  std::vector<std::pair<std::string_view, std::string_view>>& out) {
  auto fill_ref = [&](const doc::Fill& f) {
    if (const auto* p = std::get_if<doc::Fill::Pattern>(&f.paint)) out.emplace_back(p->id, p->name);
  };
  auto fx_paint_ref = [&](const doc::FxPaint& f) {
    if (const auto* p = std::get_if<doc::FxPaint::Pattern>(&f.paint))
      out.emplace_back(p->id, p->name);
  };
  if (const auto* f = std::get_if<doc::Fill>(&layer.content.value)) fill_ref(*f);
  if (const auto* s = std::get_if<doc::ShapeContent>(&layer.content.value)) {
    if (s->fill) fill_ref(*s->fill);
    if (s->stroke) fill_ref(s->stroke->paint);
  }
  for (const doc::Effect& e : layer.effects.items) {
    std::visit(
        [&](const auto& fx) {
          using T = std::decay_t<decltype(fx)>;
          if constexpr (std::is_same_v<T, doc::Effect::PatternOverlay>) {
            out.emplace_back(fx.id, fx.name);
          } else if constexpr (std::is_same_v<T, doc::Effect::Stroke> ||
                               std::is_same_v<T, doc::Effect::OuterGlow> ||
                               std::is_same_v<T, doc::Effect::InnerGlow>) {
            fx_paint_ref(fx.paint);
          } else if constexpr (std::is_same_v<T, doc::Effect::BevelEmboss>) {
            if (fx.texture) out.emplace_back(fx.texture->id, fx.texture->name);
          }
        },
        e.fx);
  }
}

void content_identity(SipHasher13& h, const std::optional<raster::Surface>& cache) {
  h.u64(cache ? surface_fingerprint(*cache) : 0);
}

}  // namespace

void layer_fingerprint(const doc::Layer& layer, SipHasher13& h,
                       const std::vector<doc::Pattern>* patterns) {
  h.u64(layer.id);
  h.f32(layer.fill_opacity);
  std::visit(
      [&](const auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, raster::Surface>) {
          h.u64(surface_fingerprint(c));
        } else if constexpr (std::is_same_v<T, doc::GroupContent>) {
          for (const doc::Layer& child : c.children) {
            h.u8(child.visible ? 1 : 0);
            h.f32(child.opacity);
            h.u8(child.clipped ? 1 : 0);
            h.text(doc::blend_mode_name(child.blend));
            layer_fingerprint(child, h, patterns);
          }
          hash_artboard(h, c.artboard);
        } else if constexpr (std::is_same_v<T, doc::Adjustment>) {
          h.text(doc::to_text(c));
        } else if constexpr (std::is_same_v<T, doc::Fill>) {
          h.text(doc::to_text(c));
          if (layer.fill_cache && doc::fill_eq(layer.fill_cache->fill, c))
            h.u64(surface_fingerprint(layer.fill_cache->surface));
        } else {
          content_identity(h, c.cache);
        }
      },
      layer.content.value);
  if (layer.mask) {
    h.u64(surface_fingerprint(layer.mask->surface));
    h.u8(layer.mask->enabled ? 1 : 0);
    h.f32(layer.mask->density);
    h.f32(layer.mask->feather);
  }
  if (layer.vector_mask) h.text(doc::to_text(*layer.vector_mask));
  h.text(doc::to_text(layer.effects));
  // What else shapes the alpha plane the effects are drawn from: the
  // transparency-shapes option, knockout and blend-if (of a group's children
  // through this same walk).
  const doc::AdvancedBlending& adv = layer.advanced;
  h.u8(static_cast<std::uint8_t>(adv.knockout));
  h.u8(static_cast<std::uint8_t>(adv.blendInterior | adv.blendClipped << 1 |
                                 adv.transparencyShapes << 2 | adv.layerMaskHidesEffects << 3 |
                                 adv.vectorMaskHidesEffects << 4));
  h.u64(layer.blend_if.ranges.size());
  for (const auto& [own, under] : layer.blend_if.ranges) {
    for (const doc::BlendRange* r : {&own, &under}) {
      h.u8(r->black[0]);
      h.u8(r->black[1]);
      h.u8(r->white[0]);
      h.u8(r->white[1]);
    }
  }
  // The pixels of the patterns the layer paints with: a pattern edited under
  // the same name and id must render again.
  std::vector<std::pair<std::string_view, std::string_view>> refs;
  pattern_refs(layer, refs);
  for (const auto& [id, name] : refs) {
    const doc::Pattern* p = patterns ? doc::find_pattern(*patterns, id, name) : nullptr;
    if (!p) {
      h.u8(0);
      continue;
    }
    h.u8(1);
    h.text(p->id);
    h.text(p->name);
    h.u32(p->width);
    h.u32(p->height);
    h.u64(surface_fingerprint(p->surface));
  }
  h.u8(0xFE);
}

std::uint64_t fx_maps_cost(const FxMaps& fx) {
  std::uint64_t k = 1;
  for (const auto& planes : fx.effect_maps) k += planes.size();
  k += fx.inside_distance ? 1 : 0;
  k += fx.outside_distance ? 1 : 0;
  k += fx.outline_distance ? 1 : 0;
  return 4ull * static_cast<std::uint64_t>(fx.shape.values.size()) * k;
}

// ---- The process-wide budget -----------------------------------------------

namespace {
std::atomic<std::uint64_t> g_effect_cache_budget{kDefaultEffectCacheBudget};
}  // namespace

std::uint64_t effect_cache_budget() noexcept {
  return g_effect_cache_budget.load(std::memory_order_relaxed);
}

void set_effect_cache_budget(std::uint64_t bytes) noexcept {
  g_effect_cache_budget.store(bytes, std::memory_order_relaxed);
}

// ---- The composite's store -------------------------------------------------

std::uint64_t effect_map_budget() {
  static const std::uint64_t budget = [] {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page = sysconf(_SC_PAGE_SIZE);
    const std::uint64_t ram =
        pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                              : 0;
    return std::max<std::uint64_t>(kDefaultEffectCacheBudget, ram / 4);
  }();
  return budget;
}

std::shared_ptr<const FxMaps> EffectMapStore::find(std::uint64_t key) const {
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second.maps;
}

std::shared_ptr<const FxMaps> EffectMapStore::insert(std::uint64_t key,
                                                     std::shared_ptr<const FxMaps> maps) {
  std::lock_guard lock(mutex_);
  auto it = map_.find(key);
  if (it != map_.end()) return it->second.maps;
  const std::uint64_t cost = maps ? fx_maps_cost(*maps) : 0;
  map_.emplace(key, Item{maps, cost});
  order_.push_back(key);
  total_ += cost;
  // Oldest first, never the maps just stored: the caller is about to use them.
  while (total_ > budget_ && order_.size() > 1) {
    const std::uint64_t old = order_.front();
    order_.pop_front();
    auto o = map_.find(old);
    if (o == map_.end()) continue;
    total_ -= std::min(total_, o->second.cost);
    map_.erase(o);
  }
  return maps;
}

std::uint64_t EffectMapStore::bytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

std::size_t EffectMapStore::size() const {
  std::lock_guard lock(mutex_);
  return map_.size();
}

// ---- The process-wide cache ------------------------------------------------

namespace {

struct EffectCacheEntry {
  std::mutex mutex;
  std::condition_variable filled_cv;
  bool filled = false;
  bool rendering = false;              // a thread is rendering the maps
  std::optional<doc::Layer> layer;     // keeps every tile named in the key alive
  std::vector<doc::Pattern> patterns;  // likewise for the referenced patterns
  std::shared_ptr<const FxMaps> maps;
  std::uint64_t cost = 0;

  // The maps once filled. A thread that finds another one rendering waits
  // for it instead of rendering the same maps again (bands of one composite
  // miss together); without a renderer, the caller is made the renderer and
  // gets null.
  std::shared_ptr<const FxMaps> get_or_claim() {
    std::unique_lock lock(mutex);
    filled_cv.wait(lock, [&] { return filled || !rendering; });
    if (filled) return maps;
    rendering = true;
    return nullptr;
  }
  // The renderer gave up (its render failed): a waiting thread takes over.
  void release_claim() {
    {
      std::lock_guard lock(mutex);
      rendering = false;
    }
    filled_cv.notify_all();
  }
  // True when this call filled the entry.
  bool fill(doc::Layer&& l, std::vector<doc::Pattern>&& p, std::shared_ptr<const FxMaps> m,
            std::uint64_t c) {
    bool done = false;
    {
      std::lock_guard lock(mutex);
      rendering = false;
      if (!filled) {
        layer.emplace(std::move(l));
        patterns = std::move(p);
        maps = std::move(m);
        cost = c;
        filled = true;
        done = true;
      }
    }
    filled_cv.notify_all();
    return done;
  }
  std::shared_ptr<const FxMaps> get() {
    std::lock_guard lock(mutex);
    return filled ? maps : nullptr;
  }
  std::uint64_t filled_cost() {
    std::lock_guard lock(mutex);
    return filled ? cost : 0;
  }
};

struct ProcessCache {
  std::mutex mutex;
  std::deque<std::uint64_t> order;
  std::unordered_map<std::uint64_t, std::shared_ptr<EffectCacheEntry>> entries;
  std::uint64_t total = 0;
};

ProcessCache& process_cache() {
  static ProcessCache* cache = new ProcessCache();  // never destroyed
  return *cache;
}

std::array<double, 2> effect_origin(const doc::Layer& layer, const EffectRequest& req) {
  if (layer.effects.reference) return *layer.effects.reference;
  if (const auto* shape = std::get_if<doc::ShapeContent>(&layer.content.value)) {
    if (const auto b = doc::path_bounds(shape->path)) {
      const auto x0 = core::saturating_cast<std::int32_t>(std::floor(b->x0));
      const auto y0 = core::saturating_cast<std::int32_t>(std::floor(b->y0));
      const auto x1 = core::saturating_cast<std::int32_t>(std::floor(b->x1));
      const auto y1 = core::saturating_cast<std::int32_t>(std::floor(b->y1));
      if (x1 > x0 && y1 > y0) return {static_cast<double>(x0), static_cast<double>(y0)};
    }
  }
  const color::Rect pb = req.pixel_bounds ? req.pixel_bounds(layer, req.canvas) : color::Rect{};
  return {static_cast<double>(pb.x0), static_cast<double>(pb.y0)};
}

std::shared_ptr<const FxMaps> render_maps(const doc::Layer& layer, const EffectRequest& req,
                                          color::Rect area) {
  std::vector<float> alpha;
  if (!area.is_empty() && req.effect_alpha) alpha = req.effect_alpha(layer, area);
  Map shape(area.width(), area.height(), 0.0f);
  if (alpha.size() == shape.values.size()) shape.values = std::move(alpha);
  const auto origin = effect_origin(layer, req);
  return std::make_shared<const FxMaps>(build_maps(layer, std::move(shape), area, req.light_angle,
                                                   req.light_altitude, origin[0], origin[1],
                                                   req.patterns));
}

void evict(ProcessCache& cache, std::uint64_t keep) {
  std::vector<std::shared_ptr<EffectCacheEntry>> released;  // destroyed after the lock
  {
    std::lock_guard lock(cache.mutex);
    std::size_t rotations = 0;
    while (cache.total > effect_cache_budget() && cache.order.size() >= 2) {
      const std::uint64_t k = cache.order.front();
      cache.order.pop_front();
      if (k == keep) {
        cache.order.push_back(k);
        if (++rotations > 1) break;  // only the running key is left to evict
        continue;
      }
      auto it = cache.entries.find(k);
      if (it == cache.entries.end()) continue;
      cache.total -= std::min(cache.total, it->second->filled_cost());
      released.push_back(std::move(it->second));
      cache.entries.erase(it);
    }
  }
}

}  // namespace

color::Rect effect_area(const doc::Layer& layer, const EffectRequest& req) {
  const color::Rect pb = req.pixel_bounds ? req.pixel_bounds(layer, req.canvas) : color::Rect{};
  const color::Rect& c = req.canvas;
  const color::Rect in{std::max(c.x0, pb.x0), std::max(c.y0, pb.y0), std::min(c.x1, pb.x1),
                       std::min(c.y1, pb.y1)};
  if (in.is_empty()) return {};
  const std::int64_t r = effects_reach(layer.effects);
  return {core::clamp_i32(in.x0 - r), core::clamp_i32(in.y0 - r),
          core::clamp_i32(static_cast<std::int64_t>(in.x1) + r),
          core::clamp_i32(static_cast<std::int64_t>(in.y1) + r)};
}

std::uint64_t effect_cache_key(const doc::Layer& layer, const EffectRequest& req,
                               color::Rect area) {
  const std::vector<doc::Pattern>* patterns = req.patterns ? req.patterns->patterns() : nullptr;
  SipHasher13 h;
  layer_fingerprint(layer, h, patterns);
  h.i32(area.x0);
  h.i32(area.y0);
  h.i32(area.x1);
  h.i32(area.y1);
  h.f32(req.light_angle);
  h.f32(req.light_altitude);
  return h.finish();
}

std::shared_ptr<const FxMaps> render_effects_uncached(const doc::Layer& layer,
                                                      const EffectRequest& req, color::Rect area) {
  return render_maps(layer, req, area);
}

std::shared_ptr<const FxMaps> effects_from_process_cache(const doc::Layer& layer,
                                                         const EffectRequest& req, color::Rect area,
                                                         std::uint64_t key) {
  ProcessCache& cache = process_cache();
  std::shared_ptr<EffectCacheEntry> entry;
  {
    std::lock_guard lock(cache.mutex);
    auto it = cache.entries.find(key);
    if (it != cache.entries.end()) {
      entry = it->second;
    } else {
      entry = std::make_shared<EffectCacheEntry>();
      cache.entries.emplace(key, entry);
      cache.order.push_back(key);
    }
  }
  std::shared_ptr<const FxMaps> result = entry->get_or_claim();
  if (!result) {
    std::shared_ptr<const FxMaps> mine;
    try {
      // Isolated: while this thread waits inside the render's own parallel
      // work it must not pick up a band that would wait for this very entry.
      core::pool_isolate([&] { mine = render_maps(layer, req, area); });
    } catch (...) {
      entry->release_claim();
      throw;
    }
    const std::uint64_t cost = fx_maps_cost(*mine);
    const std::vector<doc::Pattern>* patterns = req.patterns ? req.patterns->patterns() : nullptr;
    std::vector<doc::Pattern> kept = patterns ? *patterns : std::vector<doc::Pattern>{};
    if (entry->fill(doc::layer_clone(layer), std::move(kept), mine, cost)) {
      std::lock_guard lock(cache.mutex);
      auto it = cache.entries.find(key);
      if (it != cache.entries.end() && it->second == entry) cache.total += cost;
    }
    result = entry->get();
    if (!result) result = std::move(mine);
  }
  evict(cache, key);
  return result;
}

bool effect_cache_disabled() {
  return std::getenv("AMBERVALE_FX_NOCACHE") != nullptr;
}

std::shared_ptr<const FxMaps> render_layer_effects_cached(const doc::Layer& layer,
                                                          const EffectRequest& req) {
  const color::Rect area = effect_area(layer, req);
  if (effect_cache_disabled()) return render_maps(layer, req, area);
  const std::uint64_t key = effect_cache_key(layer, req, area);
  if (req.store)
    if (auto hit = req.store->find(key)) return hit;
  auto result = effects_from_process_cache(layer, req, area, key);
  if (req.store) return req.store->insert(key, std::move(result));
  return result;
}

std::uint64_t clear_effect_cache() {
  ProcessCache& cache = process_cache();
  std::unordered_map<std::uint64_t, std::shared_ptr<EffectCacheEntry>> released;
  std::uint64_t total;
  {
    std::lock_guard lock(cache.mutex);
    total = cache.total;
    released.swap(cache.entries);
    cache.entries.reserve(released.bucket_count());
    cache.order.clear();
    cache.total = 0;
  }
  return total;
}

EffectCacheStats effect_cache_stats() {
  ProcessCache& cache = process_cache();
  std::lock_guard lock(cache.mutex);
  return {cache.entries.size(), cache.total};
}

}  // namespace av::compose
