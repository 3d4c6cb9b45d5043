#include "algo/photo_develop_rows.h"

#include <cmath>

#include "algo/photo_rows_internal.h"
#include "core/saturate.h"
#include "engine/schema/develop_settings.h"

namespace av::algo {

using detail::clamp01;
using detail::for_each_rgba_row;
using detail::smooth;

float develop_lum(float r, float g, float b) { return 0.2126f * r + 0.7152f * g + 0.0722f * b; }

namespace {

float srgb_decode(float v) {
  return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
}
float srgb_encode(float u) {
  return u <= 0.0031308f ? 12.92f * u : 1.055f * std::pow(u, 1.0f / 2.4f) - 0.055f;
}

// Hue in degrees of a colour with maximum v and chroma c (0 when grey).
float hue_of(float r, float g, float b, float v, float c) {
  if (c <= 1e-9f) return 0.0f;
  if (r == v) {
    float h = std::fmod((g - b) / c, 6.0f);
    if (h < 0.0f) h += 6.0f;
    return 60.0f * h;
  }
  if (g == v) return 60.0f * ((b - r) / c + 2.0f);
  return 60.0f * ((r - g) / c + 4.0f);
}

// The colour of hue h (degrees, 0..360) with chroma c and value v.
Rgb rebuild(float h, float c, float v) {
  const float x = c * (1.0f - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1.0f));
  const float m = v - c;
  Rgb out;
  // Sector of the hue; 0 when negative or NaN, the last from 5 up.
  const float sector_f = std::floor(h / 60.0f);
  const int sector = sector_f >= 5.0f ? 5 : sector_f >= 1.0f ? static_cast<int>(sector_f) : 0;
  switch (sector) {
    case 0: out = {c, x, 0}; break;
    case 1: out = {x, c, 0}; break;
    case 2: out = {0, c, x}; break;
    case 3: out = {0, x, c}; break;
    case 4: out = {x, 0, c}; break;
    default: out = {c, 0, x}; break;
  }
  for (float& ch : out) ch += m;
  return out;
}

// Band centres and their widths above and below the centre.
struct Band {
  float centre, up, down;
};
constexpr std::array<Band, 8> kBands{{{0, 30, 60},
                                      {30, 30, 30},
                                      {60, 60, 30},
                                      {120, 60, 60},
                                      {180, 60, 60},
                                      {240, 30, 60},
                                      {270, 30, 30},
                                      {300, 60, 30}}};

void hsl_step(float& r, float& g, float& b, const engine::CameraRaw& s) {
  const float rc = std::max(r, 0.0f), gc = std::max(g, 0.0f), bc = std::max(b, 0.0f);
  const float v = std::max({rc, gc, bc});
  const float c = v - std::min({rc, gc, bc});
  if (!(v > 1e-9f)) return;
  const float sat = c / v;
  if (!(sat > 1e-4f)) return;
  const float h = hue_of(rc, gc, bc, v, c);
  float dh = 0, ds = 0, dl = 0;
  for (std::size_t k = 0; k < kBands.size(); ++k) {
    const float d = std::fmod(h - kBands[k].centre + 540.0f, 360.0f) - 180.0f;
    const float w = std::max(0.0f, 1.0f - std::fabs(d) / (d >= 0 ? kBands[k].up : kBands[k].down));
    dh += w * s.hsl_hue[k] / 100.0f;
    ds += w * s.hsl_sat[k] / 100.0f;
    dl += w * s.hsl_lum[k] / 100.0f;
  }
  float h2 = std::fmod(h + 30.0f * dh, 360.0f);
  if (h2 < 0.0f) h2 += 360.0f;
  const float s2 = clamp01((1.0f + ds) * sat);
  Rgb out = rebuild(h2, s2 * v, v);
  const float l = develop_lum(r, g, b);
  const float l2 = develop_lum(out[0], out[1], out[2]);
  if (l2 > 1e-6f) {
    for (float& ch : out) ch *= l / l2;
  }
  const float shift = std::exp2(sat * dl);
  r = out[0] * shift;
  g = out[1] * shift;
  b = out[2] * shift;
}

std::uint64_t lattice(std::int64_t x, std::int64_t y, std::uint64_t state) {
  std::uint64_t z = (static_cast<std::uint64_t>(x) * 0x9e3779b97f4a7c15ULL) ^ state;
  z ^= static_cast<std::uint64_t>(y) * 0xc2b2ae3d27d4eb4fULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z;
}
float lattice_value(std::int64_t x, std::int64_t y, std::uint64_t state) {
  return static_cast<float>(lattice(x, y, state) >> 40) / 16777216.0f;
}
// A float's floor as a saturating signed 64-bit integer; NaN gives 0.
std::int64_t floor_i64(float v) { return core::saturating_cast<std::int64_t>(std::floor(v)); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }

float octave(float u, float w, std::uint64_t state) {
  const std::int64_t x = floor_i64(u), y = floor_i64(w);
  const float sx = smooth(clamp01(u - std::floor(u)));
  const float sy = smooth(clamp01(w - std::floor(w)));
  // Wrapping neighbours, as the lattice hash itself wraps.
  const auto next = [](std::int64_t v) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) + 1);
  };
  const float top = lerp(lattice_value(x, y, state), lattice_value(next(x), y, state), sx);
  const float bottom =
      lerp(lattice_value(x, next(y), state), lattice_value(next(x), next(y), state), sx);
  return lerp(top, bottom, sy);
}

}  // namespace

