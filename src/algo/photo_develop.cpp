#include "algo/photo_develop.h"

#include "core/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numeric>

#include "algo/photo_box_filters.h"
#include "algo/photo_develop_checks.h"
#include "algo/photo_develop_rows.h"
#include "algo/photo_window_kernels.h"
#include "core/parallel.h"
#include "engine/schema/develop_settings.h"

namespace av::algo {

namespace {

constexpr std::size_t kTableSize = 1024;
constexpr std::size_t kDehazeGrid = 768;

bool nonzero(float v) { return !(v == 0.0f); }  // NaN counts as set

float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }

// IEEE totalOrder key of a float.
std::int32_t order_key(float v) {
  std::int32_t i;
  std::memcpy(&i, &v, sizeof i);
  return i < 0 ? i ^ 0x7fffffff : i;
}

void dehaze_stage(std::span<float> px, std::size_t w, std::size_t h, float amount) {
  const std::size_t step = std::max<std::size_t>(1, (std::max(w, h) + kDehazeGrid - 1) / kDehazeGrid);
  const std::size_t sw = (w + step - 1) / step, sh = (h + step - 1) / step, n = sw * sh;
  std::vector<std::array<float, 3>> colour(n, {0, 0, 0});
  std::vector<std::uint32_t> counts(n, 0);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const std::size_t cell = (y / step) * sw + x / step;
      const float* p = px.data() + (y * w + x) * 4;
      for (int c = 0; c < 3; ++c) colour[cell][c] += clamp01(p[c]);
      ++counts[cell];
    }
  for (std::size_t i = 0; i < n; ++i)
    for (float& c : colour[i]) c /= static_cast<float>(std::max<std::uint32_t>(counts[i], 1));
  const std::size_t r = std::max<std::size_t>(2, std::max(sw, sh) / 60);
  const auto channel_min = [](float a, float b, float c) {
    float m = std::numeric_limits<float>::max();
    for (float v : {a, b, c})
      if (v < m) m = v;  // NaN skipped
    return m;
  };
  std::vector<float> dark(n);
  for (std::size_t i = 0; i < n; ++i) dark[i] = channel_min(colour[i][0], colour[i][1], colour[i][2]);
  dark = min_filter_2d(dark, sw, sh, r);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return order_key(dark[a]) > order_key(dark[b]);
  });
  const std::size_t k = std::max<std::size_t>(1, n / 1000);
  Rgb air{0, 0, 0};
  for (std::size_t i = 0; i < k; ++i)
    for (int c = 0; c < 3; ++c) air[c] += colour[order[i]][c];
  for (float& a : air) a = std::max(a / static_cast<float>(k), 0.2f);
  std::vector<float> norm(n), guide(n);
  for (std::size_t i = 0; i < n; ++i) {
    norm[i] = channel_min(colour[i][0] / air[0], colour[i][1] / air[1], colour[i][2] / air[2]);
    guide[i] = develop_lum(colour[i][0], colour[i][1], colour[i][2]);
  }
  norm = min_filter_2d(norm, sw, sh, r);
  for (float& v : norm) v = 1.0f - 0.95f * v;
  const auto t = guided_filter_full(guide, norm, sw, sh, 2 * r, 0.001f);
  develop_dehaze_rows(px, w, {t, sw, sh, step, air, amount});
}

void tone_stage(std::span<float> px, std::size_t w, std::size_t h, const engine::CameraRaw& s,
                float scale, float maxdim) {
  const std::size_t n = w * h;
  std::vector<float> lum(n), lumc(n);
  core::parallel_for_chunks(n, 1 << 14, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      const float* p = px.data() + i * 4;
      lum[i] = std::max(0.0f, develop_lum(p[0], p[1], p[2]));
      lumc[i] = std::min(lum[i], 1.0f);
    }
  });
  std::vector<float> base, cbase, tblur;
  if (nonzero(s.highlights) || nonzero(s.shadows))
    base = guided_filter_fast(lumc, lumc, w, h,
                              std::max<std::size_t>(2, static_cast<std::size_t>(0.015f * maxdim)), 0.02f);
  if (nonzero(s.clarity))
    cbase = guided_filter_fast(lumc, lumc, w, h,
                               std::max<std::size_t>(3, static_cast<std::size_t>(0.02f * maxdim)), 0.005f);
  if (nonzero(s.texture))
    tblur = gaussian_blur_plane(lumc, w, h, std::max(1.5f * scale, 0.002f * maxdim));
  ToneRowInputs in;
  in.l_raw = lum;
  in.l = lumc;
  in.m_hs = base;
  in.m_cl = cbase;
  in.m_tx = tblur;
  in.contrast_k = s.contrast / 100.0f * 0.6f;
  develop_tone_rows(px, w, s, in);
}

