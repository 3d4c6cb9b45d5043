#include "compose/hue_sat.h"

#include <cmath>
#include <limits>

#include "compose/adjust.h"
#include "compose/adjust_internal.h"
#include "compose/adjust_kinds.h"
#include "compose/levels_curves.h"
#include "doc/adjustment.h"

namespace av::compose {

namespace {

constexpr std::size_t kHueTableSize = 4096;

// x reduced into [0, m).
inline float wrap(float x, float m) noexcept {
  float r = std::fmod(x, m);
  if (r < 0.0f) r += m;
  return r;
}

// One hue range with its bounds made relative to its first bound.
struct RelRange {
  float a0, p1, p2, p3;
  float hue, saturation, lightness;

  float weight(float theta) const noexcept {
    const float t = wrap(theta - a0, 360.0f);
    if (t <= p1) return p1 <= 0.0f ? 1.0f : t / p1;
    if (t <= p2) return 1.0f;
    if (t <= p3 && p2 < p3) return (p3 - t) / (p3 - p2);
    return 0.0f;
  }
};

inline float hsl_channel(float p, float q, float t) noexcept {
  if (t < 0.0f) t += 1.0f;
  if (t > 1.0f) t -= 1.0f;
  if (t < 1.0f / 6.0f) return p + (q - p) * 6.0f * t;
  if (t < 0.5f) return q;
  if (t < 2.0f / 3.0f) return p + (q - p) * (2.0f / 3.0f - t) * 6.0f;
  return p;
}

Rgb hsl_to_rgb(float h, float s, float l) noexcept {
  if (!(s > 0.0f)) return {l, l, l};
  const float q = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float p = 2.0f * l - q;
  return {hsl_channel(p, q, h + 1.0f / 3.0f), hsl_channel(p, q, h),
          hsl_channel(p, q, h - 1.0f / 3.0f)};
}

}  // namespace

HueRangeLuts hue_range_luts(const std::array<doc::HueRange, 6>& ranges) {
  std::vector<RelRange> active;
  for (const doc::HueRange& r : ranges) {
    if (r.hue == 0.0f && r.saturation == 0.0f && r.lightness == 0.0f) continue;
    const float a0 = r.bounds[0];
    auto rel = [a0](float bound) {
      const float v = wrap(bound - a0, 360.0f);
      return std::isfinite(v) ? v : 0.0f;
    };
    RelRange q{a0,    rel(r.bounds[1]), rel(r.bounds[2]), rel(r.bounds[3]),
               r.hue, r.saturation,     r.lightness};
    q.p2 = q.p2 > q.p1 ? q.p2 : q.p1;
    q.p3 = q.p3 > q.p2 ? q.p3 : q.p2;
    active.push_back(q);
  }
  HueRangeLuts luts{std::vector<float>(kHueTableSize, 0.0f),
                    std::vector<float>(kHueTableSize, 0.0f),
                    std::vector<float>(kHueTableSize, 0.0f)};
  for (std::size_t i = 0; i < kHueTableSize; ++i) {
    const float theta = static_cast<float>(i) / 4095.0f * 360.0f;
    float dh = 0.0f, ds = 0.0f, dl = 0.0f;
    for (const RelRange& q : active) {
      const float w = q.weight(theta);
      dh += w * q.hue;
      ds += w * q.saturation / 100.0f;
      dl += w * q.lightness / 100.0f;
    }
    luts.hue[i] = dh;
    luts.saturation[i] = ds;
    luts.lightness[i] = dl;
  }
  return luts;
}

Rgb hsl_adjust_pixel(const Rgb& c, float hue_shift, float saturation, float lightness,
                     bool colorize) noexcept {
  const float mx = detail::max3(c[0], c[1], c[2]);
  const float mn = detail::min3(c[0], c[1], c[2]);
  const float d = mx - mn;
  const float l = (mx + mn) / 2.0f;
  float h = 0.0f, s = 0.0f;
  if (!(std::fabs(d) < 1e-7f)) {
    s = l > 0.5f ? d / (2.0f - mx - mn) : d / (mx + mn);
    h = detail::hue_sixths(c[0], c[1], c[2]) / 6.0f;
  }
  float h2, s2;
  if (colorize) {
    h2 = wrap(hue_shift, 360.0f) / 360.0f;
    const float a = std::fabs(saturation);
    s2 = a > 0.25f ? a : 0.25f;
  } else {
    h2 = wrap(h + hue_shift / 360.0f, 1.0f);
    s2 = detail::clamp01((saturation + 1.0f) * s);
  }
  Rgb out = hsl_to_rgb(h2, s2, l);
  if (lightness > 0.0f) {
    for (float& v : out) v = v + (1.0f - v) * lightness;
  } else if (lightness < 0.0f) {
    for (float& v : out) v = v * (1.0f + lightness);
  }
  return out;
}

Rgb vibrance_lin(const Rgb& c, float v) noexcept {
  const float mx = detail::max3(c[0], c[1], c[2]);
  const float mn = detail::min3(c[0], c[1], c[2]);
  if (mx <= 0.0f || mx - mn <= 1e-9f) return c;
  const float s = 1.0f - mn / mx;
  const float shape = (s * s + 2.0f - s) * s * (1.0f - s) * mx * detail::max0(1.0f - mx);
  float s2, v2;
  if (v < 0.0f) {
    s2 = s * (1.0f + v / 4.0f) * (1.0f + v - v * s * (s + 1.0f) / 2.0f);
    v2 = mx + v * shape;
  } else {
    // Skin tones (reds to oranges) get a gentler, curved amount.
    const float hdeg = detail::hue_sixths(c[0], c[1], c[2]) * 60.0f;
    float k;
    if (hdeg <= 30.0f)
      k = 1.0f;
    else if (hdeg < 45.0f)
      k = (45.0f - hdeg) / 15.0f;
    else if (hdeg < 300.0f)
      k = 0.0f;
    else
      k = (hdeg - 300.0f) / 60.0f;
    const float a = (1.0f - k) * v + 0.64f * std::pow(v, 1.6f) * k;
    const float boost =
        (0.5001f * a + 0.0887f * a * a) * std::pow(s, 0.4374f) * std::pow(1.0f - s, 0.7573f) *
        std::exp(detail::max0(1.0f - mx) * (2.8026f * (1.0f - s) + 0.5154f * a - 0.8113f));
    const float grown = s * (1.0f + boost);
    s2 = grown < 1.0f ? grown : 1.0f;
    v2 = mx + (v / 4.0f) * shape;
  }
  const float m2 = v2 * (1.0f - s2);
  const float k = (v2 - m2) / (mx - mn);
  return {m2 + (c[0] - mn) * k, m2 + (c[1] - mn) * k, m2 + (c[2] - mn) * k};
}

Rgb vibrance_px(const Rgb& c, float vibrance, float saturation, bool transfer, float gamma,
                float ceiling) noexcept {
  const detail::Transfer tr{transfer, gamma};
  Rgb lin{tr.decode(detail::max0(c[0])), tr.decode(detail::max0(c[1])),
          tr.decode(detail::max0(c[2]))};
  if (vibrance != 0.0f) lin = vibrance_lin(lin, vibrance);
  if (saturation != 0.0f) {
    // Blue takes no part in this grey.
    const float w = 0.288f * lin[0] + 0.712f * lin[1];
    for (float& v : lin) v = detail::clampf(w + (1.0f + saturation) * (v - w), 0.0f, ceiling);
  }
  Rgb out;
  for (int k = 0; k < 3; ++k) out[k] = tr.encode(detail::clampf(lin[k], 0.0f, ceiling));
  return out;
}

namespace detail {

void apply_hue_saturation(const doc::Adjustment::HueSaturation& a, std::span<Rgba> px) {
  bool any_range = false;
  for (const doc::HueRange& r : a.ranges)
    any_range = any_range || r.hue != 0.0f || r.saturation != 0.0f || r.lightness != 0.0f;
  const bool tables = !a.colorize && any_range;
  HueRangeLuts luts;
  if (tables) luts = hue_range_luts(a.ranges);
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    float dh = 0.0f, ds = 0.0f, dl = 0.0f;
    if (tables) {
      const float mx = max3(p[0], p[1], p[2]);
      const float mn = min3(p[0], p[1], p[2]);
      // Greys get no range effect.
      const float fade4 = 4.0f * (mx - mn);
      const float fade = fade4 < 1.0f ? fade4 : 1.0f;
      const float h = hue_sixths(p[0], p[1], p[2]) / 6.0f;
      dh = lut_lookup(luts.hue, h) * fade;
      ds = lut_lookup(luts.saturation, h) * fade;
      dl = lut_lookup(luts.lightness, h) * fade;
    }
    const float hue = a.hue + dh;
    const float sat = clampf(a.saturation / 100.0f + ds, -1.0f, 1.0f);
    const float light = clampf(a.lightness / 100.0f + dl, -1.0f, 1.0f);
    const Rgb out = hsl_adjust_pixel({p[0], p[1], p[2]}, hue, sat, light, a.colorize);
    p[0] = out[0];
    p[1] = out[1];
    p[2] = out[2];
  }
}

void apply_vibrance(const doc::Adjustment::Vibrance& a, std::span<Rgba> px, bool transfer,
                    float gamma, std::uint8_t depth) {
  const float ceiling = depth == kDepthF32 ? std::numeric_limits<float>::infinity() : 1.0f;
  const float v = a.vibrance / 100.0f;
  const float s = a.saturation / 100.0f;
  for (Rgba& p : px) {
    if (!(p[3] > 0.0f)) continue;
    const Rgb out = vibrance_px({p[0], p[1], p[2]}, v, s, transfer, gamma, ceiling);
    p[0] = out[0];
    p[1] = out[1];
    p[2] = out[2];
  }
}

}  // namespace detail

}  // namespace av::compose
