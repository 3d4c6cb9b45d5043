#pragma once
// The table-driven colour replacements: Color Lookup (a 3D table with
// trilinear or tetrahedral interpolation) and Gradient Map (a gradient read
// at the pixel's luma), both with an optional ordered dither tied to the
// pixel's document position.

#include <cstdint>
#include <span>

#include "compose/blend_pixel.h"

namespace av::compose {

// The colour of a 3D table of n³ RGB entries (red index fastest) at an RGB
// input clamped to the cube. A table with n < 2 or fewer than n³·3 samples
// returns the input unchanged.
Rgb lut3d_sample(std::span<const float> table, std::uint32_t n, const Rgb& rgb,
                 bool tetrahedral) noexcept;

// The ordered-dither offset (less than ±0.5/255) at document pixel (x, y).
float dither_offset(std::int64_t x, std::int64_t y) noexcept;

}  // namespace av::compose
