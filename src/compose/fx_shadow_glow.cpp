#include "compose/fx_shadow_glow.h"

#include <algorithm>
#include <cmath>

#include "compose/fx_distance.h"
#include "compose/fx_filter.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

constexpr float kDegToRad = 0.017453292f;

void multiply_by(Map& m, const Map& shape) {
  for (std::size_t i = 0; i < m.values.size(); ++i) m.values[i] *= shape.values[i];
}

Map one_minus(const Map& m) {
  Map out = m;
  for (float& v : out.values) v = 1.0f - v;
  return out;
}

// Grown by round(size * spread), then softened by size * (1 - spread) when
// that is a number.
Map spread_and_soften(const Map& m, float size, float spread) {
  Map out = dilate(m, std::round(size * spread));
  const float soft = size * (1.0f - spread);
  if (std::isfinite(soft)) blur(out, soft);
  return out;
}

// 1 within `solid` pixels of the edge, then falling linearly over `soft`.
Map distance_ramp(const std::vector<float>& d, const Map& like, float solid, float soft) {
  Map out(like.width, like.height);
  for (std::size_t i = 0; i < d.size(); ++i)
    out.values[i] = d[i] <= solid ? 1.0f : std::clamp(1.0f - (d[i] - solid) / soft, 0.0f, 1.0f);
  return out;
}

}  // namespace

std::array<float, 2> effect_offset(float angle_degrees, float distance) {
  const float theta = angle_degrees * kDegToRad;
  return {std::round(-std::cos(theta) * distance), std::round(std::sin(theta) * distance)};
}

Map shadow_map(const Map& shape, std::int32_t x0, std::int32_t y0, float global_angle,
               const doc::Shadow& shadow, bool inner) {
  const float angle = shadow.use_global_light ? global_angle : shadow.angle;
  const auto [dx, dy] = effect_offset(angle, shadow.distance);
  // The inner shadow is cast by the outside of the shape; the region's
  // surroundings count as outside.
  Map m = inner ? one_minus(shape).shifted(dx, dy, 1.0f) : shape.shifted(dx, dy, 0.0f);
  m = spread_and_soften(m, shadow.size, shadow.spread);
  m = apply_contour(m, shadow.contour);
  effect_noise(m, x0, y0, shadow.noise);
  if (inner) multiply_by(m, shape);
  return m;
}

Map glow_map(const Map& shape, const doc::Glow& glow, bool inner, std::int32_t x0,
             std::int32_t y0) {
  const float solid = glow.spread * glow.size;
  const float soft = std::max(glow.size - solid, 0.001f);
  const bool precise = glow.technique == doc::GlowTechnique::Precise;
  Map m;
  if (!inner) {
    m = precise ? distance_ramp(outside_distance(shape, false), shape, solid, soft)
                : spread_and_soften(shape, glow.size, glow.spread);
  } else {
    Map edge = precise ? distance_ramp(inside_distance(shape, false), shape, solid, soft)
                       : spread_and_soften(one_minus(shape), glow.size, glow.spread);
    m = glow.source == doc::GlowOrigin::Edge ? std::move(edge) : one_minus(edge);
  }
  m = apply_lut(m, contour_range_lut(glow.contour, glow.range));
  effect_noise(m, x0, y0, glow.noise);
  if (inner) multiply_by(m, shape);
  return m;
}

Map satin_map(const Map& shape, const doc::Satin& satin) {
  const auto [dx, dy] = effect_offset(satin.angle, satin.distance);
  Map a = shape.shifted(dx, dy, 0.0f);
  Map b = shape.shifted(-dx, -dy, 0.0f);
  blur(a, satin.size);
  blur(b, satin.size);
  Map m(shape.width, shape.height);
  for (std::size_t i = 0; i < m.values.size(); ++i) {
    const float v = std::fabs(a.values[i] - b.values[i]);
    m.values[i] = satin.invert ? 1.0f - v : v;
  }
  m = apply_contour(m, satin.contour);
  multiply_by(m, shape);
  return m;
}

}  // namespace av::compose
