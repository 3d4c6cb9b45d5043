#include "compose/levels_curves.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "color/cmyk_slot.h"
#include "color/color_space.h"
#include "compose/adjust.h"
#include "compose/adjust_internal.h"
#include "core/saturate.h"
#include "doc/adjustment.h"

namespace av::compose {

namespace {

ChannelTable identity_table() {
  ChannelTable t(kChannelTableSize);
  for (std::size_t i = 0; i < kChannelTableSize; ++i) t[i] = static_cast<float>(i) / 4095.0f;
  return t;
}

const doc::LevelsChannel kNeutral{};

std::array<ChannelTable, 4> levels_tables(const doc::Adjustment::Levels& lv, std::uint8_t depth) {
  std::array<ChannelTable, 4> t;
  if (depth == kDepthF32 && lv.space == doc::ChannelSpace::Rgb) {
    for (int k = 0; k < 3; ++k) t[k] = doc::build_levels_table_float(lv.per_channel[k], lv.master);
    t[3] = identity_table();
    return t;
  }
  // 16-bit documents quantise to 32768 steps, the resolution their editing
  // works in, not 65535.
  std::optional<float> steps;
  if (depth == kDepthU8)
    steps = 255.0f;
  else if (depth == kDepthU16)
    steps = 32768.0f;
  const doc::LevelsChannel& master = lv.space == doc::ChannelSpace::Lab ? kNeutral : lv.master;
  for (int k = 0; k < 3; ++k) t[k] = doc::build_levels_table(lv.per_channel[k], master, steps);
  t[3] = doc::build_levels_table(lv.space == doc::ChannelSpace::Cmyk ? lv.black : kNeutral, master,
                                 steps);
  return t;
}

std::array<ChannelTable, 4> curves_tables(const doc::Adjustment::Curves& cv) {
  const ChannelTable master =
      cv.space == doc::ChannelSpace::Lab ? identity_table() : curve_points_lut(cv.master);
  std::array<ChannelTable, 4> t;
  for (int k = 0; k < 3; ++k) t[k] = compose_curve_with_master(master, cv.per_channel[k]);
  if (cv.space == doc::ChannelSpace::Cmyk)
    t[3] = compose_curve_with_master(master, cv.black);
  else
    t[3] = compose_curve_with_master(master, {});
  return t;
}

}  // namespace

float lut_lookup(std::span<const float> table, float v) noexcept {
  const std::size_t n = table.size();
  if (n == 0) return 0.0f;
  const float last = static_cast<float>(n - 1);
  const float c = v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;  // NaN reads as 0
  const float p = c * last;
  std::size_t i = core::saturating_cast<std::size_t>(std::floor(p));
  if (i > n - 1) i = n - 1;
  const std::size_t j = i + 1 < n ? i + 1 : n - 1;
  const float f = p - static_cast<float>(i);
  return (1.0f - f) * table[i] + f * table[j];
}

ChannelTable curve_points_lut(std::span<const doc::CurvePoint> points) {
  if (points.size() < 2) return identity_table();
  std::vector<doc::CurvePoint> sorted(points.begin(), points.end());
  // NaN inputs (a damaged file) sort after every number, so the ordering
  // stays a strict weak order.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const doc::CurvePoint& a, const doc::CurvePoint& b) {
                     return a.input < b.input || (!std::isnan(a.input) && std::isnan(b.input));
                   });
  std::vector<double> x, y;
  x.reserve(sorted.size());
  y.reserve(sorted.size());
  for (const doc::CurvePoint& p : sorted) {
    // Points closer than 1e-6 to the last kept one would make a vertical
    // segment: the first of such a run stays.
    if (!x.empty() && std::fabs(p.input - static_cast<float>(x.back())) <= 1e-6f) continue;
    x.push_back(p.input);
    y.push_back(p.output);
  }
  const std::size_t n = x.size();
  if (n < 2) return identity_table();

  // Natural cubic spline: second derivatives M, zero at both ends, by a
  // tridiagonal solve in double precision.
  std::vector<double> g(n, 0.0), f(n, 0.0), m(n, 0.0);
  double gp = 0.0, fp = 0.0;
  for (std::size_t d = 0; d + 2 < n; ++d) {
    const double h0 = x[d + 1] - x[d];
    const double h1 = x[d + 2] - x[d + 1];
    const double v = (h0 + h1) / 3.0 - gp * h0 / 6.0;
    const double gn = (h1 / 6.0) / v;
    const double fn = ((y[d + 2] - y[d + 1]) / h1 - (y[d + 1] - y[d]) / h0 - fp * h0 / 6.0) / v;
    g[d + 1] = gn;
    f[d + 1] = fn;
    gp = gn;
    fp = fn;
  }
  for (std::size_t e = n; e >= 3; --e) m[e - 2] = f[e - 2] - g[e - 2] * m[e - 1];

  ChannelTable t(kChannelTableSize);
  std::size_t w = 0;
  for (std::size_t i = 0; i < kChannelTableSize; ++i) {
    const double u = static_cast<double>(i) / 4095.0;
    double v;
    if (u <= x[0]) {
      v = y[0];
    } else if (u >= x[n - 1]) {
      v = y[n - 1];
    } else {
      while (w + 2 < n && u > x[w + 1]) ++w;  // u rises with i, so the segment only moves on
      const double dx = x[w + 1] - x[w];
      const double a = (x[w + 1] - u) / dx;
      const double b = (u - x[w]) / dx;
      v = a * y[w] + b * y[w + 1] +
          ((a * a * a - a) * m[w] + (b * b * b - b) * m[w + 1]) * dx * dx / 6.0;
    }
    t[i] = detail::clamp01(static_cast<float>(v));
  }
  return t;
}

