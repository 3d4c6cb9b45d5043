#include "compose/color_adjust.h"

#include <cmath>

#include "color/blend.h"
#include "compose/adjust.h"
#include "compose/adjust_internal.h"
#include "compose/adjust_kinds.h"

namespace av::compose {

namespace {

// Linear sRGB to XYZ (D50) and back.
constexpr Matrix3 kRgbToXyz{{{0.436074f, 0.385064f, 0.14308f},
                             {0.222504f, 0.716878f, 0.060618f},
                             {0.013932f, 0.097104f, 0.714173f}}};
constexpr Matrix3 kXyzToRgb{{{3.133856f, -1.616867f, -0.490615f},
                             {-0.978768f, 1.916142f, 0.033454f},
                             {0.071945f, -0.228991f, 1.405243f}}};

// Luminance of the whole-colour blend modes; Photo Filter keeps it.
inline float lum(const Rgb& c) noexcept {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

}  // namespace

Rgb selective_color(const Rgb& c, bool relative,
                    const std::array<std::array<float, 4>, 9>& adj) noexcept {
  const float r = c[0], g = c[1], b = c[2];
  const float mx = detail::max3(r, g, b);
  const float mn = detail::min3(r, g, b);
  const float md = r + g + b - mx - mn;
  const float hi = mx - md;  // weight of the primary of the largest channel
  const float lo = md - mn;  // weight of the secondary opposite the smallest
  const std::array<float, 9> w{
      r >= mx ? hi : 0.0f,                                                  // reds
      b <= mn ? lo : 0.0f,                                                  // yellows
      g >= mx ? hi : 0.0f,                                                  // greens
      r <= mn ? lo : 0.0f,                                                  // cyans
      b >= mx ? hi : 0.0f,                                                  // blues
      g <= mn ? lo : 0.0f,                                                  // magentas
      detail::max0(2.0f * (mn - 0.5f)),                                     // whites
      detail::clamp01(1.0f - std::fabs(mx - 0.5f) - std::fabs(mn - 0.5f)),  // neutrals
      detail::max0(2.0f * (0.5f - mx)),                                     // blacks
  };
  Rgb delta{0.0f, 0.0f, 0.0f};
  for (int i = 0; i < 9; ++i) {
    if (!(w[i] > 0.0f)) continue;
    const float k = adj[i][3] / 100.0f;
    Rgb d{adj[i][0] / 100.0f + k, adj[i][1] / 100.0f + k, adj[i][2] / 100.0f + k};
    if (relative) {
      d[0] *= 1.0f - r;
      d[1] *= 1.0f - g;
      d[2] *= 1.0f - b;
    }
    for (int j = 0; j < 3; ++j) delta[j] += w[i] * d[j];
  }
  // Adding an ink takes its complementary light away.
  return {detail::clamp01(r - delta[0]), detail::clamp01(g - delta[1]),
          detail::clamp01(b - delta[2])};
}

Matrix3 photo_filter_matrix(const Rgb& color, float density, bool normalise) noexcept {
  const float d = std::isfinite(density) ? detail::clamp01(density) : 0.0f;
  Rgb l;
  for (int k = 0; k < 3; ++k) l[k] = detail::srgb_decode(detail::clamp01(color[k]));
  // The filter's XYZ relative to the D50 white, mixed with white by density.
  float fx =
      (kRgbToXyz[0][0] * l[0] + kRgbToXyz[0][1] * l[1] + kRgbToXyz[0][2] * l[2]) * d / 0.96422f +
      (1.0f - d);
  float fy =
      (kRgbToXyz[1][0] * l[0] + kRgbToXyz[1][1] * l[1] + kRgbToXyz[1][2] * l[2]) * d + (1.0f - d);
  float fz =
      (kRgbToXyz[2][0] * l[0] + kRgbToXyz[2][1] * l[1] + kRgbToXyz[2][2] * l[2]) * d / 0.82521f +
      (1.0f - d);
  if (normalise && fy > 1e-6f) {
    fx /= fy;
    fz /= fy;
    fy /= fy;
  }
  const Rgb f{fx, fy, fz};
  Matrix3 m{};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      float s = 0.0f;
      for (int k = 0; k < 3; ++k) s += kXyzToRgb[i][k] * f[k] * kRgbToXyz[k][j];
      m[i][j] = s;
    }
  }
  return m;
}

