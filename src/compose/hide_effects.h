#pragma once
// Masks that hide effects: with "Layer Mask Hides Effects" or "Vector Mask
// Hides Effects" set, that mask is taken out of the layer while its content
// and effects are rendered and applied afterwards to both together.

#include <optional>

#include "color/rect.h"
#include "compose/masks.h"
#include "doc/layer.h"

namespace av::compose {

struct ComposeContext;

// The layer as its effects see it: the layer itself (borrowed), or a copy
// without the masks that hide effects. Safe to move; get() stays valid.
class EffectsLayer {
 public:
  static EffectsLayer borrow(const doc::Layer& layer) { return EffectsLayer(&layer, std::nullopt); }
  static EffectsLayer own(doc::Layer layer) { return EffectsLayer(nullptr, std::move(layer)); }

  const doc::Layer& get() const noexcept { return owned_ ? *owned_ : *borrowed_; }
  bool is_copy() const noexcept { return owned_.has_value(); }

 private:
  EffectsLayer(const doc::Layer* borrowed, std::optional<doc::Layer> owned)
      : borrowed_(borrowed), owned_(std::move(owned)) {}
  const doc::Layer* borrowed_;
  std::optional<doc::Layer> owned_;
};

// The layer's effects are visible, one is enabled, and a set hiding flag
// names a present, enabled mask.
bool layer_masks_hide_effects(const doc::Layer& layer);

EffectsLayer layer_for_effects(const doc::Layer& layer);

// The coverage of exactly the masks that hide effects over the area, as the
// layer-mask coverage computes it (feathering included); absent for a layer
// that does not qualify.
std::optional<CoveragePlane> effects_hiding_mask_coverage(const doc::Layer& layer, color::Rect area,
                                                          const ComposeContext& context);

}  // namespace av::compose
