#include "compose/fill_render.h"

#include "color/color_space.h"
#include "compose/fx_pattern.h"
#include "compose/gradient_render.h"
#include "compose/pattern_render.h"
#include "core/checked.h"
#include "doc/fill.h"

namespace av::compose {

RgbaRegion render_fill(const doc::Fill& fill, color::Rect rect, color::Rect frame,
                       PatternCache* patterns) {
  if (std::holds_alternative<doc::Fill::Gradient>(fill.paint))
    return render_fill_gradient(fill, rect, frame);
  RgbaRegion out;
  out.rect = rect;
  const std::size_t n = core::checked_size(rect.width(), rect.height());
  if (const auto* solid = std::get_if<doc::Fill::Solid>(&fill.paint)) {
    const auto rgb = color::color_to_display_rgb(solid->color);
    out.pixels.assign(n, Rgba{rgb[0], rgb[1], rgb[2], solid->color.alpha});
    return out;
  }
  const auto& p = std::get<doc::Fill::Pattern>(fill.paint);
  const auto tile = find_pattern_tile(patterns, p.id, p.name);
  if (!tile) {
    out.pixels.assign(n, Rgba{0.0f, 0.0f, 0.0f, 0.0f});
    return out;
  }
  return render_fill_pattern(
      *tile, pattern_placement(frame, p.link, p.phase[0], p.phase[1], p.scale, p.angle), rect);
}

}  // namespace av::compose
