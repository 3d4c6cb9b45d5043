#pragma once
// A layer's masks and blending options as per-pixel numbers for the
// compositor: the coverage of the raster and vector masks (feathered when a
// feather is set), the frame a mask leaves visible, blend-if, and the mixing
// of an adjustment layer's result into its backdrop.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::doc {
struct Layer;
}
namespace av::raster {
class Surface;
}

namespace av::compose {

struct ComposeContext;

// One f32 per pixel of a Rect, row-major, 1 fully visible. An absent plane
// means 1 everywhere.
using CoveragePlane = std::vector<float>;

// The combined coverage of the layer's raster and vector masks over `rect`;
// absent when the layer has neither. A present but disabled mask counts as
// coverage 1.
std::optional<CoveragePlane> layer_mask_coverage(const doc::Layer& layer, color::Rect rect,
                                                 const ComposeContext& context);

// The part of `rect` that the layer's masks leave visible (the frame of fill
// layers). An empty intersection never empties the frame: the Rect before it
// is kept.
color::Rect clip_rect_to_layer_mask(const doc::Layer& layer, color::Rect rect);

// Both masks feathered and multiplied, over their bounds within the canvas,
// as a one-channel F32 surface whose default pixel is the masks' value far
// from everything.
raster::Surface bake_feathered_mask(const doc::Layer& layer, color::Rect canvas);

// Applies the layer's blend-if ranges: `before` is the backdrop as it was
// before the layer was composited into `after`; both cover the same Rect.
void apply_blend_if(const doc::Layer& layer, const RgbaRegion& before, RgbaRegion& after,
                    const ComposeContext& context);

// The adjustment-layer branch of compose_layer: the backdrop is adjusted in a
// copy, the clipped layers are drawn onto that copy, and the copy is mixed
// back into the backdrop's colour by opacity x fill opacity x mask through
// the layer's blend mode. The backdrop's alpha never changes.
void compose_adjustment_layer(const doc::Layer& layer, std::span<const doc::Layer> clipped,
                              RgbaRegion& backdrop, const ComposeContext& context);

// For each line, three running-average passes of 2r + 1 samples with indices
// clamped to the line, in place; index(line, position) maps to the plane.
void box_blur_lines(std::vector<float>& scratch, std::size_t radius, std::span<float> plane,
                    std::size_t line_length, std::size_t line_count,
                    const std::function<std::size_t(std::size_t, std::size_t)>& index);

}  // namespace av::compose
