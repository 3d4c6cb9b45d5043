#pragma once
// What a refined mask is delivered as: colours decontaminated along the
// soft edge, a new layer with the mask as alpha, or an 8-bit mask surface.

#include "algo/selection_mask.h"
#include "raster/surface.h"

namespace av::algo {

// A copy of the layer whose partly selected pixels take the colour of
// nearby fully selected ones (radius at least 3, amount 0..100).
raster::Surface decontaminate_colors(const raster::Surface& layer, const ByteMask& mask,
                                     float radius, float amount);
// The layer's colours with the mask as alpha (times the layer's own).
raster::Surface layer_from_mask(const raster::Surface& layer, const ByteMask& mask);
// The mask's bytes as a Grayscale U8 surface holding only tiles with content.
raster::Surface surface_from_mask_f32(const ByteMask& mask);

}  // namespace av::algo
