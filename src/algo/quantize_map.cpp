#include "algo/quantize_map.h"

#include <algorithm>
#include <cmath>

#include "algo/quantize_kdtree.h"
#include "core/contract.h"
#include "core/parallel.h"

namespace av::algo {

namespace {

constexpr std::uint8_t kBayer[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},  {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

// The nearest palette entry: a k-d tree above 64 entries, else a scan.
class PaletteSearch {
 public:
  explicit PaletteSearch(const Palette& palette) {
    for (std::size_t i = 0; i < palette.size(); ++i)
      entries_.push_back({i, 0, {float(palette[i][0]), float(palette[i][1]), float(palette[i][2])}});
    if (entries_.size() > 64) {
      tree_ = true;
      kd_tree_build(entries_);
    }
  }
  std::size_t nearest(const std::array<float, 3>& q) const {
    if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2])) return 0;
    KdNearest best;
    if (tree_) {
      kd_tree_nearest(entries_, q, best);
    } else {
      for (const KdNode& e : entries_) {
        const float d = kd_distance2(e.point, q);
        if (d < best.dist) best = {d, e.payload};
      }
    }
    return static_cast<std::size_t>(best.payload);
  }

 private:
  std::vector<KdNode> entries_;
  bool tree_ = false;
};

float noise_offset(std::uint32_t x, std::uint32_t y) {
  const std::uint32_t s = (y * 0xD8163841u) ^ 0x8DBAE5D9u;
  std::uint32_t h = (x * 0x8DA6B343u) ^ s;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  const std::uint32_t v = (h ^ (h >> 15)) & 0xFFFFu;
  return static_cast<float>(v) / 65535.0f - 0.5f;
}

}  // namespace

std::vector<std::uint8_t> palette_map_pixels(std::span<float> px, std::size_t n, std::size_t w,
                                             const Palette& palette, DitherKind dither,
                                             float amount, std::optional<std::uint8_t> transparent) {
  core::require(!palette.empty(), "palette mapping: empty palette");
  core::require(w > 0 && px.size() >= n * 4, "palette mapping: the pixels do not cover the image");
  amount = std::clamp(amount, 0.0f, 1.0f);
  if (std::isnan(amount)) amount = 0.0f;
  const PaletteSearch search(palette);
  const float A = std::min(1.0f / std::max(std::cbrt(static_cast<float>(palette.size())), 1.0f), 0.5f) * amount;
  std::vector<std::uint8_t> idx(n, 0);
  const std::size_t rows = n / w;
  // Maps pixel i with the offsets; returns the clamped query colour (0..1).
  auto map_pixel = [&](std::size_t i, const std::array<float, 3>& off) -> std::optional<std::array<float, 3>> {
    float* p = px.data() + i * 4;
    const float a = p[3];
    if (a < 0.5f) {
      if (transparent) {
        idx[i] = *transparent;
        p[0] = p[1] = p[2] = p[3] = 0.0f;
        return std::nullopt;
      }
      if (a <= 0.0f) return std::nullopt;
    }
    std::array<float, 3> c{}, q{};
    for (int k = 0; k < 3; ++k) {
      c[k] = std::clamp(p[k] + off[k], 0.0f, 1.0f);
      q[k] = c[k] * 255.0f;
    }
    const std::size_t e = search.nearest(q);
    idx[i] = static_cast<std::uint8_t>(e);
    for (int k = 0; k < 3; ++k) p[k] = static_cast<float>(palette[e][k]) / 255.0f;
    if (transparent) p[3] = 1.0f;
    return c;
  };
  if (dither == DitherKind::Diffusion) {
    std::vector<std::array<float, 3>> cur(w + 2), next(w + 2, {0.0f, 0.0f, 0.0f});
    for (std::size_t y = 0; y < rows; ++y) {
      cur = next;
      std::fill(next.begin(), next.end(), std::array<float, 3>{0.0f, 0.0f, 0.0f});
      for (std::size_t x = 0; x < w; ++x) {
        const std::size_t i = y * w + x;
        const std::optional<std::array<float, 3>> c = map_pixel(i, cur[x + 1]);
        if (!c) continue;
        const std::uint8_t e = idx[i];
        for (int k = 0; k < 3; ++k) {
          const float err = ((*c)[k] - static_cast<float>(palette[e][k]) / 255.0f) * amount;
          cur[x + 2][k] += err * (7.0f * 0.0625f);
          next[x][k] += err * (3.0f * 0.0625f);
          next[x + 1][k] += err * (5.0f * 0.0625f);
          next[x + 2][k] += err * (1.0f * 0.0625f);
        }
      }
    }
    return idx;
  }
  core::parallel_for(rows, [&](std::size_t y) {
    for (std::size_t x = 0; x < w; ++x) {
      float o = 0.0f;
      if (dither == DitherKind::Pattern) {
        o = ((static_cast<float>(kBayer[y % 8][x % 8]) + 0.5f) / 64.0f - 0.5f) * A;
      } else if (dither == DitherKind::Noise) {
        o = noise_offset(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) * A;
      }
      (void)map_pixel(y * w + x, {o, o, o});
    }
  });
  return idx;
}

