#include "compose/effect_gradient.h"

#include "color/color_space.h"
#include "doc/fill.h"

namespace av::compose {
namespace {

// Index i and weight f of t between stops i and i + 1 (f = 0 on the first or
// last stop when t lies outside them).
template <typename Stops>
std::pair<std::size_t, float> locate(const Stops& stops, float t) {
  if (stops.size() == 1 || t <= stops[0].location) return {0, 0.0f};
  for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
    const float a = stops[i].location;
    const float b = stops[i + 1].location;
    if (t <= b) return {i, b > a ? (t - a) / (b - a) : 0.0f};
  }
  return {stops.size() - 1, 0.0f};
}

}  // namespace

EffectGradient effect_gradient_new(const doc::Gradient& gradient) {
  EffectGradient g;
  g.colors.reserve(gradient.stops.size());
  for (const doc::ColorStop& s : gradient.stops)
    g.colors.push_back({s.location, color::color_to_display_rgb(s.color)});
  g.opacities.reserve(gradient.opacity_stops.size());
  for (const doc::OpacityStop& s : gradient.opacity_stops)
    g.opacities.push_back({s.location, s.opacity});
  return g;
}

Rgba effect_gradient_at(const EffectGradient& g, float t) noexcept {
  Rgba out{t, t, t, 1.0f};
  if (!g.colors.empty()) {
    const auto [i, f] = locate(g.colors, t);
    const auto& a = g.colors[i].rgb;
    if (f == 0.0f) {
      out = {a[0], a[1], a[2], 1.0f};
    } else {
      const auto& b = g.colors[i + 1].rgb;
      for (int c = 0; c < 3; ++c) out[c] = a[c] + (b[c] - a[c]) * f;
    }
  }
  if (!g.opacities.empty()) {
    const auto [i, f] = locate(g.opacities, t);
    const float a = g.opacities[i].opacity;
    out[3] = f == 0.0f ? a : a + (g.opacities[i + 1].opacity - a) * f;
  }
  return out;
}

}  // namespace av::compose
