#pragma once
// Resampling a surface through a 3 x 3 projective matrix: every
// destination pixel sampled backward with nearest, bilinear or bicubic
// interpolation on premultiplied colour, tile by tile, strong reductions
// prefiltered by a power-of-two downscale.

#include <array>
#include <cstdint>

#include "color/rect.h"
#include "raster/surface.h"

namespace av::algo {

// Row-major, mapping input pixel coordinates to destination ones.
using ProjectiveMatrix = std::array<double, 9>;

// The content of `area` transformed, as a surface with alpha (transparent
// elsewhere). interpolation: 0 nearest, 1 bilinear, 2 and above bicubic.
// Never fails: a degenerate matrix or an empty area gives an empty result.
raster::Surface transform_surface_projective(const raster::Surface& input, color::Rect area,
                                             const ProjectiveMatrix& matrix,
                                             std::uint8_t interpolation);

// The surface's content scaled by (sx, sy) with the Catmull-Rom kernel,
// whose support widens by 1 / scale when reducing.
raster::Surface surface_resample_scale(const raster::Surface& input, double sx, double sy);

}  // namespace av::algo