namespace {

float spot(HalftoneShape shape, float x, float y) {
  switch (shape) {
    case HalftoneShape::Round:
      return (x * x + y * y) * 0.5f;
    case HalftoneShape::Ellipse:
      return (x * x + 0.6f * y * y) / 1.6f;
    case HalftoneShape::Line:
      return std::fabs(y);
    case HalftoneShape::Square:
      return std::max(std::fabs(x), std::fabs(y));
    case HalftoneShape::Diamond:
      return (std::fabs(x) + std::fabs(y)) * 0.5f;
    default:
      return std::min(std::fabs(x), std::fabs(y));
  }
}

}  // namespace

void bitmap_convert_values(std::span<float> v, std::size_t n, std::size_t w, BitmapMethod method,
                           const HalftoneScreen& screen) {
  n = std::min(n, v.size());
  switch (method) {
    case BitmapMethod::Pattern:
      core::require(w > 0, "bitmap conversion: zero width");
      for (std::size_t i = 0; i < n; ++i) {
        const float t = (static_cast<float>(kBayer[(i / w) % 8][(i % w) % 8]) + 0.5f) / 64.0f;
        v[i] = v[i] > t ? 1.0f : 0.0f;
      }
      return;
    case BitmapMethod::Diffusion: {
      if (w == 0) return;
      std::vector<float> work(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
      const std::size_t rows = (n + w - 1) / w;
      for (std::size_t y = 0; y < rows; ++y)
        for (std::size_t x = 0; x < w && y * w + x < n; ++x) {
          const std::size_t i = y * w + x;
          const float out = work[i] >= 0.5f ? 1.0f : 0.0f;
          const float e = work[i] - out;
          v[i] = out;
          if (x + 1 < w && i + 1 < n) work[i + 1] += e * 7.0f / 16.0f;
          if (y + 1 < rows) {
            const std::size_t below = i + w;
            if (x > 0 && below - 1 < n) work[below - 1] += e * 3.0f / 16.0f;
            if (below < n) work[below] += e * 5.0f / 16.0f;
            if (x + 1 < w && below + 1 < n) work[below + 1] += e * 1.0f / 16.0f;
          }
        }
      return;
    }
    case BitmapMethod::Halftone: {
      core::require(w > 0, "bitmap conversion: zero width");
      std::array<float, 1024> table{};
      for (std::size_t g = 0; g < 1024; ++g) {
        const float x = (static_cast<float>(g % 32) + 0.5f) / 16.0f - 1.0f;
        const float y = (static_cast<float>(g / 32) + 0.5f) / 16.0f - 1.0f;
        table[g] = std::clamp(1.0f - spot(screen.shape, x, y), 0.0f, 1.0f);
      }
      std::sort(table.begin(), table.end());
      const float cell = std::isnan(screen.cell) ? 2.0f : std::max(screen.cell, 2.0f);
      const float t = screen.angle * 0.017453292f;
      const float cs = std::cos(t), sn = std::sin(t);
      for (std::size_t i = 0; i < n; ++i) {
        const float x = static_cast<float>(i % w) + 0.5f, y = static_cast<float>(i / w) + 0.5f;
        float fp = std::fmod((x * cs + y * sn) / cell, 1.0f);
        float fq = std::fmod((y * cs - x * sn) / cell, 1.0f);
        if (fp < 0.0f) fp += 1.0f;
        if (fq < 0.0f) fq += 1.0f;
        const float H = std::clamp(1.0f - spot(screen.shape, 2.0f * fp - 1.0f, 2.0f * fq - 1.0f), 0.0f, 1.0f);
        const auto rank = static_cast<float>(std::lower_bound(table.begin(), table.end(), H) - table.begin());
        v[i] = v[i] <= rank / 1024.0f ? 0.0f : 1.0f;
      }
      return;
    }
    default:
      for (std::size_t i = 0; i < n; ++i) v[i] = v[i] >= 0.5f ? 1.0f : 0.0f;
  }
}

}  // namespace av::algo
