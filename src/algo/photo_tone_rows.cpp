#include "algo/photo_tone_rows.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "algo/photo_rows_internal.h"

namespace av::algo {

using detail::clamp01;
using detail::for_each_rgba_row;
using detail::smooth;

namespace {

float luma601(float r, float g, float b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// Total order on doubles (NaN sorts above everything, -0 below +0).
bool total_less(double a, double b) {
  const auto key = [](double v) {
    std::int64_t i;
    std::memcpy(&i, &v, sizeof i);
    return i < 0 ? i ^ std::numeric_limits<std::int64_t>::max() : i;
  };
  return key(a) < key(b);
}

}  // namespace

void hdr_merge_radiance_rows(std::span<float> out, std::size_t width,
                             std::span<const std::span<const float>> images,
                             const std::array<ResponseCurve, 3>& curves,
                             std::span<const double> log_times) {
  const std::size_t n = std::min(images.size(), log_times.size());
  const std::size_t w = std::max<std::size_t>(width, 1);
  for (std::size_t i = 0; i < n; ++i)
    if (images[i].size() < out.size()) return;
  for_each_rgba_row(out, width, [&](std::span<float> row, std::size_t y) {
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      const std::size_t base = (y * w + x) * 4;
      float* o = row.data() + x * 4;
      for (std::size_t c = 0; c < 3; ++c) {
        const ResponseCurve& g = curves[c];
        const auto response = [&](float sample) {
          const double z = 255.0 * static_cast<double>(clamp01(sample));
          const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(z), 254);
          const double f = z - static_cast<double>(j);
          return std::pair{f * g[j + 1] + (1.0 - f) * g[j], z};
        };
        double d = 0.0, wsum = 0.0, s = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
          const float sample = images[i][base + c];
          const auto [q, z] = response(sample);
          const double wi = std::max(z <= 127.5 ? z : 255.0 - z, 0.0);
          d += wi * (q - log_times[i]);
          wsum += wi;
          s += static_cast<double>(sample);
        }
        double log_radiance = 0.0;
        if (wsum > 1e-6) {
          log_radiance = d / wsum;
        } else if (n > 0) {
          const bool bright = s / static_cast<double>(n) > 0.5;
          std::size_t pick = 0;
          for (std::size_t i = 1; i < n; ++i) {
            if (bright ? total_less(log_times[i], log_times[pick])
                       : total_less(log_times[pick], log_times[i]))
              pick = i;
          }
          log_radiance = response(images[pick][base + c]).first - log_times[pick];
        }
        o[c] = static_cast<float>(std::exp(log_radiance));
      }
      float alpha = 0.0f;
      for (std::size_t i = 0; i < n; ++i) {
        const float a = images[i][base + 3];
        if (a > alpha) alpha = a;
      }
      o[3] = alpha;
    }
  });
}

void hdr_toning_rows(std::span<float> pixels, std::size_t width, const HdrToningRowInputs& in) {
  const std::size_t count = pixels.size() / 4;
  if (in.blurred.size() < count || in.log_luma.size() < count) return;
  const std::size_t w = std::max<std::size_t>(width, 1);
  const auto& curve = in.curve;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      float* p = row.data() + x * 4;
      if (!(p[3] > 0.0f)) continue;
      const std::size_t i = y * w + x;
      const float h = std::max(luma601(p[0], p[1], p[2]), 0.0f) + 1e-4f;
      const float b = in.blurred[i];
      float lum = std::exp((in.log_luma[i] - b) * in.detail + (b - in.mean) * in.compression +
                           in.mean) *
                  in.exposure_gain;
      lum = std::pow(std::max(lum, 0.0f), 1.0f / in.gamma);
      const float inv = 1.0f - lum;
      lum += 0.5f * (in.shadow / 100.0f) * inv * inv * inv -
             0.5f * (in.highlight / 100.0f) * lum * lum * lum;
      lum = clamp01(lum);
      if (curve.size() >= 2) {
        if (lum <= curve.front()[0]) {
          lum = curve.front()[1];
        } else if (lum > curve.back()[0]) {
          lum = curve.back()[1];
        } else {
          std::size_t k = 1;
          while (k + 1 < curve.size() && lum > curve[k][0]) ++k;
          const auto& a = curve[k - 1];
          const auto& c = curve[k];
          lum = a[1] + (c[1] - a[1]) * (lum - a[0]) / std::max(c[0] - a[0], 1e-6f);
        }
      }
      const float ratio = lum / h;
      for (int c = 0; c < 3; ++c) p[c] *= ratio;
      const float l = luma601(p[0], p[1], p[2]);
      const float v = std::max({p[0], p[1], p[2]});
      const float chroma = v - std::min({p[0], p[1], p[2]});
      const float f = std::max(in.saturation / 100.0f + 1.0f +
                                   (in.vibrance / 100.0f) * (1.0f - (v > 0.0f ? chroma / v : 0.0f)),
                               0.0f);
      for (int c = 0; c < 3; ++c) p[c] = clamp01(l + (p[c] - l) * f);
    }
  });
}

void shadows_highlights_rows(std::span<float> pixels, std::size_t width,
                             const ShadowsHighlightsRowInputs& in) {
  const std::size_t count = pixels.size() / 4;
  if (in.shadow_map.size() < count || in.highlight_map.size() < count) return;
  const std::size_t w = std::max<std::size_t>(width, 1);
  const float as = in.shadow_amount, ah = in.highlight_amount, m = in.midtone, col = in.color;
  const float f = 1.0f - in.highlight_tone;
  for_each_rgba_row(pixels, width, [&](std::span<float> row, std::size_t y) {
    for (std::size_t x = 0; x * 4 < row.size(); ++x) {
      float* p = row.data() + x * 4;
      if (!(p[3] > 0.0f)) continue;
      const std::size_t i = y * w + x;
      const float ws = 1.0f - smooth(clamp01(in.shadow_map[i] / in.shadow_tone));
      if (ws > 0.0f && as > 0.0f) {
        const float e = 1.0f / (2.0f * as * ws + 1.0f);
        for (int c = 0; c < 3; ++c) p[c] = std::pow(std::max(p[c], 0.0f), e);
      }
      const float wh = smooth(clamp01((in.highlight_map[i] - f) / (1.0f - f)));
      if (wh > 0.0f && ah > 0.0f) {
        const float e = 1.0f / (2.0f * ah * wh + 1.0f);
        for (int c = 0; c < 3; ++c) p[c] = 1.0f - std::pow(1.0f - std::min(p[c], 1.0f), e);
      }
      if (m != 0.0f) {
        const float q = clamp01(1.0f - ws - wh) * m + 1.0f;
        for (int c = 0; c < 3; ++c) p[c] = (p[c] - 0.5f) * q + 0.5f;
      }
      const float s = std::min(wh * ah + ws * as, 1.0f);
      if (s > 0.0f && col != 0.0f) {
        const float l = luma601(p[0], p[1], p[2]);
        for (int c = 0; c < 3; ++c) p[c] = l + (p[c] - l) * (s * col + 1.0f);
      }
      for (int c = 0; c < 3; ++c) p[c] = clamp01(p[c]);
    }
  });
}

}  // namespace av::algo