float black_white_gray(const Rgb& c, const std::array<float, 6>& weights) noexcept {
  const float r = c[0], g = c[1], b = c[2];
  const float mx = detail::max3(r, g, b);
  const float mn = detail::min3(r, g, b);
  const float mid = r + g + b - mx - mn;
  const int primary = (r >= g && r >= b) ? 0 : (g >= b ? 2 : 4);
  const int secondary = (b <= r && b <= g) ? 1 : (r <= g ? 3 : 5);
  return detail::clamp01(mn + (mid - mn) * weights[secondary] / 100.0f +
                         (mx - mid) * weights[primary] / 100.0f);
}

namespace detail {

void apply_color_balance(const doc::Adjustment::ColorBalance& a, std::span<Rgba> px) {
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const float y = luma(p[0], p[1], p[2]);
    const float ws = clamp01(1.0f - 2.0f * y);
    const float wh = clamp01(2.0f * y - 1.0f);
    const float wm = 1.0f - ws - wh;
    Rgb c;
    for (int k = 0; k < 3; ++k) {
      const float shift =
          (a.shadows[k] * ws + a.midtones[k] * wm + a.highlights[k] * wh) / 100.0f * 0.5f;
      c[k] = clamp01(p[k] + shift);
    }
    if (a.preserve_luminosity) {
      const float y2 = luma(c[0], c[1], c[2]);
      const float yd = y2 > 1e-6f ? y2 : 1e-6f;
      for (float& v : c) v = clamp01(v * y / yd);
    }
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
}

void apply_selective_color(const doc::Adjustment::SelectiveColor& a, std::span<Rgba> px) {
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const Rgb c = selective_color({p[0], p[1], p[2]}, a.relative, a.adjustments);
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
}

void apply_channel_mixer(const doc::Adjustment::ChannelMixer& a, std::span<Rgba> px) {
  const auto& m = a.matrix;
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const float r = p[0], g = p[1], b = p[2];
    if (a.monochrome) {
      const float v = clamp01(m[0][0] * r + m[0][1] * g + m[0][2] * b + m[0][3]);
      p[0] = p[1] = p[2] = v;
    } else {
      for (int k = 0; k < 3; ++k) p[k] = clamp01(m[k][0] * r + m[k][1] * g + m[k][2] * b + m[k][3]);
    }
  }
}

void apply_black_white(const doc::Adjustment::BlackWhite& a, std::span<Rgba> px) {
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const float grey = black_white_gray({p[0], p[1], p[2]}, a.weights);
    if (!a.tint) {
      p[0] = p[1] = p[2] = grey;
      continue;
    }
    const auto& t = *a.tint;
    for (int k = 0; k < 3; ++k) p[k] = clamp01(2.0f * grey * t[k]) * 0.5f + 0.5f * grey;
  }
}

void apply_photo_filter(const doc::Adjustment::PhotoFilter& a, std::span<Rgba> px, bool transfer,
                        float gamma, std::uint8_t depth) {
  const bool float_doc = depth == kDepthF32;
  const Matrix3 m = photo_filter_matrix(a.color, a.density, a.preserve_luminosity && float_doc);
  const Transfer tr{transfer, gamma};
  const bool keep_lum = a.preserve_luminosity && !float_doc;
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const Rgb orig{p[0], p[1], p[2]};
    const Rgb lin{tr.decode(max0(p[0])), tr.decode(max0(p[1])), tr.decode(max0(p[2]))};
    Rgb c;
    for (int i = 0; i < 3; ++i) {
      const float f = m[i][0] * lin[0] + m[i][1] * lin[1] + m[i][2] * lin[2];
      c[i] = tr.encode(max0(f));
    }
    if (keep_lum) c = color::blend_set_lum(c, lum(orig));
    p[0] = clamp01(c[0]);
    p[1] = clamp01(c[1]);
    p[2] = clamp01(c[2]);
  }
}

}  // namespace detail

}  // namespace av::compose
