#include "compose/hide_effects.h"

#include "compose/effect_map_set.h"

namespace av::compose {

bool layer_masks_hide_effects(const doc::Layer& layer) {
  if (!effects_any_enabled(layer.effects)) return false;
  const auto& adv = layer.advanced;
  return (adv.layerMaskHidesEffects && layer.mask && layer.mask->enabled) ||
         (adv.vectorMaskHidesEffects && layer.vector_mask && layer.vector_mask->enabled);
}

EffectsLayer layer_for_effects(const doc::Layer& layer) {
  if (!layer_masks_hide_effects(layer)) return EffectsLayer::borrow(layer);
  doc::Layer copy = doc::layer_clone(layer);
  if (layer.advanced.layerMaskHidesEffects) copy.mask.reset();
  if (layer.advanced.vectorMaskHidesEffects) copy.vector_mask.reset();
  return EffectsLayer::own(std::move(copy));
}

std::optional<CoveragePlane> effects_hiding_mask_coverage(const doc::Layer& layer, color::Rect area,
                                                          const ComposeContext& context) {
  if (!layer_masks_hide_effects(layer)) return std::nullopt;
  // A transient layer with the layer's id and only the hiding masks, so that
  // its requests reach the same mask-cache entries as the full layer.
  doc::Layer masks;
  masks.id = layer.id;
  if (layer.advanced.layerMaskHidesEffects && layer.mask) masks.mask = layer.mask;
  if (layer.advanced.vectorMaskHidesEffects && layer.vector_mask)
    masks.vector_mask = layer.vector_mask;
  return layer_mask_coverage(masks, area, context);
}

}  // namespace av::compose
