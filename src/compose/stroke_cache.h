#pragma once
// The fill and the stroke of a stroked shape layer rasterised apart over the
// canvas, kept in a small process-wide cache (at most 32 shape states, least
// recently used evicted) so that every band and frame that needs the same
// shape finds it rendered. When the shape carries a stored raster of its
// appearance, the stroke raster is corrected so that stroke over fill gives
// the stored pixels wherever the fill is not opaque.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "color/pixel_format.h"
#include "color/rect.h"
#include "raster/surface.h"

namespace av::doc {
struct ShapeContent;
}

namespace av::compose {

struct ShapeSurfaces {
  raster::Surface fill;
  raster::Surface stroke;
};

// Nothing when the shape has no stroke. Both surfaces are RGB with alpha at
// `depth` over `canvas`; they share tiles with the cached ones and may be
// kept or changed freely.
std::optional<ShapeSurfaces> shape_fill_stroke_surfaces(const doc::ShapeContent& shape,
                                                        color::Rect canvas,
                                                        color::SampleDepth depth);

// The cache key of a shape state (exposed for tests).
std::uint64_t shape_stroke_cache_key(const doc::ShapeContent& shape, color::Rect canvas,
                                     color::SampleDepth depth);

inline constexpr std::size_t kShapeStrokeCacheEntries = 32;

}  // namespace av::compose