std::vector<float> point_table(const engine::PointCurve& curve) {
  if (curve.size() < 2) return {};
  bool identity = true;
  for (const auto& p : curve) identity = identity && std::fabs(p[0] - p[1]) < 0.001f;
  if (identity) return {};
  return point_curve_lut(curve, kTableSize);
}

void colour_stage(std::span<float> px, std::size_t w, const engine::CameraRaw& s) {
  std::vector<float> param;
  if (nonzero(s.curve_highlights) || nonzero(s.curve_lights) || nonzero(s.curve_darks) ||
      nonzero(s.curve_shadows))
    param = camera_raw_parametric_table(s);
  const auto master = point_table(s.point_curve), red = point_table(s.point_curve_red),
             green = point_table(s.point_curve_green), blue = point_table(s.point_curve_blue);
  ColorRowInputs in;
  in.t_param = param;
  in.t_point = master;
  in.t_red = red;
  in.t_green = green;
  in.t_blue = blue;
  in.hsl = !camera_raw_hsl_is_neutral(s);
  const std::array<const engine::Wheel*, 4> wheels{&s.grade_shadows, &s.grade_midtones,
                                                   &s.grade_highlights, &s.grade_global};
  for (std::size_t k = 0; k < 4; ++k) {
    in.grading = in.grading || nonzero(wheels[k]->sat) || nonzero(wheels[k]->lum);
    in.tints[k] = develop_wheel_tint(*wheels[k]);
  }
  in.grade_centre = 0.5f + std::fmin(std::fmax(s.grade_balance, -100.0f), 100.0f) / 100.0f * 0.25f;
  in.grade_width = 0.15f + 0.35f * std::fmin(std::fmax(s.grade_blending, 0.0f), 100.0f) / 100.0f;
  develop_color_rows(px, w, s, in);
}

void detail_stage(std::span<float> px, std::size_t w, std::size_t h, const engine::CameraRaw& s,
                  float scale) {
  const std::size_t n = w * h;
  std::vector<float> y(n), cb(n), cr(n);
  for (std::size_t i = 0; i < n; ++i) {
    const float* p = px.data() + i * 4;
    y[i] = develop_lum(p[0], p[1], p[2]);
    cb[i] = p[2] - y[i];
    cr[i] = p[0] - y[i];
  }
  if (s.noise_luminance > 0.0f) {
    const float nl = s.noise_luminance / 100.0f;
    // Settings from outside can be huge or not a number: the radius is kept
    // to a size the box passes count in closed form.
    const auto radius = core::saturating_cast<std::size_t>(
        std::min(std::max(1.0f, std::round((3.0f * nl + 1.0f) * scale)), 1e9f));
    const float eps = (0.06f * nl) * (0.06f * nl) + 0.000001f;
    const auto ys = guided_filter_full(y, y, w, h, radius, eps);
    const float keep = s.noise_luminance_detail / 100.0f * 0.5f;
    for (std::size_t i = 0; i < n; ++i) y[i] = ys[i] + (y[i] - ys[i]) * keep;
  }
  if (s.noise_color > 0.0f) {
    const float sigma = std::max(0.3f, s.noise_color / 100.0f * 6.0f * scale);
    const auto cb2 = gaussian_blur_plane(cb, w, h, sigma), cr2 = gaussian_blur_plane(cr, w, h, sigma);
    const float k = s.noise_color_detail / 100.0f * 0.3f;
    for (std::size_t i = 0; i < n; ++i) {
      cb[i] = cb2[i] + (cb[i] - cb2[i]) * k;
      cr[i] = cr2[i] + (cr[i] - cr2[i]) * k;
    }
  }
  if (s.sharpen_amount > 0.0f) {
    const float sigma = std::max(0.3f, std::fmin(std::fmax(s.sharpen_radius, 0.5f), 3.0f) * scale);
    const auto g = gaussian_blur_plane(y, w, h, sigma);
    std::vector<float> mask;
    if (s.sharpen_masking > 0.0f)
      mask = sharpen_edge_mask(gaussian_blur_plane(y, w, h, std::max(scale, 0.5f)), w, h,
                               s.sharpen_masking / 100.0f * 0.08f);
    const float d = s.sharpen_detail / 100.0f;
    // A detail far below its range (or NaN) would make the limit negative:
    // it is then taken as 0, so nothing is sharpened.
    const float limit = std::isnan(d) ? 0.0f : std::max(0.3f * d + 0.03f, 0.0f);
    const float gain = (0.5f + 0.5f * d) * (s.sharpen_amount / 100.0f * 1.2f);
    for (std::size_t i = 0; i < n; ++i)
      y[i] += std::clamp(y[i] - g[i], -limit, limit) * gain * (mask.empty() ? 1.0f : mask[i]);
  }
  for (std::size_t i = 0; i < n; ++i) {
    float* p = px.data() + i * 4;
    p[0] = y[i] + cr[i];
    p[2] = y[i] + cb[i];
    p[1] = (y[i] - 0.2126f * p[0] - 0.0722f * p[2]) / 0.7152f;
  }
}

}  // namespace

