#pragma once
// Gradients read from PSD data: the order their stops take, and the baking
// of a gradient the document cannot express (a perceptual or linear
// interpolation, smoothness, bent midpoints, Lab stops) into 97 plain stops.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "doc/fill.h"

namespace av::io {

// Positions 0..n-1 in the order of their locations (IEEE total order,
// stable: equal locations keep their file order).
std::vector<std::size_t> gradient_stop_order(std::span<const float> locations);

enum class BakeMethod : std::uint8_t { Classic = 0, Perceptual = 1, Linear = 2 };

// A stop in the working space of the method: display sRGB (classic), linear
// sRGB (linear), Oklab (perceptual) or the stop's own Lab components.
struct WorkingStop {
  float location = 0;
  std::array<float, 3> channels{};
};

struct GradientBakeContext {
  std::vector<WorkingStop> stops;  // at least one, in location order
  std::vector<float> midpoints;    // entry k: the segment after stop k (0.5 when missing)
  float smoothness = 0;            // clamped to 0..1
  bool all_lab = false;
  BakeMethod method = BakeMethod::Classic;
  std::vector<doc::ColorStop> given;  // the gradient's stops, for the alpha
  std::vector<doc::ColorStop> output;
};

inline constexpr int kBakedStops = 97;

// Appends the baked stop of sample k (0..96) at location k/96.
void bake_gradient_sample(GradientBakeContext& context, int k);

}  // namespace av::io
