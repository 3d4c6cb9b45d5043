#pragma once
// Bounds of the pixels of a surface that differ from its default pixel, with
// the per-tile answer kept in a process-wide cache keyed by tile identity:
// tiles are shared between document versions and undo steps, so the same
// tile is asked about again and again.

#include "color/rect.h"

namespace av::raster {
class Surface;
}

namespace av::compose {

// What surface_content_bounds gives; (0, 0, 0, 0) when no pixel differs.
color::Rect cached_content_bounds(const raster::Surface& surface);

}  // namespace av::compose
