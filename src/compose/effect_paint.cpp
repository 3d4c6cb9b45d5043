#include "compose/effect_paint.h"

#include <algorithm>
#include <cmath>

#include "color/color_space.h"
#include "compose/blend_pixel.h"
#include "compose/effect_gradient.h"
#include "compose/fx_pattern.h"
#include "core/contract.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

// The placement of a gradient in its frame: angle (degrees), scale and the
// centre's offset as fractions of the frame. Gradient fills place their
// gradients the same way.
struct Geometry {
  float angle;
  float scale;
  float offset_x;
  float offset_y;
};

struct FrameSize {
  double w;
  double h;
};
FrameSize frame_size(color::Rect f) {
  return {f.x1 > f.x0 ? static_cast<double>(f.x1) - f.x0 : 1.0, f.y1 > f.y0 ? static_cast<double>(f.y1) - f.y0 : 1.0};
}

double chord_of(double c, double s, double w, double h) {
  return std::max(std::min(w / std::max(std::fabs(c), 1e-6), h / std::max(std::fabs(s), 1e-6)), 1.0);
}

// Moves the ends of Linear and Reflected gradients onto whole pixels.
Geometry snap_geometry(doc::GradientStyle style, Geometry g, color::Rect frame) {
  const bool linear = style == doc::GradientStyle::Linear;
  if (!linear && style != doc::GradientStyle::Reflected) return g;
  if (!std::isfinite(g.angle) || !std::isfinite(g.scale) || !std::isfinite(g.offset_x) || !std::isfinite(g.offset_y))
    return g;
  const auto [w, h] = frame_size(frame);
  const double cx = frame.x0 + w / 2.0 + static_cast<double>(g.offset_x) * w;
  const double cy = frame.y0 + h / 2.0 + static_cast<double>(g.offset_y) * h;
  const double theta = static_cast<double>(g.angle) * 0.017453292;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double k = std::max(static_cast<double>(g.scale), 0.001);
  const double half = chord_of(c, s, w, h) * k / 2.0;
  const double ex = std::floor(cx + c * half + 0.0001);
  const double ey = std::floor(cy - s * half + 0.0001);
  double sx = cx, sy = cy;
  if (linear) {
    sx = std::floor(cx - c * half + 0.0001);
    sy = std::floor(cy + s * half + 0.0001);
  }
  const double vx = ex - sx;
  const double vy = ey - sy;
  double length = std::hypot(vx, vy);
  if (length < 0.5) return g;
  const double angle = std::atan2(-vy, vx) * 57.29577951308232;
  if (!linear) length *= 2.0;
  const double na = angle * 0.017453292;
  const double scale = length / chord_of(std::cos(na), std::sin(na), w, h);
  double ox = g.offset_x, oy = g.offset_y;
  if (linear) {
    ox = g.offset_x + ((sx + ex) / 2.0 - cx) / w;
    oy = g.offset_y + ((sy + ey) / 2.0 - cy) / h;
  }
  return {static_cast<float>(angle), static_cast<float>(scale), static_cast<float>(ox), static_cast<float>(oy)};
}

// Precomputed per-gradient quantities of the position along it.
struct GradientPlacer {
  doc::GradientStyle style;
  bool reverse;
  float theta, c, s, cx, cy, k, chord, radius, corner;

  GradientPlacer(doc::GradientStyle st, bool rev, Geometry g, color::Rect frame) : style(st), reverse(rev) {
    const float w = frame.x1 > frame.x0 ? static_cast<float>(static_cast<double>(frame.x1) - frame.x0) : 1.0f;
    const float h = frame.y1 > frame.y0 ? static_cast<float>(static_cast<double>(frame.y1) - frame.y0) : 1.0f;
    cx = static_cast<float>(frame.x0) + w / 2.0f + g.offset_x * w;
    cy = static_cast<float>(frame.y0) + h / 2.0f + g.offset_y * h;
    theta = g.angle * 0.017453292f;
    c = std::cos(theta);
    s = std::sin(theta);
    k = std::max(g.scale, 0.001f);
    chord = std::max(std::min(w / std::max(std::fabs(c), 1e-6f), h / std::max(std::fabs(s), 1e-6f)), 1.0f);
    radius = std::max(std::sqrt((c * w) * (c * w) + (s * h) * (s * h)), 1.0f) / 2.0f;
    corner = (c - s) / 2.0f;
  }

