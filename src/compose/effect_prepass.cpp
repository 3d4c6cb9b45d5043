#include "compose/effect_prepass.h"

#include "compose/context.h"
#include "compose/effect_map_set.h"
#include "compose/fx_cache.h"
#include "compose/fx_cache_context.h"
#include "compose/layer_compose.h"
#include "core/parallel.h"
#include "doc/layer.h"

namespace av::compose {

void collect_effect_jobs(std::span<const doc::Layer> layers, color::Rect area, std::uint32_t depth,
                         std::vector<EffectJob>& jobs) {
  bool base_visible = true;
  for (const doc::Layer& layer : layers) {
    if (!layer.clipped) base_visible = layer.visible;
    if (!layer.visible || !base_visible) continue;
    if (effects_any_enabled(layer.effects) && !layer_paints_nothing_in(layer, area))
      jobs.push_back(layer_for_effects(layer));
    if (depth <= 63)
      if (const auto* children = layer.content.children())
        collect_effect_jobs(*children, area, depth + 1, jobs);
  }
}

std::uint64_t estimate_effect_cost(const doc::Layer& layer, const EffectRequest& request) {
  const color::Rect area = effect_area(layer, request);
  std::uint64_t planes = 1;  // the alpha plane
  bool stroke = false;
  for (const doc::Effect* e : enabled_effects(layer.effects)) {
    switch (e->kind()) {
      case doc::Effect::Kind::DropShadow:
      case doc::Effect::Kind::InnerShadow:
      case doc::Effect::Kind::OuterGlow:
      case doc::Effect::Kind::InnerGlow:
      case doc::Effect::Kind::Satin:
        planes += 1;
        break;
      case doc::Effect::Kind::BevelEmboss:
        planes += 2;
        break;
      case doc::Effect::Kind::Stroke:
        stroke = true;
        break;
      default:
        break;
    }
  }
  if (stroke) planes += layer.content.kind() == doc::LayerContent::Kind::Shape ? 3 : 2;
  return 4ull * area.area() * planes;
}

std::size_t effect_jobs_within_budget(std::span<const EffectJob> jobs, const EffectRequest& request,
                                      std::uint64_t budget) {
  std::uint64_t sum = 0;
  std::size_t n = 0;
  for (const EffectJob& job : jobs) {
    const std::uint64_t cost = estimate_effect_cost(job.get(), request);
    if (n > 0 && (cost > budget || sum > budget - cost)) break;
    sum += cost;
    ++n;
  }
  return n;
}

void run_effect_job(const EffectJob& job, const ComposeContext& context,
                    const color::CmykTransformsPtr& cmyk, BlendFlags flags) {
  color::with_cmyk_transforms(cmyk, [&] {
    BlendFlagsScope scope(flags);
    core::pool_isolate([&] { (void)render_layer_effects_cached(job.get(), context); });
  });
}

std::size_t run_effect_prepass(std::span<const EffectJob> jobs, const ComposeContext& context,
                               const color::CmykTransformsPtr& cmyk, BlendFlags flags) {
  const std::size_t n =
      effect_jobs_within_budget(jobs, effect_request_for(context), effect_map_budget());
  if (n == 1) {
    run_effect_job(jobs[0], context, cmyk, flags);
  } else if (n > 1) {
    core::parallel_for(n, [&](std::size_t i) { run_effect_job(jobs[i], context, cmyk, flags); });
  }
  return n;
}

}  // namespace av::compose
