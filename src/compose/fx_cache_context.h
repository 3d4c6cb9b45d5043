#pragma once
// The effect cache as a composite uses it: requests built from the
// composite's context (canvas, global light, pattern cache, the layer-shape
// services of the compositor) and the composite's own level kept in the
// context, bounded by effect_map_budget.

#include <cstdint>
#include <memory>
#include <vector>

#include "color/rect.h"

namespace av::doc {
struct Document;
struct Layer;
}  // namespace av::doc

namespace av::compose {

struct ComposeContext;
struct EffectMapTable;
struct EffectRequest;
struct FxMaps;

// A request over the context (no store of its own: the context's level is
// handled by render_layer_effects_cached below).
EffectRequest effect_request_for(const ComposeContext& context);

// The layer's effect maps over its effect area, from the context's level,
// the process-wide cache, or rendered. `layer` is the layer as its effects
// see it (layer_for_effects).
std::shared_ptr<const FxMaps> render_layer_effects_cached(const doc::Layer& layer,
                                                          const ComposeContext& context);

// Drops entries of the composite's level other than `keep` until the maps
// it holds fit `budget` bytes (the caller holds the table's lock); returns
// the dropped maps, to be released after the lock.
std::vector<std::shared_ptr<const FxMaps>> bound_effect_table(EffectMapTable& table,
                                                              std::uint64_t keep,
                                                              std::uint64_t budget);

// The alpha plane that feeds the layer's effects over `area`, with a context
// made for the call as compose_region makes one (for the GPU compositor).
std::vector<float> layer_shape(const doc::Document& document, const doc::Layer& layer,
                               color::Rect area);

}  // namespace av::compose