ChannelTable compose_curve_with_master(std::span<const float> master,
                                       std::span<const doc::CurvePoint> points) {
  ChannelTable t = curve_points_lut(points);
  for (float& v : t) v = lut_lookup(master, v);
  return t;
}

std::array<ChannelTable, 4> adjust_channel_luts(const doc::Adjustment& adjustment,
                                                std::uint8_t depth) {
  if (const auto* lv = std::get_if<doc::Adjustment::Levels>(&adjustment.params))
    return levels_tables(*lv, depth);
  if (const auto* cv = std::get_if<doc::Adjustment::Curves>(&adjustment.params))
    return curves_tables(*cv);
  return {identity_table(), identity_table(), identity_table(), identity_table()};
}

void apply_channel_luts(const std::array<ChannelTable, 4>& t, std::uint8_t space,
                        std::span<Rgba> pixels) {
  const auto s = static_cast<doc::ChannelSpace>(space);
  if (s == doc::ChannelSpace::Lab) {
    for (Rgba& px : pixels) {
      if (!(px[3] > 0.0f)) continue;
      const Rgb lab = color::srgb_to_lab({px[0], px[1], px[2]});
      const float ln = lab[0] / 100.0f;
      const float an = (lab[1] + 128.0f) / 255.0f;
      const float bn = (lab[2] + 128.0f) / 255.0f;
      const float ln2 = lut_lookup(t[0], ln);
      const float an2 = lut_lookup(t[1], an);
      const float bn2 = lut_lookup(t[2], bn);
      if (ln2 == ln && an2 == an && bn2 == bn) continue;
      // Only the change goes through the round trip, so the conversion's own
      // error does not reach the pixel.
      const Rgb r0 = color::lab_to_srgb({ln * 100.0f, an * 255.0f - 128.0f, bn * 255.0f - 128.0f});
      const Rgb r1 =
          color::lab_to_srgb({ln2 * 100.0f, an2 * 255.0f - 128.0f, bn2 * 255.0f - 128.0f});
      for (int k = 0; k < 3; ++k) px[k] = detail::clamp01(px[k] + r1[k] - r0[k]);
    }
    return;
  }
  if (s == doc::ChannelSpace::Cmyk) {
    const color::CmykPixelTransform* from_rgb = color::active_rgb_to_cmyk();
    const color::CmykPixelTransform* to_rgb = color::active_cmyk_to_rgb();
    for (Rgba& px : pixels) {
      if (!(px[3] > 0.0f)) continue;
      const color::CmykQuad ink = color::rgb_to_cmyk_via(from_rgb, {px[0], px[1], px[2]});
      // Inks are mapped on their inverted value, so the tables read like
      // those of the RGB channels (up brightens).
      color::CmykQuad out;
      for (int k = 0; k < 4; ++k) out[k] = 1.0f - lut_lookup(t[k], 1.0f - ink[k]);
      if (out == ink) continue;
      const Rgb r1 = color::cmyk_to_rgb_via(to_rgb, out);
      const Rgb r0 = color::cmyk_to_rgb_via(to_rgb, ink);
      for (int k = 0; k < 3; ++k) px[k] = detail::clamp01(px[k] + r1[k] - r0[k]);
    }
    return;
  }
  for (Rgba& px : pixels) {
    if (!(px[3] > 0.0f)) continue;
    for (int k = 0; k < 3; ++k) px[k] = lut_lookup(t[k], px[k]);
  }
}

}  // namespace av::compose