Rgb develop_gains(float temperature, float tint, float exposure) {
  const float t = temperature / 100.0f * 0.35f;
  const Rgb raw{1.0f + t, 1.0f - tint / 100.0f * 0.25f, 1.0f - t};
  const float n = develop_lum(raw[0], raw[1], raw[2]);
  const float e = std::exp2(exposure);
  return {raw[0] / n * e, raw[1] / n * e, raw[2] / n * e};
}

void develop_apply_gains(std::span<float> pixels, std::size_t width, Rgb gains) {
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t) {
    for (std::size_t i = 0; i + 4 <= row.size(); i += 4) {
      for (int c = 0; c < 3; ++c) {
        const float scaled = srgb_decode(row[i + c]) * gains[c];
        const float lin = scaled > 0.0f ? scaled : 0.0f;  // negative and NaN give 0
        row[i + c] = srgb_encode(lin);
      }
    }
  });
}

void develop_dehaze_rows(std::span<float> pixels, std::size_t width, const DehazeRowInputs& in) {
  if (in.gw == 0 || in.gh == 0 || in.transmission.size() < in.gw * in.gh) return;
  const float cell = static_cast<float>(std::max<std::size_t>(in.cell, 1));
  const float a = in.amount;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    const float gy = std::min(std::max((static_cast<float>(y) + 0.5f) / cell - 0.5f, 0.0f),
                              static_cast<float>(in.gh - 1));
    const std::size_t y0 = static_cast<std::size_t>(gy);
    const std::size_t y1 = std::min(y0 + 1, in.gh - 1);
    const float fy = gy - static_cast<float>(y0);
    const float* t0 = in.transmission.data() + y0 * in.gw;
    const float* t1 = in.transmission.data() + y1 * in.gw;
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      const float gx = std::min(std::max((static_cast<float>(x) + 0.5f) / cell - 0.5f, 0.0f),
                                static_cast<float>(in.gw - 1));
      const std::size_t x0 = static_cast<std::size_t>(gx);
      const std::size_t x1 = std::min(x0 + 1, in.gw - 1);
      const float fx = gx - static_cast<float>(x0);
      const float top = t0[x0] + (t0[x1] - t0[x0]) * fx;
      const float bottom = t1[x0] + (t1[x1] - t1[x0]) * fx;
      const float t = std::min(std::max(top + (bottom - top) * fy, 0.1f), 1.0f);
      float* p = row.data() + x * 4;
      for (int c = 0; c < 3; ++c) {
        const float v = p[c], ac = in.airlight[c];
        p[c] = a >= 0.0f ? v + a * ((v - ac) / t + ac - v)
                         : v + (1.0f - 0.5f * t) * (-0.5f * a) * (ac - v);
      }
    }
  });
}

void develop_tone_rows(std::span<float> pixels, std::size_t width,
                       const engine::CameraRaw& s, const ToneRowInputs& in) {
  const std::size_t count = pixels.size() / 4;
  if (in.l_raw.size() < count || in.l.size() < count) return;
  const auto usable = [&](std::span<const float> plane) { return plane.size() >= count; };
  const bool hs = usable(in.m_hs), cl = usable(in.m_cl), tx = usable(in.m_tx);
  const std::size_t w = std::max<std::size_t>(width, 1);
  const float k = in.contrast_k, period = in.contrast_period;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      const std::size_t i = y * w + x;
      const float h = in.l_raw[i], j = in.l[i];
      float lum = j;
      if (hs) {
        const float m = clamp01(in.m_hs[i]);
        const float wh = smooth(clamp01(2.0f * (m - 0.45f)));
        const float ws = 1.0f - smooth(clamp01((m - 0.05f) / 0.45f));
        lum = j * std::exp2(1.2f * s.highlights / 100.0f * wh + 1.4f * s.shadows / 100.0f * ws);
      }
      if (cl) {
        const float u = 2.0f * clamp01(lum) - 1.0f;
        lum += (j - in.m_cl[i]) * (s.clarity / 100.0f * 0.8f) * (1.0f - u * u);
      }
      if (tx) lum += std::min(std::max(j - in.m_tx[i], -0.1f), 0.1f) * (s.texture / 100.0f * 0.9f);
      if (s.whites != 0.0f) lum += smooth(clamp01((lum - 0.4f) / 0.6f)) * (s.whites / 100.0f * 0.25f);
      if (s.blacks != 0.0f)
        lum += (1.0f - smooth(clamp01(lum / 0.45f))) * (s.blacks / 100.0f * 0.15f);
      if (k != 0.0f) lum -= std::sin(clamp01(lum) * period) * k / period;
      lum = std::max(lum, 0.0f);
      const float target = h - j + lum;
      float* p = row.data() + x * 4;
      if (h > 1e-5f) {
        const float ratio = target / h;
        for (int c = 0; c < 3; ++c) p[c] *= ratio;
      } else {
        for (int c = 0; c < 3; ++c) p[c] += target - h;
      }
    }
  });
}

