#pragma once
// Everything about a layer's effects that depends only on its shape and the
// effect parameters, computed once per effect region (FxMaps) and shared by
// the bands of a composite; and the two queries on an effect list that the
// rest of the system uses: how far the effects reach and whether any is on.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "compose/fx_map.h"

namespace av::doc {
struct Layer;
struct Effect;
struct Effects;
struct StrokeFx;
}  // namespace av::doc

namespace av::compose {

class PatternCache;

// The gradient frame of gradient-filled strokes with one outside extent.
struct StrokeFrame {
  float outside_extent = 0.0f;
  color::Rect frame;
};

// Immutable once built. Per-effect entries are indexed by position in the
// enabled list (enabled_effects), not in the layer's item list.
struct FxMaps {
  Map shape;                                  // the layer's coverage over the region
  std::vector<std::vector<Map>> effect_maps;  // 0, 1 or 2 maps per enabled effect
  std::vector<std::uint8_t> bevel_placement;  // BevelPlacement for bevels, else 0
  std::vector<StrokeFrame> stroke_frames;
  std::optional<std::vector<float>> inside_distance;   // present with an enabled Stroke
  std::optional<std::vector<float>> outside_distance;  // likewise
  std::optional<std::vector<float>> outline_distance;  // shape layers without outline
  color::Rect region;
  bool outline = false;  // a filled vector shape whose own stroke stays inside

  // The values of `field` (laid out over the region) within `rect`, `fill`
  // where the region does not reach: 0 for coverage maps, 1e9 for distances.
  std::vector<float> crop(std::span<const float> field, color::Rect rect, float fill) const;
};

// The layer's effects whose own switch is on, in list order.
std::vector<const doc::Effect*> enabled_effects(const doc::Effects& effects);

// Builds the maps of every enabled effect of the layer over `region` from
// its shape coverage (region-sized). ref_x / ref_y: the texture reference
// point; `patterns` may be null.
FxMaps build_maps(const doc::Layer& layer, Map shape, color::Rect region, float global_angle,
                  float global_altitude, double ref_x, double ref_y, PatternCache* patterns);

// How far the enabled items can paint beyond the layer: 2..514 pixels.
std::int32_t effects_reach(const doc::Effects& effects);
// The list is switched on and at least one item is.
bool effects_any_enabled(const doc::Effects& effects);

// How far a stroke reaches outside the shape: its size, half of it, or 0.
float stroke_outside_extent(const doc::StrokeFx& stroke);

// A Shape layer with a fill whose outline is its own path: no stroke, or a
// stroke of no width or lying inside; the path not inverted, with a knot.
bool filled_shape_outline_is_path(const doc::Layer& layer);

}  // namespace av::compose
