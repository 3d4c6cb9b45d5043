#include "color/blend.h"

#include <cmath>

namespace av::color {

namespace {

// Minimum and maximum that ignore a NaN operand (the other value wins).
inline float min_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b < a ? b : a;
}
inline float max_num(float a, float b) noexcept {
  if (a != a) return b;
  if (b != b) return a;
  return b > a ? b : a;
}

// Clamp that lets a NaN through, like every other comparison here.
inline float clamp01(float v) noexcept {
  if (v < 0.0f) return 0.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

// Luma of the whole-colour modes. These weights are not the grey weights of
// pixel conversion (0.299, 0.587, 0.114); the two must never be mixed up.
inline float lum(const ColorTriple& c) noexcept { return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2]; }

inline float sat(const ColorTriple& c) noexcept {
  return max_num(max_num(c[0], c[1]), c[2]) - min_num(min_num(c[0], c[1]), c[2]);
}

// C with saturation s: the largest channel becomes s, the smallest 0, the
// middle one keeps its relative position. Ties order by channel index.
ColorTriple set_sat(const ColorTriple& c, float s) noexcept {
  int hi = 1, lo = 0;
  if (c[0] > c[1]) {
    hi = 0;
    lo = 1;
  }
  int mx, mid, mn;
  if (c[hi] > c[2]) {
    mx = hi;
    if (c[lo] > c[2]) {
      mid = lo;
      mn = 2;
    } else {
      mid = 2;
      mn = lo;
    }
  } else {
    mx = 2;
    mid = hi;
    mn = lo;
  }
  ColorTriple r{0.0f, 0.0f, 0.0f};
  if (c[mx] > c[mn]) {
    r[mid] = (c[mid] - c[mn]) * s / (c[mx] - c[mn]);
    r[mx] = s;
  }
  return r;
}

}  // namespace

ColorTriple blend_set_lum(const ColorTriple& c, float l) noexcept {
  const float d = l - lum(c);
  ColorTriple r{c[0] + d, c[1] + d, c[2] + d};
  const float L = lum(r);
  const float n = min_num(min_num(r[0], r[1]), r[2]);
  const float x = max_num(max_num(r[0], r[1]), r[2]);
  if (n < 0.0f) {
    if (std::fabs(L - n) < 1e-12f) {
      r = {L, L, L};
    } else {
      for (float& v : r) v = L + (v - L) * L / (L - n);
    }
  }
  if (x > 1.0f) {
    if (std::fabs(x - L) < 1e-12f) {
      r = {L, L, L};
    } else {
      for (float& v : r) v = L + (v - L) * (1.0f - L) / (x - L);
    }
  }
  return r;
}

float blend_separable(BlendMode mode, float cb, float cs, float ceiling) noexcept {
  switch (mode) {
    case BlendMode::PassThrough:
    case BlendMode::Normal:
    case BlendMode::Dissolve:
    case BlendMode::DarkerColor:
    case BlendMode::LighterColor:
    case BlendMode::Hue:
    case BlendMode::Saturation:
    case BlendMode::Color:
    case BlendMode::Luminosity:
      return cs;
    case BlendMode::Darken:
      return min_num(cb, cs);
    case BlendMode::Multiply:
      return cb * cs;
    case BlendMode::ColorBurn:
      if (cb >= 1.0f) return 1.0f;
      if (cs <= 0.0f) return 0.0f;
      return 1.0f - min_num(1.0f, (1.0f - cb) / cs);
    case BlendMode::LinearBurn:
      return max_num(cb + cs - 1.0f, 0.0f);
    case BlendMode::Lighten:
      return max_num(cb, cs);
    case BlendMode::Screen:
      return cb + cs - cb * cs;
    case BlendMode::ColorDodge:
      if (cb <= 0.0f) return 0.0f;
      if (cs >= 1.0f) return 1.0f;
      return min_num(1.0f, cb / (1.0f - cs));
    case BlendMode::LinearDodge:
      return min_num(cb + cs, ceiling);
    case BlendMode::Overlay:
      if (cb <= 0.5f) return cb * (2.0f * cs);
      {
        const float t = 2.0f * cb - 1.0f;
        return cs + t - t * cs;
      }
    case BlendMode::SoftLight:
      if (cs <= 0.5f) return (1.0f - 2.0f * cs) * (cb * cb) + 2.0f * cb * cs;
      return 2.0f * cb * (1.0f - cs) + (2.0f * cs - 1.0f) * std::sqrt(max_num(cb, 0.0f));
    case BlendMode::HardLight:
      if (cs <= 0.5f) return (2.0f * cb) * cs;
      {
        const float t = 2.0f * cs - 1.0f;
        return cb + t - t * cb;
      }
    case BlendMode::VividLight:
      if (cs <= 0.0f) return 0.0f;
      if (cs >= 1.0f) return 1.0f;
      if (cs <= 0.5f) {
        if (cb >= 1.0f) return 1.0f;
        return 1.0f - min_num(1.0f, (1.0f - cb) / (2.0f * cs));
      }
      if (cb <= 0.0f) return 0.0f;
      return min_num(1.0f, cb / (1.0f - 2.0f * (cs - 0.5f)));
    case BlendMode::LinearLight:
      return clamp01(cb + 2.0f * cs - 1.0f);
    case BlendMode::PinLight:
      if (cs <= 0.5f) return min_num(cb, 2.0f * cs);
      return max_num(cb, 2.0f * cs - 1.0f);
    case BlendMode::HardMix: {
      float v;
      if (cs <= 0.5f) {
        if (cb >= 0.9999f) v = 1.0f;
        else if (cs <= 0.0f) v = 0.0f;
        else v = 1.0f - min_num(1.0f, (1.0f - cb) / (2.0f * cs));
      } else {
        if (cb <= 0.0001f) v = 0.0f;
        else if (cs >= 1.0f) v = 1.0f;
        else v = min_num(1.0f, cb / (2.0f * (1.0f - cs)));
      }
      // Slightly below one half, so a value that is one half up to rounding
      // still counts as the upper side.
      return v >= 0.499999f ? 1.0f : 0.0f;
    }
    case BlendMode::Difference:
      return std::fabs(cb - cs);
    case BlendMode::Exclusion:
      return cb + cs - 2.0f * cb * cs;
    case BlendMode::Subtract:
      return max_num(cb - cs, 0.0f);
    case BlendMode::Divide:
      if (cs <= 0.0f) return cb > 0.0f ? 1.0f : 0.0f;
      return min_num(cb / cs, ceiling);
  }
  return cs;
}

ColorTriple blend_rgb(BlendMode mode, const ColorTriple& cb, const ColorTriple& cs) noexcept {
  switch (mode) {
    case BlendMode::DarkerColor:
      return lum(cb) > lum(cs) ? cs : cb;
    case BlendMode::LighterColor:
      return lum(cs) > lum(cb) ? cs : cb;
    case BlendMode::Hue:
      return blend_set_lum(set_sat(cs, sat(cb)), lum(cb));
    case BlendMode::Saturation:
      return blend_set_lum(set_sat(cb, sat(cs)), lum(cb));
    case BlendMode::Color:
      return blend_set_lum(cs, lum(cb));
    case BlendMode::Luminosity:
      return blend_set_lum(cb, lum(cs));
    default:
      return {blend_separable(mode, cb[0], cs[0], 1.0f), blend_separable(mode, cb[1], cs[1], 1.0f),
              blend_separable(mode, cb[2], cs[2], 1.0f)};
  }
}

}  // namespace av::color