float develop_curve_lookup(std::span<const float> table, float v) {
  const std::size_t n = table.size();
  if (n == 0) return v;
  if (n == 1) return v >= 0.0f && v <= 1.0f ? table[0] : (v < 0.0f ? v + table[0] : v - 1 + table[0]);
  if (v >= 0.0f && v <= 1.0f) {
    const float pos = v * static_cast<float>(n - 1);
    const std::size_t i = std::min(static_cast<std::size_t>(pos), n - 2);
    return table[i] + (table[i + 1] - table[i]) * (pos - static_cast<float>(i));
  }
  if (v < 0.0f) return v + table[0];
  return v - 1.0f + table[n - 1];
}

Rgb develop_wheel_tint(const engine::Wheel& wheel) {
  float h = std::fmod(wheel.hue, 360.0f);
  if (h < 0.0f) h += 360.0f;
  Rgb c = rebuild(h, 1.0f, 1.0f);
  const float l = develop_lum(c[0], c[1], c[2]);
  for (float& ch : c) ch = (ch - l) * (wheel.sat / 100.0f * 0.3f);
  return c;
}

void develop_color_rows(std::span<float> pixels, std::size_t width,
                        const engine::CameraRaw& s, const ColorRowInputs& in) {
  const bool vib_sat = s.vibrance != 0.0f || s.saturation != 0.0f;
  const std::array<const engine::Wheel*, 4> wheels{&s.grade_shadows, &s.grade_midtones,
                                                   &s.grade_highlights, &s.grade_global};
  const float cg = in.grade_centre, wg = in.grade_width;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t) {
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      float* p = row.data() + x * 4;
      float r = p[0], g = p[1], b = p[2];
      if (vib_sat) {
        const float v = std::max({r, g, b});
        const float c = v - std::min({r, g, b});
        const float l = develop_lum(r, g, b);
        const float h = hue_of(r, g, b, v, c);
        const float skin = clamp01(1.0f - std::fabs(h - 25.0f) / 25.0f);
        const float sv = v > 1e-6f ? 1.0f - c / v : 1.0f;
        const float f = std::max(s.saturation / 100.0f + 1.0f +
                                     (1.0f - 0.5f * skin) * sv * s.vibrance / 100.0f,
                                 0.0f);
        r = l + (r - l) * f;
        g = l + (g - l) * f;
        b = l + (b - l) * f;
      }
      for (const auto& t : {in.t_param, in.t_point}) {
        if (t.empty()) continue;
        r = develop_curve_lookup(t, r);
        g = develop_curve_lookup(t, g);
        b = develop_curve_lookup(t, b);
      }
      if (!in.t_red.empty()) r = develop_curve_lookup(in.t_red, r);
      if (!in.t_green.empty()) g = develop_curve_lookup(in.t_green, g);
      if (!in.t_blue.empty()) b = develop_curve_lookup(in.t_blue, b);
      if (in.hsl) hsl_step(r, g, b, s);
      if (in.grading) {
        const float q = clamp01(develop_lum(r, g, b));
        const float ws = 1.0f - smooth(std::min(1.0f, std::max(0.0f, q / (cg + wg))));
        const float whi = smooth(
            std::min(1.0f, std::max(0.0f, (q - (cg - wg)) / (1.0f - (cg - wg)))));
        const float wm = std::max(0.0f, 1.0f - ws - whi);
        const std::array<float, 4> weights{ws, wm, whi, 1.0f};
        for (std::size_t k = 0; k < 4; ++k) {
          r += weights[k] * in.tints[k][0];
          g += weights[k] * in.tints[k][1];
          b += weights[k] * in.tints[k][2];
          if (wheels[k]->lum != 0.0f) {
            const float f = std::exp2(wheels[k]->lum * weights[k] / 100.0f * 0.6f);
            r *= f;
            g *= f;
            b *= f;
          }
        }
      }
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  });
}

