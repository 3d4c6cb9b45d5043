#pragma once
// The effect prepass of a large composite: the layers whose enabled effects
// reach into the requested area have their effect maps rendered in parallel
// into the caches before any band starts, so that the bands (composited in
// parallel later) find them ready instead of each rendering them.
//
// The prepass keeps to the composite level's byte budget: jobs are taken in
// order while their estimated maps fit it, and those run as one parallel
// batch; the layers past the budget are left to the bands, which render them
// on demand. So a composite of many styled layers over a large canvas never
// holds every layer's maps at once.

#include <cstdint>
#include <span>
#include <vector>

#include "color/cmyk_slot.h"
#include "color/rect.h"
#include "compose/blend_pixel.h"
#include "compose/hide_effects.h"

namespace av::doc {
struct Layer;
}

namespace av::compose {

struct ComposeContext;
struct EffectRequest;

// One layer as its effects see it: the document's layer, or a copy of it
// without the masks that hide effects.
using EffectJob = EffectsLayer;

// Appends, in a pre-order walk bottom-up, every visible layer (with a visible
// clipping base) whose enabled effects can paint into `area`; groups are
// searched up to 64 levels below the list given at depth 0.
void collect_effect_jobs(std::span<const doc::Layer> layers, color::Rect area, std::uint32_t depth,
                         std::vector<EffectJob>& jobs);

// Bytes the layer's maps will take (4 per value per plane over the effect
// area), estimated from its enabled effects before rendering.
std::uint64_t estimate_effect_cost(const doc::Layer& layer, const EffectRequest& request);

// The leading jobs whose summed estimate stays within `budget` (always at
// least one when there are jobs).
std::size_t effect_jobs_within_budget(std::span<const EffectJob> jobs, const EffectRequest& request,
                                      std::uint64_t budget);

// Renders one job's maps into the caches with the composite's colour state
// installed on the running thread for the job's duration (the previous state
// is restored afterwards, also on failure); nested pool work of the render
// runs isolated.
void run_effect_job(const EffectJob& job, const ComposeContext& context,
                    const color::CmykTransformsPtr& cmyk, BlendFlags flags);

// The prepass over collected jobs: the jobs within the budget of the
// composite's level, one on the calling thread, several in parallel on the
// pool. Returns how many were rendered.
std::size_t run_effect_prepass(std::span<const EffectJob> jobs, const ComposeContext& context,
                               const color::CmykTransformsPtr& cmyk, BlendFlags flags);

}  // namespace av::compose
