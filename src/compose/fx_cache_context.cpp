#include "compose/fx_cache_context.h"

#include <algorithm>

#include "compose/context.h"
#include "compose/effect_map_set.h"
#include "compose/fx_cache.h"
#include "compose/fx_pattern.h"
#include "compose/siblings.h"
#include "doc/document.h"

namespace av::compose {

EffectRequest effect_request_for(const ComposeContext& context) {
  EffectRequest req;
  req.canvas = context.canvas;
  req.light_angle = context.global_light[0];
  req.light_altitude = context.global_light[1];
  req.patterns = context.patterns;
  req.effect_alpha = [&context](const doc::Layer& layer, color::Rect area) {
    return layer_effect_alpha(layer, area, context);
  };
  req.pixel_bounds = [](const doc::Layer& layer, color::Rect limit) {
    return layer_pixel_bounds(layer, limit);
  };
  return req;
}

std::shared_ptr<const FxMaps> render_layer_effects_cached(const doc::Layer& layer,
                                                          const ComposeContext& context) {
  const EffectRequest req = effect_request_for(context);
  const color::Rect area = effect_area(layer, req);
  if (effect_cache_disabled()) return render_effects_uncached(layer, req, area);
  const std::uint64_t key = effect_cache_key(layer, req, area);
  EffectMapTable* table = context.effect_maps.get();
  if (table) {
    std::lock_guard lock(table->mutex);
    auto it = table->maps.find(key);
    if (it != table->maps.end()) return it->second;
  }
  auto result = effects_from_process_cache(layer, req, area, key);
  if (!table) return result;
  std::vector<std::shared_ptr<const FxMaps>> dropped;  // released after the lock
  std::lock_guard lock(table->mutex);
  auto [it, inserted] = table->maps.emplace(key, result);
  if (!inserted) return it->second;  // another band stored it first
  dropped = bound_effect_table(*table, key, effect_map_budget());
  return result;
}

std::vector<std::shared_ptr<const FxMaps>> bound_effect_table(EffectMapTable& table,
                                                              std::uint64_t keep,
                                                              std::uint64_t budget) {
  // Other entries go (they are found again in the process-wide cache or
  // rendered anew) until the rest fits; the maps under `keep` stay.
  std::vector<std::shared_ptr<const FxMaps>> dropped;
  std::uint64_t total = 0;
  for (const auto& [k, maps] : table.maps) total += maps ? fx_maps_cost(*maps) : 0;
  for (auto e = table.maps.begin(); total > budget && e != table.maps.end();) {
    if (e->first == keep) {
      ++e;
      continue;
    }
    total -= std::min(total, e->second ? fx_maps_cost(*e->second) : 0);
    dropped.push_back(std::move(e->second));
    e = table.maps.erase(e);
  }
  return dropped;
}

std::vector<float> layer_shape(const doc::Document& document, const doc::Layer& layer,
                               color::Rect area) {
  PatternCache patterns(&document.patterns);
  const ComposeContext context = compose_context_new(document, patterns);
  return layer_effect_alpha(layer, area, context);
}

}  // namespace av::compose
