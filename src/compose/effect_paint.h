#pragma once
// How effects that can be filled with more than a flat colour (strokes,
// glows, gradient and pattern overlays) paint: a paint blended into a block of
// straight-alpha RGBA pixels wherever coverage x opacity is above 0.
//
// Pixels and coverage are row-major over `region` (one value per pixel);
// pixel i lies at document (region.x0 + i % width, region.y0 + i / width).

#include <array>
#include <span>
#include <string_view>

#include "color/blend.h"
#include "color/rect.h"

namespace av::doc {
struct FxPaint;
struct Glow;
}  // namespace av::doc

namespace av::compose {

using Rgba = std::array<float, 4>;
class PatternCache;

// Where pattern pixels come from: u = (cos dx - sin dy) * inverse_scale,
// v = (cos dy + sin dx) * inverse_scale with (dx, dy) the pixel centre minus
// the origin.
struct PatternPlacement {
  double origin_x = 0.0;
  double origin_y = 0.0;
  double cos = 1.0;
  double sin = 0.0;
  double inverse_scale = 1.0;
};

// A solid colour, a gradient laid out in `gradient_frame`, or a pattern
// anchored at `reference`.
void paint(std::span<Rgba> pixels, std::span<const float> coverage, const doc::FxPaint& paint,
           color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region,
           color::BlendMode mode, float opacity, PatternCache* patterns);

// A glow: a gradient runs along the glow's strength (t = 0 where strongest)
// and its alpha gains 1 / range^2; other paints as `paint`.
void paint_glow(std::span<Rgba> pixels, std::span<const float> coverage, const doc::Glow& glow,
                color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region,
                PatternCache* patterns);

// The pattern found by id and name; nothing is painted when it is absent.
void paint_pattern(std::span<Rgba> pixels, std::span<const float> coverage, PatternCache* patterns,
                   std::string_view name, std::string_view id, const PatternPlacement& placement,
                   color::Rect region, color::BlendMode mode, float opacity);

}  // namespace av::compose
