#pragma once
// Compositing one layer onto its backdrop (content, clipped layers, masks,
// effects, blend mode, pass-through and isolated groups), and the per-layer
// queries the rest of the compositor, the GPU planner and the commands use.

#include <array>
#include <optional>
#include <span>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "compose/masks.h"
#include "compose/rgba_region.h"

namespace av::raster {
class Surface;
}  // namespace av::raster

namespace av::doc {
struct Layer;
}

namespace av::compose {

struct ComposeContext;

// Draws the layer, with the layers clipped to it, onto the backdrop in place.
// `isolated` is only handed on to the children of pass-through groups.
void compose_layer(const doc::Layer& layer, std::span<const doc::Layer> clipped,
                   RgbaRegion& backdrop, const ComposeContext& context, bool isolated);

// The layer's own pixels over the rect, multiplied by its mask coverage;
// absent for adjustment layers.
std::optional<RgbaRegion> render_layer_pixels(const doc::Layer& layer, color::Rect rect,
                                              const ComposeContext& context);

// Draws the visible clipped layers, bottom-up, onto the base's pixels; the
// base's alpha never changes.
void compose_clipped_layers(std::span<const doc::Layer> clipped, RgbaRegion& base,
                            const ComposeContext& context);
void compose_clipped_layer(const doc::Layer& layer, RgbaRegion& base,
                           const ComposeContext& context);

// A stroked shape's fill and stroke over a rect, rasterised apart, with the
// layer's mask coverage.
struct ShapeFillStroke {
  RgbaRegion fill;
  RgbaRegion stroke;
  std::optional<CoveragePlane> mask;
};
// Only for a Shape layer with a stroke whose rasters can be had.
std::optional<ShapeFillStroke> shape_fill_stroke_pixels(const doc::Layer& layer, color::Rect rect,
                                                        const ComposeContext& context);

// True when the layer cannot change any pixel of the rect.
bool layer_paints_nothing_in(const doc::Layer& layer, color::Rect rect);

// The Rect within `limit` outside which the layer changes nothing (possibly
// empty); absent when the layer's painted area is not bounded: a layer that
// is not transparent outside its pixels, an adjustment layer (it changes
// everything below it), or a group holding such a visible layer.
std::optional<color::Rect> layer_compose_bounds(const doc::Layer& layer, color::Rect limit);

// Planner queries of the GPU compositor.
bool layer_needs_advanced_blending(const doc::Layer& layer, std::span<const doc::Layer> clipped);
bool fill_layer_is_opaque_cover(const doc::Layer& layer, color::ColorMode mode);
bool layer_has_active_blend_if(const doc::Layer& layer, color::ColorMode mode);

// The stored pixels of a Raster layer, or the rendered cache of a Text,
// Shape or Smart layer (null while that cache is missing). `has_surface_kind`
// tells whether the layer is of one of those four kinds.
const raster::Surface* layer_content_surface(const doc::Layer& layer, bool& has_surface_kind);

}  // namespace av::compose
