#include "algo/photo_filter_kernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/saturate.h"

namespace av::algo {

namespace {

constexpr std::uint32_t kHashX = 0x8da6b343u, kHashY = 0xd8163841u, kHashSeed = 0x9e3779b9u;

struct P {
  float x, y;
};
constexpr std::array<P, 10> kStar{{{0.0f, -1.0f},
                                   {0.24687f, -0.339787f},
                                   {0.951057f, -0.309017f},
                                   {0.399444f, 0.129787f},
                                   {0.587785f, 0.809017f},
                                   {0.0f, 0.42f},
                                   {-0.587785f, 0.809017f},
                                   {-0.399444f, 0.129787f},
                                   {-0.951057f, -0.309017f},
                                   {-0.24687f, -0.339787f}}};

bool star_inside(float x, float y) {
  bool inside = false;
  for (std::size_t i = 0, j = kStar.size() - 1; i < kStar.size(); j = i++) {
    const P a = kStar[i], b = kStar[j];
    if ((y < a.y) != (y < b.y) && x < (y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

std::int32_t floor_i32(float v) { return core::saturating_cast<std::int32_t>(std::floor(v)); }

}  // namespace

std::uint32_t lowbias32(std::uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}

float hash_unit(std::uint32_t h) { return static_cast<float>(lowbias32(h) >> 8) * 0x1.0p-24f; }

bool shape_inside(std::size_t shape, float x, float y) {
  const float r2 = x * x + y * y;
  switch (shape) {
    case 0: return r2 <= 1.0f;
    case 1: return r2 >= 0.36f && r2 <= 1.0f;
    case 2: return true;
    case 3: return std::fabs(x) + std::fabs(y) <= 1.0f;
    case 4: return y <= 0.75f && std::fabs(x) <= (y + 1.0f) / 1.75f;
    case 5: {
      constexpr float kSixth = std::numbers::pi_v<float> / 3.0f;
      float a = std::fmod(std::atan2(y, x), kSixth);
      if (a < 0.0f) a += kSixth;
      return std::sqrt(r2) <= 0.8660254f / std::cos(a - std::numbers::pi_v<float> / 6.0f);
    }
    case 6: return star_inside(x, y);
    case 7: {
      const float u = 1.2f * x, v = 0.15f - 1.2f * y;
      const float t = u * u + v * v - 1.0f;
      return t * t * t - u * u * v * v * v <= 0.0f;
    }
    case 8: return std::fabs(x) <= 0.3f || std::fabs(y) <= 0.3f;
    default: return false;
  }
}

std::pair<std::int32_t, std::int32_t> crystallize_nearest_cell(std::int32_t x, std::int32_t y,
                                                               float origin_x, float origin_y,
                                                               float size, std::uint32_t seed) {
  const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
  const std::int32_t ix = floor_i32((cx - origin_x) / size), iy = floor_i32((cy - origin_y) / size);
  const std::uint32_t hs = seed * kHashSeed;
  float best = std::numeric_limits<float>::max();
  std::pair<std::int32_t, std::int32_t> cell{ix, iy};
  for (std::int64_t dy = -1; dy <= 1; ++dy)
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
      // Neighbours of a saturated cell wrap like the hash's integers.
      const auto gx = static_cast<std::int32_t>(static_cast<std::uint32_t>(ix) + static_cast<std::uint32_t>(dx));
      const auto gy = static_cast<std::int32_t>(static_cast<std::uint32_t>(iy) + static_cast<std::uint32_t>(dy));
      const std::uint32_t h = static_cast<std::uint32_t>(gx) * kHashX ^ static_cast<std::uint32_t>(gy) * kHashY ^ hs;
      const float jx = hash_unit(h ^ 0xba25b255u), jy = hash_unit(h ^ 0x85406574u);
      const float px = (static_cast<float>(gx) + 0.1f + 0.8f * jx) * size + origin_x;
      const float py = (static_cast<float>(gy) + 0.1f + 0.8f * jy) * size + origin_y;
      const float d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
      if (d < best) {
        best = d;
        cell = {gx, gy};
      }
    }
  return cell;
}

void extrude_shade_color(std::uint8_t mode, bool has_alpha, std::size_t channels,
                         std::span<float> dst, std::span<const float> colour, float d) {
  const std::size_t n = std::min({channels, dst.size(), colour.size()});
  if (n == 0) return;
  const std::size_t colours = has_alpha ? n - 1 : n;
  for (std::size_t c = 0; c < colours; ++c)
    dst[c] = std::clamp(mode == 4 ? 1.0f - (1.0f - colour[c]) * d : colour[c] * d, 0.0f, 1.0f);
  if (has_alpha) dst[n - 1] = colour[n - 1];
}

float extrude_random_depth(std::int32_t a, std::int32_t b, std::uint32_t seed) {
  return hash_unit(static_cast<std::uint32_t>(a) * kHashX ^ static_cast<std::uint32_t>(b) * kHashY ^
                   seed * kHashSeed ^ 0xa930b18bu);
}

float mosaic_grout_distance(float s, float x, float y) {
  const float u = x / s * 0.7f, v = y / s * 0.7f;
  const std::int32_t ix = floor_i32(u), iy = floor_i32(v);
  const float fu = u - std::floor(u), fv = v - std::floor(v);
  const float su = (3.0f - 2.0f * fu) * fu * fu, sv = (3.0f - 2.0f * fv) * fv * fv;
  std::array<float, 4> n1{}, n2{};
  for (std::uint32_t dy = 0; dy < 2; ++dy)
    for (std::uint32_t dx = 0; dx < 2; ++dx) {
      const std::uint32_t h = (static_cast<std::uint32_t>(ix) + dx) * kHashX ^
                              (static_cast<std::uint32_t>(iy) + dy) * kHashY;
      n1[dy * 2 + dx] = hash_unit(h ^ 0x95e414b5u);
      n2[dy * 2 + dx] = hash_unit(h ^ 0x341b8e6eu);
    }
  const auto bilerp = [&](const std::array<float, 4>& c) {
    const float top = c[0] + (c[1] - c[0]) * su, bottom = c[2] + (c[3] - c[2]) * su;
    return top + (bottom - top) * sv;
  };
  const float xd = x + s * (bilerp(n1) - 0.5f) * 0.3f, yd = y + s * (bilerp(n2) - 0.5f) * 0.3f;
  float fx = std::fmod(xd, s), fy = std::fmod(yd, s);
  if (fx < 0.0f) fx += std::fabs(s);
  if (fy < 0.0f) fy += std::fabs(s);
  return std::fmin(std::fmin(fx, s - fx), std::fmin(fy, s - fy));
}

bool rect_exceeds_limits(const color::Rect& r) {
  constexpr std::int64_t kLimit = 16384;
  const std::int64_t w = std::int64_t{r.x1} - r.x0, h = std::int64_t{r.y1} - r.y0;
  const auto in = [](std::int64_t v) { return v >= -kLimit && v <= kLimit; };
  return !(w > 0 && w <= kLimit && h > 0 && h <= kLimit && in(r.x0) && in(r.y0) && in(r.x1) &&
           in(r.y1));
}

std::int32_t filter_tile_side(std::int64_t margin, bool unbounded) {
  if (unbounded) return 256;
  const std::int64_t m = std::clamp<std::int64_t>(margin, 0, 1 << 20);
  const std::int64_t side = (2 * m + 63) / 64 * 64;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(side, 256, 2048));
}

std::vector<float> resample_line(std::span<const float> row, std::span<const ResampleWeights> taps,
                                 std::size_t channels, std::span<const float> default_pixel,
                                 std::int32_t first_column) {
  const std::size_t n = std::max<std::size_t>(channels, 1);
  const auto pixels = static_cast<std::int64_t>(row.size() / n);
  std::vector<float> out(taps.size() * n, 0.0f);
  for (std::size_t j = 0; j < taps.size(); ++j) {
    const ResampleWeights& t = taps[j];
    float* o = out.data() + j * n;
    for (std::size_t k = 0; k < t.weights.size(); ++k) {
      const std::int64_t idx = std::int64_t{t.first} + static_cast<std::int64_t>(k) - first_column;
      if (idx < 0 || idx >= pixels) continue;
      const float* p = row.data() + static_cast<std::size_t>(idx) * n;
      for (std::size_t c = 0; c < n; ++c) o[c] += t.weights[k] * p[c];
    }
    for (std::size_t c = 0; c < n; ++c)
      o[c] += (c < default_pixel.size() ? default_pixel[c] : 0.0f) * t.outside;
  }
  return out;
}

double channel_mean(std::span<const double> sums, std::span<const double> weights, std::size_t k,
                    bool scale, double factor) {
  if (k >= sums.size() || k >= weights.size() || k > 4 || !(weights[k] > 0.0)) return 0.0;
  const double s = scale && k + 1 != sums.size() ? sums[k] * factor : sums[k];
  return s / weights[k];
}

}  // namespace av::algo
