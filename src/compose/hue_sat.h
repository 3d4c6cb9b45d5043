#pragma once
// Hue/Saturation (HSL shifts with six hue ranges that fade in and out around
// the colour wheel, or colorize) and Vibrance (saturation in linear light
// that spares saturated colours and skin tones).

#include <array>
#include <optional>
#include <vector>

#include "compose/blend_pixel.h"

namespace av::doc {
struct HueRange;
}

namespace av::compose {

// Tables of 4096 samples indexed by the unchanged pixel's hue (sample i at
// i / 4095 of a turn): hue shift in degrees, saturation and lightness
// changes as fractions.
struct HueRangeLuts {
  std::vector<float> hue;
  std::vector<float> saturation;
  std::vector<float> lightness;
};

HueRangeLuts hue_range_luts(const std::array<doc::HueRange, 6>& ranges);

// The RGB colour with its HSL hue shifted (degrees), saturation and
// lightness changed by the totals (-1..1), or colorized.
Rgb hsl_adjust_pixel(const Rgb& rgb, float hue_shift, float saturation, float lightness,
                     bool colorize) noexcept;

// Vibrance and saturation as fractions; `transfer`/`gamma` as for
// apply_adjustment; channels are kept within 0..ceiling.
Rgb vibrance_px(const Rgb& rgb, float vibrance, float saturation, bool transfer, float gamma,
                float ceiling) noexcept;

// Vibrance on a linear colour; the hue does not change.
Rgb vibrance_lin(const Rgb& linear, float vibrance) noexcept;

}  // namespace av::compose
