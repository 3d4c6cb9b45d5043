#include "compose/pattern_render.h"

#include <cmath>

#include "compose/fx_pattern.h"
#include "core/checked.h"

namespace av::compose {

Placement pattern_placement(color::Rect frame, bool link, float phase_x, float phase_y, float scale,
                            float angle) {
  Placement p;
  if (link && !frame.is_empty()) {
    p.origin_x = frame.x0;
    p.origin_y = frame.y0;
  }
  p.origin_x += static_cast<double>(phase_x);
  p.origin_y += static_cast<double>(phase_y);
  const double radians = static_cast<double>(angle) * 0.017453292519943295;
  p.cos = std::cos(radians);
  p.sin = std::sin(radians);
  p.inverse_scale = std::isfinite(scale) && scale > 0.001f ? 1.0 / static_cast<double>(scale) : 1.0;
  return p;
}

RgbaRegion render_fill_pattern(const pattern::Tile& tile, const Placement& placement,
                               color::Rect area) {
  RgbaRegion out;
  out.rect = area;
  out.pixels.resize(core::checked_size(area.width(), area.height()));
  const std::size_t w = area.width();
  const std::size_t h = area.height();
  for (std::size_t r = 0; r < h; ++r) {
    const double y = static_cast<double>(area.y0) + static_cast<double>(r);
    Rgba* dst = out.pixels.data() + r * w;
    for (std::size_t i = 0; i < w; ++i) {
      const auto uv = placement.map(static_cast<double>(area.x0) + static_cast<double>(i), y);
      dst[i] = tile.sample(uv[0], uv[1]);
    }
  }
  return out;
}

}  // namespace av::compose
