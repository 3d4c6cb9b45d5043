#include "algo/photo_stack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "algo/array_ops.h"

namespace av::algo {

namespace {

std::int32_t order_key(float v) {
  std::int32_t i;
  std::memcpy(&i, &v, sizeof i);
  return i < 0 ? i ^ 0x7fffffff : i;
}

float statistic(std::vector<float>& v, StackMode mode) {
  const float n = static_cast<float>(v.size());
  float sum = 0.0f;
  for (float x : v) sum += x;
  const float mu = sum / n;
  const auto central = [&](int power) {
    float s = 0.0f;
    for (float x : v) s += std::pow(x - mu, static_cast<float>(power));
    return s / n;
  };
  switch (mode) {
    case StackMode::Entropy: {
      if (v.size() == 1) return 0.0f;
      std::map<long, std::size_t> levels;
      for (float x : v) ++levels[std::lround(std::clamp(std::isnan(x) ? 0.0f : x, 0.0f, 1.0f) * 255.0f)];
      float h = 0.0f;
      for (const auto& [level, count] : levels) {
        const float p = static_cast<float>(count) / n;
        h -= p * std::log2(p);
      }
      return h / std::log2(n);
    }
    case StackMode::Kurtosis: {
      const float var = central(2);
      return var < 1e-12f ? 0.0f : central(4) / (var * var) / 10.0f;
    }
    case StackMode::Maximum:
    case StackMode::Minimum:
    case StackMode::Range: {
      float lo = std::numeric_limits<float>::quiet_NaN(), hi = lo;
      for (float x : v) {
        if (std::isnan(x)) continue;
        lo = std::isnan(lo) ? x : std::min(lo, x);
        hi = std::isnan(hi) ? x : std::max(hi, x);
      }
      return mode == StackMode::Maximum ? hi : mode == StackMode::Minimum ? lo : hi - lo;
    }
    case StackMode::Median: {
      std::sort(v.begin(), v.end(), [](float a, float b) { return order_key(a) < order_key(b); });
      const std::size_t k = v.size() / 2;
      return v.size() % 2 ? v[k] : (v[k - 1] + v[k]) * 0.5f;
    }
    case StackMode::Skewness: {
      const float sd = std::sqrt(central(2));
      return sd < 1e-6f ? 0.5f : central(3) / (sd * sd * sd) * 0.25f + 0.5f;
    }
    case StackMode::StandardDeviation: return std::sqrt(central(2));
    case StackMode::Summation: return sum;
    case StackMode::Variance: return central(2);
    default: return mu;
  }
}

}  // namespace

std::vector<float> stack_mode_combine(std::span<const std::span<const float>> layers,
                                      StackMode mode) {
  std::size_t n = 0;
  for (const auto& l : layers) n = std::max(n, l.size() / 4);
  std::vector<float> out(n * 4, 0.0f);
  std::array<std::vector<float>, 3> values;
  for (std::size_t i = 0; i < n; ++i) {
    for (auto& v : values) v.clear();
    float alpha = 0.0f;
    for (const auto& l : layers) {
      if (l.size() / 4 <= i) continue;
      const float* p = l.data() + i * 4;
      if (!(p[3] > 0.0f)) continue;
      for (int c = 0; c < 3; ++c) values[c].push_back(p[c]);
      alpha = std::max(alpha, p[3]);
    }
    if (values[0].empty()) continue;
    for (int c = 0; c < 3; ++c) out[i * 4 + c] = std::clamp(statistic(values[c], mode), 0.0f, 1.0f);
    out[i * 4 + 3] = alpha;
  }
  return out;
}

BandSamples multibox_blur_column_band(const MultiboxColumnPass& s, std::size_t index) {
  BandSamples out{index < s.bands.size() ? s.bands[index] : color::Rect{}, {}};
  if (index >= s.bands.size() || is_cancelled(s.cancelled)) return out;
  const color::Rect b = out.rect;
  const std::int64_t width = std::int64_t{b.x1} - b.x0;
  if (width <= 0 || s.row_count == 0 || s.out_rows == 0) return out;
  const std::size_t g = s.channels * static_cast<std::size_t>(width);
  const std::int64_t offset = (std::int64_t{b.x0} - s.origin_x) * static_cast<std::int64_t>(s.channels);
  if (offset < 0 || static_cast<std::size_t>(offset) + g > s.stride ||
      s.rows.size() < s.row_count * s.stride)
    return out;
  std::size_t total = 0;
  for (std::size_t r : s.radii) total += r;
  const std::size_t strip_rows = s.pad_top + s.row_count + s.pad_bottom;
  if (strip_rows != s.out_rows + 2 * total) return out;  // inconsistent sizes
  std::vector<float> strip(strip_rows * g);
  for (std::size_t j = 0; j < strip_rows; ++j) {
    const std::size_t src = j < s.pad_top ? 0 : std::min(j - s.pad_top, s.row_count - 1);
    std::copy_n(s.rows.data() + src * s.stride + static_cast<std::size_t>(offset), g, strip.data() + j * g);
  }
  std::vector<float> next;
  std::size_t remaining = total;
  for (std::size_t r : s.radii) {
    remaining -= r;
    const std::size_t rows_out = s.out_rows + 2 * remaining;
    next.assign(rows_out * g, 0.0f);
    box_filter_line_f32(strip, next, g, r);
    strip.swap(next);
  }
  strip.resize(s.out_rows * g);
  if (s.premultiplied && s.channels > 0) {
    const std::size_t c = s.channels;
    for (std::size_t p = 0; p + c <= strip.size(); p += c) {
      const float a = strip[p + c - 1];
      for (std::size_t k = 0; k + 1 < c; ++k) strip[p + k] = a > 1e-7f ? strip[p + k] / a : 0.0f;
    }
  }
  out.samples = std::move(strip);
  return out;
}

}  // namespace av::algo
