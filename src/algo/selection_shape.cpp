#include "algo/selection_shape.h"

#include <algorithm>
#include <cmath>

#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::algo {

std::vector<float> polygon_coverage(std::span<const PointF> points, color::Rect rect,
                                    bool anti_alias) {
  const std::size_t w = rect.width(), h = rect.height();
  std::vector<float> out(rect.is_empty() ? 0 : core::checked_size(w, h), 0.0f);
  if (points.size() < 3 || out.empty()) return out;
  const int S = anti_alias ? 4 : 1;
  const float wf = static_cast<float>(w);
  std::vector<float> xs;
  for (std::size_t r = 0; r < h; ++r) {
    const double Y = static_cast<double>(rect.y0) + static_cast<double>(r);
    float* row = out.data() + r * w;
    for (int j = 0; j < S; ++j) {
      const auto y = static_cast<float>(Y + (j + 0.5) / S);
      xs.clear();
      for (std::size_t i = 0; i < points.size(); ++i) {
        const PointF& a = points[i];
        const PointF& b = points[(i + 1) % points.size()];
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y))
          xs.push_back(a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y)));
      }
      if (xs.size() <= 20) {
        for (std::size_t i = 1; i < xs.size(); ++i) {
          const float v = xs[i];
          std::size_t k = i;
          for (; k > 0 && xs[k - 1] > v; --k) xs[k] = xs[k - 1];
          xs[k] = v;
        }
      } else {
        std::sort(xs.begin(), xs.end());
      }
      const float x0 = static_cast<float>(rect.x0);
      for (std::size_t p = 0; p + 1 < xs.size(); p += 2) {
        const float g = std::max(xs[p] - x0, 0.0f), l = std::min(xs[p + 1] - x0, wf);
        if (!(g < l)) continue;
        const std::size_t k0 = core::saturating_cast<std::size_t>(std::floor(g));
        const std::size_t k1 = std::min(core::saturating_cast<std::size_t>(std::ceil(l)), w);
        for (std::size_t k = k0; k < k1; ++k) {
          const float kf = static_cast<float>(k);
          if (anti_alias) {
            row[k] += std::max(std::min(l, kf + 1.0f) - std::max(g, kf), 0.0f) / 4.0f;
          } else if (g <= kf + 0.5f && kf + 0.5f < l) {
            row[k] += 1.0f;
          }
        }
      }
    }
  }
  for (float& v : out) v = std::min(v, 1.0f);
  return out;
}

namespace {

// max of three distances where NaN gives way to the other operands.
float max_distance(float a, float b, float c) {
  float m = 0.0f;
  for (float v : {a, b, c}) {
    if (v > m) m = v;
  }
  return m;
}

float range_distance(float v, float lo, float hi, bool quantized) {
  if (quantized) {
    if (v > hi) return v - hi + 0.5f;
    if (v < lo) return std::max(lo - v - 0.5f, 0.0f);
    return 0.0f;
  }
  return max_distance(lo - v, v - hi, 0.0f);
}

}  // namespace

std::vector<float> color_range_mask(std::span<const LabPixel> pixels, std::size_t width,
                                    const LabRange& range, float f, bool quantized,
                                    const LocalizedWeighting* localized) {
  if (width == 0) width = 1;
  std::vector<float> out(pixels.size(), 0.0f);
  const std::size_t rows = (pixels.size() + width - 1) / width;
  const bool local = localized && !localized->points.empty();
  core::parallel_for(rows, [&](std::size_t y) {
    const std::size_t end = std::min(pixels.size(), (y + 1) * width);
    for (std::size_t i = y * width; i < end; ++i) {
      const LabPixel& p = pixels[i];
      if (!(p[3] > 0.0f)) continue;
      const float dL = max_distance(range[0] - p[0], p[0] - range[3], 0.0f) * 2.55f;
      float value = 0.0f;
      if (f > 0.0f) {
        const float da = range_distance(p[1], range[1], range[4], quantized);
        const float db = range_distance(p[2], range[2], range[5], quantized);
        const float d = max_distance(dL, 3.0f * da, 3.0f * db) / (f * 256.0f / 255.0f);
        const float w = d <= 0.5f ? 1.0f - 2.0f * d * d
                        : d < 1.0f ? 2.0f * (1.0f - d) * (1.0f - d)
                                   : 0.0f;
        value = static_cast<float>(std::clamp(core::saturating_cast<int>(std::floor(w * 256.0f)),
                                              0, 255)) /
                255.0f;
      } else {
        const float da = range_distance(p[1], range[1], range[4], false);
        const float db = range_distance(p[2], range[2], range[5], false);
        value = max_distance(dL, da, db) < 0.5f ? 1.0f : 0.0f;
      }
      if (local && value > 0.0f) {
        const float x = static_cast<float>(i - y * width), yf = static_cast<float>(y);
        float best = 0.0f;
        for (const PointF& s : localized->points) {
          const float dist = std::sqrt((x - s.x) * (x - s.x) + (yf - s.y) * (yf - s.y));
          best = std::max(best, std::clamp(1.0f - dist / std::max(localized->radius, 1.0f),
                                           0.0f, 1.0f));
        }
        value *= best;
      }
      out[i] = value;
    }
  });
  return out;
}

std::vector<float> hue_band_mask(std::span<const std::array<float, 4>> pixels, float centre) {
  std::vector<float> out(pixels.size(), 0.0f);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const auto& p = pixels[i];
    if (!(p[3] > 0.0f)) continue;
    const float r = std::clamp(p[0], 0.0f, 1.0f), g = std::clamp(p[1], 0.0f, 1.0f),
                b = std::clamp(p[2], 0.0f, 1.0f);
    const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), c = mx - mn;
    if (!(c > 0.0f)) continue;
    float h6 = 0.0f;
    if (mx == r) {
      h6 = std::fmod((g - b) / c, 6.0f);
      if (h6 < 0.0f) h6 += 6.0f;
    } else if (mx == g) {
      h6 = (b - r) / c + 2.0f;
    } else {
      h6 = (r - g) / c + 4.0f;
    }
    float t = std::fmod(60.0f * h6 - centre, 360.0f);
    if (t < 0.0f) t += 360.0f;
    const float dist = std::min(t, 360.0f - t);
    out[i] = std::clamp(std::clamp(1.0f - dist / 60.0f, 0.0f, 1.0f) * c, 0.0f, 1.0f);
  }
  return out;
}

}  // namespace av::algo
