#pragma once
// The channel-mixing adjustments: Colour Balance, Selective Color, Channel
// Mixer, Black & White and Photo Filter.

#include <array>

#include "compose/blend_pixel.h"

namespace av::compose {

using Matrix3 = std::array<std::array<float, 3>, 3>;

// Takes ink percentages (cyan, magenta, yellow, black per row) out of the
// nine colour ranges reds, yellows, greens, cyans, blues, magentas, whites,
// neutrals, blacks.
Rgb selective_color(const Rgb& rgb, bool relative,
                    const std::array<std::array<float, 4>, 9>& adjustments) noexcept;

// The linear-RGB matrix of a photo filter of the given colour (display RGB)
// and density; `normalise` keeps luminance. The GPU compositor uses it too.
Matrix3 photo_filter_matrix(const Rgb& color, float density, bool normalise) noexcept;

// The grey of Black & White with six per-hue weights (percent: reds,
// yellows, greens, cyans, blues, magentas).
float black_white_gray(const Rgb& rgb, const std::array<float, 6>& weights) noexcept;

}  // namespace av::compose
