#include "compose/lookup_adjust.h"

#include <cmath>
#include <optional>

#include "compose/adjust_internal.h"
#include "compose/adjust_kinds.h"
#include "core/checked.h"
#include "core/saturate.h"

namespace av::compose {

namespace {

constexpr int kBayer4[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Sample count n³·3 of a table, or nothing when it overflows.
std::optional<std::size_t> lut_samples(std::uint32_t n) {
  return core::checked_product(n, n, n, 3);
}

inline bool lut_usable(std::size_t have, std::uint32_t n) {
  if (n < 2) return false;
  const auto need = lut_samples(n);
  return need && have >= *need;
}

struct Axis {
  std::size_t i;
  float f;
};

inline Axis axis(float c, std::uint32_t n) noexcept {
  const float cl = c > 0.0f ? (c < 1.0f ? c : 1.0f) : 0.0f;  // NaN reads as 0
  const float p = cl * static_cast<float>(n - 1);
  std::size_t i = core::saturating_cast<std::size_t>(std::floor(p));
  if (i > n - 2) i = n - 2;
  return {i, p - static_cast<float>(i)};
}

inline float mix(float a, float b, float f) noexcept {
  return a + (b - a) * f;
}

// Position of every pixel of a run laid over `rect`: index i at
// (x0 + i mod w, y0 + i div w).
struct PixelPos {
  std::int64_t x0, y0, w;
  std::int64_t x(std::size_t i) const noexcept {
    return x0 + static_cast<std::int64_t>(i % static_cast<std::size_t>(w));
  }
  std::int64_t y(std::size_t i) const noexcept {
    return y0 + static_cast<std::int64_t>(i / static_cast<std::size_t>(w));
  }
};

PixelPos pixel_pos(color::Rect r) {
  const std::int64_t w = r.x1 > r.x0 ? static_cast<std::int64_t>(r.x1) - r.x0 : 1;
  return {r.x0, r.y0, w};
}

}  // namespace

float dither_offset(std::int64_t x, std::int64_t y) noexcept {
  const int m = kBayer4[y & 3][x & 3];
  return ((static_cast<float>(m) + 0.5f) / 16.0f - 0.5f) / 255.0f;
}

Rgb lut3d_sample(std::span<const float> t, std::uint32_t n, const Rgb& rgb,
                 bool tetrahedral) noexcept {
  if (!lut_usable(t.size(), n)) return rgb;
  const Axis ar = axis(rgb[0], n), ag = axis(rgb[1], n), ab = axis(rgb[2], n);
  const std::size_t nn = n;
  const float fr = ar.f, fg = ag.f, fb = ab.f;
  // Start of the entry of grid point (ir + dr, ig + dg, ib + db).
  auto at = [&](std::size_t dr, std::size_t dg, std::size_t db) {
    return t.data() + (((ab.i + db) * nn + (ag.i + dg)) * nn + (ar.i + dr)) * 3;
  };
  const float* c000 = at(0, 0, 0);
  const float* c111 = at(1, 1, 1);
  Rgb out;
  if (!tetrahedral) {
    const float* c100 = at(1, 0, 0);
    const float* c010 = at(0, 1, 0);
    const float* c110 = at(1, 1, 0);
    const float* c001 = at(0, 0, 1);
    const float* c101 = at(1, 0, 1);
    const float* c011 = at(0, 1, 1);
    for (int k = 0; k < 3; ++k) {
      out[k] = mix(mix(mix(c000[k], c100[k], fr), mix(c010[k], c110[k], fr), fg),
                   mix(mix(c001[k], c101[k], fr), mix(c011[k], c111[k], fr), fg), fb);
    }
    return out;
  }
  // Tetrahedral: the cube is split into six tetrahedra along its diagonal;
  // the order of the three fractions picks one.
  const float* ca;
  const float* cb;
  float w0, wa, wb, w1;
  if (fr > fg) {
    if (fg > fb) {
      ca = at(1, 0, 0), cb = at(1, 1, 0);
      w0 = 1.0f - fr, wa = fr - fg, wb = fg - fb, w1 = fb;
    } else if (fr > fb) {
      ca = at(1, 0, 0), cb = at(1, 0, 1);
      w0 = 1.0f - fr, wa = fr - fb, wb = fb - fg, w1 = fg;
    } else {
      ca = at(0, 0, 1), cb = at(1, 0, 1);
      w0 = 1.0f - fb, wa = fb - fr, wb = fr - fg, w1 = fg;
    }
  } else {
    if (fb > fg) {
      ca = at(0, 0, 1), cb = at(0, 1, 1);
      w0 = 1.0f - fb, wa = fb - fg, wb = fg - fr, w1 = fr;
    } else if (fb > fr) {
      ca = at(0, 1, 0), cb = at(0, 1, 1);
      w0 = 1.0f - fg, wa = fg - fb, wb = fb - fr, w1 = fr;
    } else {
      ca = at(0, 1, 0), cb = at(1, 1, 0);
      w0 = 1.0f - fg, wa = fg - fr, wb = fr - fb, w1 = fb;
    }
  }
  for (int k = 0; k < 3; ++k) out[k] = w0 * c000[k] + wa * ca[k] + wb * cb[k] + w1 * c111[k];
  return out;
}

namespace detail {

void apply_color_lookup(const doc::Adjustment::ColorLookup& a, std::span<Rgba> px,
                        color::Rect rect) {
  if (!a.lut || !lut_usable(a.lut->size(), a.size)) return;
  const std::span<const float> table(*a.lut);
  const PixelPos pos = pixel_pos(rect);
  for (std::size_t i = 0; i < px.size(); ++i) {
    Rgba& p = px[i];
    if (!(p[3] > 0.0f)) continue;
    Rgb c = lut3d_sample(table, a.size, {p[0], p[1], p[2]}, a.tetrahedral);
    if (a.dither) {
      const float d = dither_offset(pos.x(i), pos.y(i));
      for (float& v : c) v = clamp01(v + d);
    }
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
}

void apply_gradient_map(const doc::Adjustment::GradientMap& a, std::span<Rgba> px,
                        color::Rect rect) {
  const auto& stops = a.stops;
  const PixelPos pos = pixel_pos(rect);
  for (std::size_t i = 0; i < px.size(); ++i) {
    Rgba& p = px[i];
    if (!(p[3] > 0.0f)) continue;
    float t = luma(p[0], p[1], p[2]);
    if (a.reverse) t = 1.0f - t;
    Rgb c;
    if (stops.empty()) {
      c = {t, t, t};
    } else if (stops.size() == 1 || t <= stops.front().first) {
      c = stops.front().second;
    } else {
      std::size_t k = 1;
      while (k < stops.size() && !(stops[k].first >= t)) ++k;
      if (k == stops.size()) {
        c = stops.back().second;
      } else {
        const auto& sa = stops[k - 1];
        const auto& sb = stops[k];
        const float f = sb.first > sa.first ? (t - sa.first) / (sb.first - sa.first) : 0.0f;
        for (int j = 0; j < 3; ++j) c[j] = sa.second[j] + (sb.second[j] - sa.second[j]) * f;
      }
    }
    if (a.dither) {
      const float d = dither_offset(pos.x(i), pos.y(i));
      for (float& v : c) v = clamp01(v + d);
    }
    p[0] = c[0];
    p[1] = c[1];
    p[2] = c[2];
  }
}

}  // namespace detail

}  // namespace av::compose
