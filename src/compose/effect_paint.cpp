#include "compose/effect_paint.h"

#include <algorithm>
#include <cmath>

#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/effect_gradient.h"
#include "compose/fx_pattern.h"
#include "compose/gradient_render.h"
#include "core/contract.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

void check_sizes(std::span<Rgba> pixels, std::span<const float> coverage, color::Rect region) {
  core::require(pixels.size() == region.area() && coverage.size() == region.area(),
                "effect paint buffers do not match the region");
}

// Calls body(i, x, y) for every pixel with its document position.
template <typename Body>
void for_covered(std::span<const float> coverage, color::Rect region, Body&& body) {
  const std::size_t w = region.width();
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    const std::int64_t x = static_cast<std::int64_t>(region.x0) + static_cast<std::int64_t>(i % w);
    const std::int64_t y = static_cast<std::int64_t>(region.y0) + static_cast<std::int64_t>(i / w);
    body(i, x, y);
  }
}

void paint_solid(std::span<Rgba> pixels, std::span<const float> coverage,
                 const color::Color& colour, color::BlendMode mode, float opacity) {
  const auto rgb = color::color_to_display_rgb(colour);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float k = coverage[i] * opacity;
    if (!(k > 0.0f)) continue;
    pixels[i] = composite(mode, pixels[i], {rgb[0], rgb[1], rgb[2], k}, 1.0f);
  }
}

void paint_gradient(std::span<Rgba> pixels, std::span<const float> coverage,
                    const doc::Gradient& gradient, color::Rect frame, color::Rect region,
                    color::BlendMode mode, float opacity) {
  const EffectGradient g = effect_gradient_new(gradient);
  const GradientGeometry geo = gradient_snap_geometry(
      gradient.style, {gradient.angle, gradient.scale, gradient.offset[0], gradient.offset[1]},
      frame);
  const GradientPlacer placer(gradient.style, gradient.reverse, geo, frame);
  for_covered(coverage, region, [&](std::size_t i, std::int64_t x, std::int64_t y) {
    const float k = coverage[i] * opacity;
    if (!(k > 0.0f)) return;
    const float t = placer.t_at(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
    const Rgba c = effect_gradient_at(g, t);
    pixels[i] = composite(mode, pixels[i], {c[0], c[1], c[2], k * c[3]}, 1.0f);
  });
}

}  // namespace

void paint_pattern(std::span<Rgba> pixels, std::span<const float> coverage, PatternCache* patterns,
                   std::string_view name, std::string_view id, const PatternPlacement& p,
                   color::Rect region, color::BlendMode mode, float opacity) {
  check_sizes(pixels, coverage, region);
  const auto tile = find_pattern_tile(patterns, id, name);
  if (!tile) return;
  for_covered(coverage, region, [&](std::size_t i, std::int64_t x, std::int64_t y) {
    const float k = coverage[i] * opacity;
    if (!(k > 0.0f)) return;
    const double dx = static_cast<double>(x) + 0.5 - p.origin_x;
    const double dy = static_cast<double>(y) + 0.5 - p.origin_y;
    const double u = (p.cos * dx - p.sin * dy) * p.inverse_scale;
    const double v = (p.cos * dy + p.sin * dx) * p.inverse_scale;
    const Rgba c = tile->sample(u, v);
    pixels[i] = composite(mode, pixels[i], {c[0], c[1], c[2], k * c[3]}, 1.0f);
  });
}

void paint(std::span<Rgba> pixels, std::span<const float> coverage, const doc::FxPaint& fill,
           color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region,
           color::BlendMode mode, float opacity, PatternCache* patterns) {
  check_sizes(pixels, coverage, region);
  if (const auto* colour = std::get_if<color::Color>(&fill.paint)) {
    paint_solid(pixels, coverage, *colour, mode, opacity);
  } else if (const auto* gradient = std::get_if<doc::Gradient>(&fill.paint)) {
    paint_gradient(pixels, coverage, *gradient, gradient_frame, region, mode, opacity);
  } else if (const auto* pattern = std::get_if<doc::FxPaint::Pattern>(&fill.paint)) {
    PatternPlacement placement;
    placement.origin_x = reference[0];
    placement.origin_y = reference[1];
    placement.inverse_scale = std::isfinite(pattern->scale) && pattern->scale > 0.001f
                                  ? 1.0 / static_cast<double>(pattern->scale)
                                  : 1.0;
    paint_pattern(pixels, coverage, patterns, pattern->name, pattern->id, placement, region, mode,
                  opacity);
  }
}

void paint_glow(std::span<Rgba> pixels, std::span<const float> coverage, const doc::Glow& glow,
                color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region,
                PatternCache* patterns) {
  const auto* gradient = std::get_if<doc::Gradient>(&glow.paint.paint);
  if (!gradient) {
    paint(pixels, coverage, glow.paint, gradient_frame, reference, region, glow.common.blend,
          glow.common.opacity, patterns);
    return;
  }
  check_sizes(pixels, coverage, region);
  const EffectGradient g = effect_gradient_new(*gradient);
  float gain = 1.0f;
  if (std::isfinite(glow.range)) {
    const float r = std::clamp(glow.range, 0.01f, 1.0f);
    gain = 1.0f / (r * r);
  }
  const float opacity = glow.common.opacity;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float cov = coverage[i];
    const float k = std::min(cov * gain, 1.0f) * opacity;
    if (!(k > 0.0f)) continue;
    const Rgba c = effect_gradient_at(g, 1.0f - std::clamp(cov, 0.0f, 1.0f));
    pixels[i] = composite(glow.common.blend, pixels[i], {c[0], c[1], c[2], k * c[3]}, 1.0f);
  }
}

}  // namespace av::compose
