#pragma once
// Small per-pixel helpers shared by the adjustment kinds. Internal to the
// compositor.

#include <cmath>

#include "color/color_space.h"
#include "compose/blend_pixel.h"

namespace av::compose::detail {

// Clamp to lo..hi; a NaN stays NaN (comparisons fail).
inline float clampf(float v, float lo, float hi) noexcept {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
inline float clamp01(float v) noexcept {
  return clampf(v, 0.0f, 1.0f);
}
inline float max0(float v) noexcept {
  return v > 0.0f ? v : 0.0f;
}

using color::srgb_decode;
using color::srgb_encode;

// The transfer that Vibrance and Photo Filter use to reach linear light:
// the sRGB curves, or a plain power of `gamma` when `power` is set.
struct Transfer {
  bool power = false;
  float gamma = 1.0f;

  float decode(float x) const noexcept {
    if (power) return std::pow(max0(x), gamma);
    return srgb_decode(x);
  }
  float encode(float y) const noexcept {
    if (power) return std::pow(max0(y), 1.0f / gamma);
    return srgb_encode(y);
  }
};

// Luma with the 0.299 / 0.587 / 0.114 weights.
inline float luma(float r, float g, float b) noexcept {
  return 0.299f * r + 0.587f * g + 0.114f * b;
}

inline float max3(float a, float b, float c) noexcept {
  const float m = a > b ? a : b;
  return m > c ? m : c;
}
inline float min3(float a, float b, float c) noexcept {
  const float m = a < b ? a : b;
  return m < c ? m : c;
}

// Hue of a colour in sixths of a turn (0..6); 0 for greys.
inline float hue_sixths(float r, float g, float b) noexcept {
  const float mx = max3(r, g, b);
  const float mn = min3(r, g, b);
  const float d = mx - mn;
  if (std::fabs(d) < 1e-7f) return 0.0f;
  float h6;
  if (mx == r) {
    h6 = std::fmod((g - b) / d, 6.0f);
    if (h6 < 0.0f) h6 += 6.0f;
  } else if (mx == g) {
    h6 = (b - r) / d + 2.0f;
  } else {
    h6 = (r - g) / d + 4.0f;
  }
  return h6;
}

}  // namespace av::compose::detail
