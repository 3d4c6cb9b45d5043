#pragma once
// Pattern fills: where a document pixel falls in a pattern tile
// (`Placement`) and the pixels of a pattern over an area.

#include <array>

#include "color/rect.h"
#include "compose/rgba_region.h"

namespace av::compose {

namespace pattern {
struct Tile;
}

// Document pixels to pattern pixels: the pixel centre relative to the
// origin, rotated by the angle and divided by the scale.
struct Placement {
  double origin_x = 0.0;
  double origin_y = 0.0;
  double cos = 1.0;
  double sin = 0.0;
  double inverse_scale = 1.0;

  // (u, v) in tile pixels of document pixel (x, y).
  std::array<double, 2> map(double x, double y) const noexcept {
    const double dx = x + 0.5 - origin_x;
    const double dy = y + 0.5 - origin_y;
    return {(cos * dx - sin * dy) * inverse_scale, (sin * dx + cos * dy) * inverse_scale};
  }
};

// Origin (frame x0, y0) when linked and the frame is not empty, else
// (0, 0), plus the phase; angle in degrees; scales of 0.001 or less and
// non-finite scales count as 1.
Placement pattern_placement(color::Rect frame, bool link, float phase_x, float phase_y, float scale,
                            float angle);

// Every pixel of the area sampled from the tile, on the calling thread.
RgbaRegion render_fill_pattern(const pattern::Tile& tile, const Placement& placement,
                               color::Rect area);

}  // namespace av::compose