  float t_at(float px, float py) const {
    const float dx = px - cx;
    const float dy = py - cy;
    const float along = c * dx - s * dy;
    const float across = s * dx + c * dy;
    float t;
    switch (style) {
      case doc::GradientStyle::Radial:
        t = std::sqrt(dx * dx + dy * dy) / (k * radius);
        break;
      case doc::GradientStyle::Angle:
        t = std::fmod((theta - std::atan2(-dy, dx)) / 6.2831855f, 1.0f);
        if (t < 0.0f) t += 1.0f;
        break;
      case doc::GradientStyle::Reflected:
        t = std::fabs(along - corner) / (k * chord / 2.0f);
        break;
      case doc::GradientStyle::Diamond:
        t = (std::fabs(along) + std::fabs(across)) / (k * radius);
        break;
      case doc::GradientStyle::Linear:
      default:
        t = (along - corner) / (k * chord) + 0.5f;
        break;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    return reverse ? 1.0f - t : t;
  }
};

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

void paint_solid(std::span<Rgba> pixels, std::span<const float> coverage, const color::Color& colour,
                 color::BlendMode mode, float opacity) {
  const auto rgb = color::color_to_display_rgb(colour);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float k = coverage[i] * opacity;
    if (!(k > 0.0f)) continue;
    pixels[i] = composite(mode, pixels[i], {rgb[0], rgb[1], rgb[2], k}, 1.0f);
  }
}

void paint_gradient(std::span<Rgba> pixels, std::span<const float> coverage, const doc::Gradient& gradient,
                    color::Rect frame, color::Rect region, color::BlendMode mode, float opacity) {
  const EffectGradient g = effect_gradient_new(gradient);
  const Geometry geo =
      snap_geometry(gradient.style, {gradient.angle, gradient.scale, gradient.offset[0], gradient.offset[1]}, frame);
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
                   std::string_view name, std::string_view id, const PatternPlacement& p, color::Rect region,
                   color::BlendMode mode, float opacity) {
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
           color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region, color::BlendMode mode,
           float opacity, PatternCache* patterns) {
  check_sizes(pixels, coverage, region);
  if (const auto* colour = std::get_if<color::Color>(&fill.paint)) {
    paint_solid(pixels, coverage, *colour, mode, opacity);
  } else if (const auto* gradient = std::get_if<doc::Gradient>(&fill.paint)) {
    paint_gradient(pixels, coverage, *gradient, gradient_frame, region, mode, opacity);
  } else if (const auto* pattern = std::get_if<doc::FxPaint::Pattern>(&fill.paint)) {
    PatternPlacement placement;
    placement.origin_x = reference[0];
    placement.origin_y = reference[1];
    placement.inverse_scale =
        std::isfinite(pattern->scale) && pattern->scale > 0.001f ? 1.0 / static_cast<double>(pattern->scale) : 1.0;
    paint_pattern(pixels, coverage, patterns, pattern->name, pattern->id, placement, region, mode, opacity);
  }
}

void paint_glow(std::span<Rgba> pixels, std::span<const float> coverage, const doc::Glow& glow,
                color::Rect gradient_frame, std::array<double, 2> reference, color::Rect region,
                PatternCache* patterns) {
  const auto* gradient = std::get_if<doc::Gradient>(&glow.paint.paint);
  if (!gradient) {
    paint(pixels, coverage, glow.paint, gradient_frame, reference, region, glow.common.blend, glow.common.opacity,
          patterns);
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
