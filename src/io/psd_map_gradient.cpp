#include "io/psd_map_gradient.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "color/color_space.h"

namespace av::io {

std::vector<std::size_t> gradient_stop_order(std::span<const float> locations) {
  std::vector<std::size_t> order(locations.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  doc::sort_stops_by_location(order, [&](std::size_t i) { return locations[i]; });
  return order;
}

namespace {
constexpr float kMinSpan = 0.000001f;

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

std::array<float, 3> oklab_to_linear(const std::array<float, 3>& lab) {
  const float L = lab[0], a = lab[1], b = lab[2];
  const float l_ = L + 0.3963377774f * a + 0.2158037573f * b;
  const float m_ = L - 0.1055613458f * a - 0.0638541728f * b;
  const float s_ = L - 0.0894841775f * a - 1.2914855480f * b;
  const float l = l_ * l_ * l_, m = m_ * m_ * m_, s = s_ * s_ * s_;
  return {4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s,
          -1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s,
          -0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s};
}

std::array<float, 3> interpolate(const GradientBakeContext& c, float x) {
  const std::vector<WorkingStop>& p = c.stops;
  const std::size_t n = p.size();
  if (p[0].location >= x || n == 1) return p[0].channels;
  if (x >= p[n - 1].location) return p[n - 1].channels;
  std::size_t i = 0;
  for (std::size_t j = 0; j + 1 < n; ++j) {
    if (p[j].location <= x && x <= p[j + 1].location) {
      i = j;
      break;
    }
  }
  const float xi = p[i].location, xj = p[i + 1].location;
  const float h = std::max(xj - xi, kMinSpan);
  const float u = (x - xi) / h;
  const float mid = std::clamp(i < c.midpoints.size() ? c.midpoints[i] : 0.5f, 0.05f, 0.95f);
  const float s = u <= mid ? 0.5f * u / mid : 0.5f + 0.5f * (u - mid) / (1.0f - mid);
  const std::size_t last = n - 2;
  const std::size_t prev = i == 0 ? 0 : i - 1;
  const std::size_t next = i == last ? i + 1 : i + 2;
  const float a = i == 0 ? 0.5f : 1.0f;
  const float b = i == last ? 0.5f : 1.0f;
  const float t = clamp01(c.smoothness);
  const float s2 = s * s, s3 = s2 * s;
  std::array<float, 3> out{};
  for (int ch = 0; ch < 3; ++ch) {
    const float p0 = p[i].channels[ch], p1 = p[i + 1].channels[ch];
    const float m0 = a * (p1 - p[prev].channels[ch]) / std::max(xj - p[prev].location, kMinSpan);
    const float m1 = b * (p[next].channels[ch] - p0) / std::max(p[next].location - xi, kMinSpan);
    const float cubic = (2 * s3 - 3 * s2 + 1) * p0 + (s3 - 2 * s2 + s) * h * m0 +
                        (3 * s2 - 2 * s3) * p1 + (s3 - s2) * h * m1;
    const float linear = p0 + s * (p1 - p0);
    out[ch] = linear + t * (cubic - linear);
  }
  return out;
}

float nearest_alpha(const std::vector<doc::ColorStop>& given, float x) {
  float alpha = 1.0f;
  float best = INFINITY;
  bool found = false;
  for (const doc::ColorStop& s : given) {
    const float d = std::fabs(s.location - x);
    if (!found || d < best) {
      best = d;
      alpha = s.color.alpha;
      found = true;
    }
  }
  return alpha;
}
}  // namespace

void bake_gradient_sample(GradientBakeContext& c, int k) {
  const float x = static_cast<float>(k) / 96.0f;
  std::array<float, 3> v = interpolate(c, x);
  color::Color out;
  out.mode = c.all_lab ? color::ColorMode::Lab : color::ColorMode::Rgb;
  if (!c.all_lab && c.method == BakeMethod::Perceptual) v = oklab_to_linear(v);
  for (float& ch : v) {
    ch = clamp01(ch);
    if (!c.all_lab && c.method != BakeMethod::Classic) ch = color::srgb_encode(ch);
  }
  out.c0 = v[0];
  out.c1 = v[1];
  out.c2 = v[2];
  out.c3 = 0;
  out.alpha = nearest_alpha(c.given, x);
  c.output.push_back(doc::ColorStop{x, out});
}

}  // namespace av::io
