#include "color/blend.h"

#include <cmath>

namespace av::color {

namespace {

using blend_detail::max_num;
using blend_detail::min_num;

// Luma of the whole-colour modes. These weights are not the grey weights of
// pixel conversion (0.299, 0.587, 0.114); the two must never be mixed up.
inline float lum(const ColorTriple& c) noexcept {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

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