VignetteRowInputs develop_vignette_inputs(const engine::CameraRaw& s, std::size_t width,
                                          std::size_t height) {
  VignetteRowInputs in;
  in.cx = static_cast<float>(width) / 2.0f;
  in.cy = static_cast<float>(height) / 2.0f;
  const float r = std::fmin(std::fmax(s.vignette_roundness, -100.0f), 100.0f) / 100.0f;
  if (r >= 0.0f) {
    const float lo = std::min(in.cx, in.cy), hi = std::max(in.cx, in.cy);
    const float t = lo + (1.0f - r) * (hi - lo);
    if (in.cx < in.cy) {
      in.rx = in.cx;
      in.ry = t;
    } else {
      in.rx = t;
      in.ry = in.cy;
    }
  } else {
    in.rx = in.cx;
    in.ry = in.cy;
  }
  in.p = 2.0f + 6.0f * std::fmax(0.0f, -r);
  const float m = std::fmin(std::fmax(s.vignette_midpoint, 0.0f), 100.0f) / 100.0f;
  const float f = std::fmin(std::fmax(s.vignette_feather, 0.0f), 100.0f) / 100.0f;
  const float i0 = 1.0f - 0.8f * m;
  in.e0 = i0 * (1.0f - f / 2.0f);
  in.e1 = i0 + (1.4f - i0) * f / 2.0f + 0.02f;
  in.amount = s.vignette_amount / 100.0f;
  in.highlights = std::fmin(std::fmax(s.vignette_highlights, 0.0f), 100.0f) / 100.0f;
  in.style = s.vignette_style;
  return in;
}

void develop_vignette_rows(std::span<float> pixels, std::size_t width,
                           const VignetteRowInputs& in) {
  enum class Style { Overlay, Color, Highlight };
  const Style style = in.style == "paintOverlay"    ? Style::Overlay
                      : in.style == "colorPriority" ? Style::Color
                                                    : Style::Highlight;
  const float a = in.amount, p = in.p;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    const float v = std::pow(std::fabs((static_cast<float>(y) + 0.5f - in.cy) / in.ry), p);
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      const float d =
          std::pow(std::pow(std::fabs((static_cast<float>(x) + 0.5f - in.cx) / in.rx), p) + v,
                   1.0f / p);
      const float f = smooth(clamp01((d - in.e0) / (in.e1 - in.e0)));
      if (!(f > 0.0f)) continue;
      float* px = row.data() + x * 4;
      if (style == Style::Overlay) {
        const float f2 = f * std::fabs(a);
        const float target = a < 0.0f ? 0.0f : 1.0f;
        for (int c = 0; c < 3; ++c) px[c] += (target - px[c]) * f2;
        continue;
      }
      float g = std::exp2(2.0f * a * f);
      const float l = clamp01(develop_lum(px[0], px[1], px[2]));
      if (a < 0.0f && in.highlights > 0.0f)
        g += smooth(clamp01((l - 0.6f) / 0.4f)) * in.highlights * (1.0f - g);
      if (style == Style::Color) {
        for (int c = 0; c < 3; ++c) px[c] += g * l - l;
      } else {
        for (int c = 0; c < 3; ++c) px[c] *= g;
      }
    }
  });
}

GrainRowInputs develop_grain_inputs(const engine::CameraRaw& s) {
  GrainRowInputs in;
  in.size = s.grain_size / 25.0f + 1.0f;
  in.roughness = s.grain_roughness / 100.0f;
  in.amplitude = s.grain_amount / 100.0f * 0.12f;
  in.seed = s.seed;
  in.inverse_scale = 1.0f / std::fmin(std::fmax(s.pixel_scale, 0.01f), 1.0f);
  return in;
}

void develop_grain_rows(std::span<float> pixels, std::size_t width, const GrainRowInputs& in) {
  constexpr std::uint64_t kMul = 0x165667b19e3779f9ULL;
  const std::uint64_t s1 = static_cast<std::uint64_t>(in.seed) * kMul;
  const std::uint64_t s2 = (static_cast<std::uint64_t>(in.seed) + 7) * kMul;
  const float q = in.inverse_scale, size = in.size;
  const float rough = in.roughness;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    const float w = static_cast<float>(y) * q / size;
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      const float u = static_cast<float>(x) * q / size;
      const float o1 = octave(u, w, s1);
      const float o2 = octave(2.3f * u, 2.3f * w, s2);
      const float grain = ((1.0f - rough) * o1 + rough * o2 - 0.5f) * 2.0f * in.amplitude;
      float* p = row.data() + x * 4;
      const float l = clamp01(develop_lum(p[0], p[1], p[2]));
      const float d = (2.4f * l * (1.0f - l) + 0.4f) * grain;
      for (int c = 0; c < 3; ++c) p[c] += d;
    }
  });
}

}  // namespace av::algo
