#pragma once
// The stand-alone gradient of layer effects ready for evaluation: colour
// stops in display RGB and opacity stops, both in stored order and without
// midpoints.

#include <array>
#include <vector>

namespace av::doc {
struct Gradient;
}

namespace av::compose {

using Rgba = std::array<float, 4>;

struct EffectGradient {
  struct ColorStop {
    float location = 0.0f;
    std::array<float, 3> rgb{};
  };
  struct OpacityStop {
    float location = 0.0f;
    float opacity = 1.0f;
  };
  std::vector<ColorStop> colors;
  std::vector<OpacityStop> opacities;
};

EffectGradient effect_gradient_new(const doc::Gradient& gradient);

// The colour at t: a grey ramp (t, t, t) without colour stops; the first
// stop up to its location, linear between the first pair of stops whose
// later location is >= t, the last stop past the end. Alpha: 1 without
// opacity stops, else the same rule over them.
Rgba effect_gradient_at(const EffectGradient& gradient, float t) noexcept;

}  // namespace av::compose