std::vector<float> camera_raw_parametric_table(const engine::CameraRaw& s) {
  std::array<float, 3> split{};
  for (int i = 0; i < 3; ++i) split[i] = std::fmin(std::fmax(s.curve_splits[i], 5.0f), 95.0f) / 100.0f;
  struct Region {
    float c, w, a;
  };
  const std::array<Region, 4> regions{{
      {split[0] / 2.0f, std::max(split[0], 0.1f) * 1.2f, s.curve_shadows / 100.0f * 0.25f},
      {(split[0] + split[1]) / 2.0f, std::max(split[1] - split[0], 0.1f) * 1.2f, s.curve_darks / 100.0f * 0.25f},
      {(split[1] + split[2]) / 2.0f, std::max(split[2] - split[1], 0.1f) * 1.2f, s.curve_lights / 100.0f * 0.25f},
      {(split[2] + 1.0f) / 2.0f, std::max(1.0f - split[2], 0.1f) * 1.2f, s.curve_highlights / 100.0f * 0.25f},
  }};
  std::vector<float> table(kTableSize);
  for (std::size_t i = 0; i < kTableSize; ++i) {
    const float x = static_cast<float>(i) / static_cast<float>(kTableSize - 1);
    float v = x;
    for (const Region& r : regions) {
      const float q = (x - r.c) / r.w;
      v += 4.0f * r.a * x * (1.0f - x) * std::exp(-2.0f * q * q);
    }
    table[i] = clamp01(v);
    if (i > 0) table[i] = std::max(table[i], table[i - 1]);
  }
  return table;
}

void camera_raw_develop(std::span<float> pixels, std::size_t width, std::size_t height,
                        const engine::CameraRaw& s, bool keep_unclamped) {
  const std::size_t count = std::min(pixels.size() / 4, width * height);
  if (count == 0 || width == 0 || camera_raw_settings_is_default(s)) return;
  std::span<float> px = pixels.first(count * 4);
  const std::size_t h = std::min(height, count / width);
  if (h == 0) return;
  px = px.first(width * h * 4);
  const float scale = std::fmin(std::fmax(s.pixel_scale, 0.01f), 1.0f);
  const auto maxdim = static_cast<float>(std::max(width, h));
  if (nonzero(s.temperature) || nonzero(s.tint) || nonzero(s.exposure))
    develop_apply_gains(px, width, develop_gains(s.temperature, s.tint, s.exposure));
  if (nonzero(s.dehaze)) dehaze_stage(px, width, h, s.dehaze / 100.0f);
  if (nonzero(s.contrast) || nonzero(s.highlights) || nonzero(s.shadows) || nonzero(s.whites) ||
      nonzero(s.blacks) || nonzero(s.texture) || nonzero(s.clarity))
    tone_stage(px, width, h, s, scale, maxdim);
  bool grading = false;
  for (const engine::Wheel* w : {&s.grade_shadows, &s.grade_midtones, &s.grade_highlights, &s.grade_global})
    grading = grading || nonzero(w->sat) || nonzero(w->lum);
  if (nonzero(s.vibrance) || nonzero(s.saturation) || !camera_raw_curves_are_identity(s) ||
      !camera_raw_hsl_is_neutral(s) || grading)
    colour_stage(px, width, s);
  if (s.sharpen_amount > 0.0f || s.noise_luminance > 0.0f || s.noise_color > 0.0f)
    detail_stage(px, width, h, s, scale);
  if (nonzero(s.vignette_amount))
    develop_vignette_rows(px, width, develop_vignette_inputs(s, width, h));
  if (s.grain_amount > 0.0f) develop_grain_rows(px, width, develop_grain_inputs(s));
  if (!keep_unclamped) {
    core::parallel_for_chunks(count, 1 << 14, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i)
        for (int c = 0; c < 3; ++c) {
          float& v = pixels[i * 4 + c];
          if (v < 0.0f) v = 0.0f;
          else if (v > 1.0f) v = 1.0f;  // NaN stays NaN
        }
    });
  }
}

}  // namespace av::algo
