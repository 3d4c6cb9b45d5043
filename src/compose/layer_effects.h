#pragma once
// Compositing a layer that has enabled effects: every effect painted in its
// fixed stacking order around the layer's pixels, the layer's blend mode,
// fill opacity and opacity applied, the result written into the backdrop.
// Called per band or tile with the layer's shared effect maps (FxMaps).

#include <optional>
#include <vector>

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Layer;
}

namespace av::compose {

struct FxMaps;
class PatternCache;

// The own stroke of a shape layer rendered apart from its fill, over the
// same rectangle as the layer pixels, with an optional factor per pixel
// (the layer mask's coverage).
struct ShapeStrokePixels {
  std::vector<Rgba> pixels;
  std::optional<std::vector<float>> factors;
};

// `layer_pixels` covers the layer rectangle R; `backdrop` is changed in
// place where it overlaps R. `fx` must have been built for the layer's
// current effect list over a region that holds R; `effect_frame` is the
// default gradient frame (shape bounds or content bounds); `patterns` may be
// null; `stroke` is given only for shape layers with their own stroke.
void composite_with_effects(const doc::Layer& layer, const RgbaRegion& layer_pixels,
                            RgbaRegion& backdrop, const FxMaps& fx, color::Rect effect_frame,
                            PatternCache* patterns, const ShapeStrokePixels* stroke);

}  // namespace av::compose
