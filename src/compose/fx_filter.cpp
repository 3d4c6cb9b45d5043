#include "compose/fx_filter.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "compose/fx_distance.h"
#include "core/checked.h"
#include "core/parallel.h"
#include "core/saturate.h"

namespace av::compose {
namespace {

// Box width w = clamp(size, 1, 512) (1 for NaN), its half-width, tap radius
// n and end-tap weight.
struct BoxShape {
  float width;
  float half;
  std::int64_t radius;
  float end_weight;
};

BoxShape box_shape(float size) {
  float w = size;
  if (!(w == w)) w = 1.0f;
  w = std::clamp(w, 1.0f, 512.0f);
  const float b = w / 2.0f;
  const float rf = std::max(std::ceil(b - 0.5f), 0.0f);
  const std::int64_t n = core::saturating_cast<std::int64_t>(rf);
  const float m = std::clamp(b - (static_cast<float>(n) - 0.5f), 0.0f, 1.0f);
  return {w, b, n, m};
}

// Rows above this many values in total are blurred in parallel groups.
constexpr std::size_t kParallelBlurValues = 65535;

struct RowScratch {
  std::vector<double> row;
  std::vector<double> wide;
  std::vector<double> out;
};

void blur_row_with(RowScratch& s, const BoxShape& shape, float size, float* out,
                   std::size_t out_len, const float* in, std::size_t in_len) {
  const std::size_t n = static_cast<std::size_t>(shape.radius);
  s.row.assign(in, in + in_len);
  s.wide.assign(core::checked_add(in_len, 2 * n).value(), 0.0);
  box_blur_pass(s.row.data(), in_len, -static_cast<std::int64_t>(n), s.wide.data(), s.wide.size(),
                size);
  s.out.resize(in_len);
  box_blur_pass(s.wide.data(), s.wide.size(), static_cast<std::int64_t>(n), s.out.data(), in_len,
                size);
  const std::size_t count = std::min(in_len, out_len);
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<float>(s.out[i]);
}

// Blurs every row of `in` (rows of `row_len` values) into `out`.
void blur_rows(float size, const BoxShape& shape, const std::vector<float>& in,
               std::vector<float>& out, std::size_t row_len) {
  if (row_len == 0) return;
  const std::size_t rows = in.size() / row_len;
  auto run = [&](std::size_t r0, std::size_t r1) {
    RowScratch scratch;
    for (std::size_t r = r0; r < r1; ++r)
      blur_row_with(scratch, shape, size, out.data() + r * row_len, row_len,
                    in.data() + r * row_len, row_len);
  };
  const unsigned cpus = std::thread::hardware_concurrency();
  if (in.size() <= kParallelBlurValues || cpus < 2) {
    run(0, rows);
    return;
  }
  const std::size_t groups = std::min<std::size_t>(cpus, 16);
  const std::size_t per = (rows + groups - 1) / groups;
  core::parallel_for_chunks(rows, per, run);
}

}  // namespace

void box_blur_pass(const double* in, std::size_t in_len, std::int64_t start, double* out,
                   std::size_t out_len, float size) {
  const BoxShape s = box_shape(size);
  const std::int64_t len = static_cast<std::int64_t>(in_len);
  auto at = [&](std::int64_t p) -> double { return p >= 0 && p < len ? in[p] : 0.0; };
  if (s.radius == 0) {
    for (std::size_t i = 0; i < out_len; ++i) out[i] = at(start + static_cast<std::int64_t>(i));
    return;
  }
  const std::int64_t n = s.radius;
  const double m = s.end_weight;
  const double w = s.width;
  // Sum of the inner taps p - n + 1 .. p + n - 1, slid along.
  double inner = 0.0;
  for (std::int64_t k = start - n + 1; k <= start + n - 1; ++k) inner += at(k);
  for (std::size_t i = 0; i < out_len; ++i) {
    const std::int64_t p = start + static_cast<std::int64_t>(i);
    out[i] = (inner + m * (at(p - n) + at(p + n))) / w;
    inner += at(p + n);
    inner -= at(p - n + 1);
  }
}

void blur_row(float size, std::span<float> out, std::span<const float> in) {
  const BoxShape shape = box_shape(size);
  RowScratch scratch;
  blur_row_with(scratch, shape, size, out.data(), out.size(), in.data(), in.size());
}

std::vector<float> transpose_map(std::span<const float> values, std::uint32_t width,
                                 std::uint32_t height) {
  const std::size_t w = width;
  const std::size_t h = height;
  std::vector<float> out(map_value_count(width, height));
  constexpr std::size_t kTile = 32;
  for (std::size_t y0 = 0; y0 < h; y0 += kTile) {
    const std::size_t y1 = std::min(y0 + kTile, h);
    for (std::size_t x0 = 0; x0 < w; x0 += kTile) {
      const std::size_t x1 = std::min(x0 + kTile, w);
      for (std::size_t y = y0; y < y1; ++y)
        for (std::size_t x = x0; x < x1; ++x) out[x * h + y] = values[y * w + x];
    }
  }
  return out;
}

void blur(Map& map, float size) {
  const BoxShape shape = box_shape(size);
  if (shape.radius == 0 || map.values.empty()) return;
  std::vector<float> buf(map.values.size(), 0.0f);
  blur_rows(size, shape, map.values, buf, map.width);
  std::vector<float> t = transpose_map(buf, map.width, map.height);
  std::fill(buf.begin(), buf.end(), 0.0f);
  blur_rows(size, shape, t, buf, map.height);
  map.values = transpose_map(buf, map.height, map.width);
}

BlurKernel blur_kernel(float size) {
  const BoxShape s = box_shape(size);
  const std::int64_t n = s.radius;
  std::vector<float> box(static_cast<std::size_t>(2 * n + 1));
  float sum = 0.0f;
  for (std::int64_t i = -n; i <= n; ++i) {
    const float fi = static_cast<float>(i);
    const float wgt = std::max(0.0f, std::min(fi + 0.5f, s.half) - std::max(fi - 0.5f, -s.half));
    box[static_cast<std::size_t>(i + n)] = wgt;
    sum += wgt;
  }
  for (float& v : box) v /= sum;
  BlurKernel k;
  k.radius = static_cast<std::int32_t>(2 * n);
  k.kernel.assign(static_cast<std::size_t>(4 * n + 1), 0.0f);
  for (std::size_t a = 0; a < box.size(); ++a)
    for (std::size_t b = 0; b < box.size(); ++b) k.kernel[a + b] += box[a] * box[b];
  return k;
}

Map dilate(const Map& map, float r) {
  Map out = map;
  if (!(r > 0.0f)) return out;
  const std::vector<float> d = outside_distance(map, true);
  for (std::size_t i = 0; i < out.values.size(); ++i) {
    const float v = map.values[i];
    if (d[i] < 0.0f) {
      out.values[i] = std::min(v + r, 1.0f);
    } else {
      out.values[i] = std::max(v, std::clamp(r + 0.5f - d[i], 0.0f, 1.0f));
    }
  }
  return out;
}

void effect_noise(Map& map, std::int32_t x0, std::int32_t y0, float amount) {
  if (!(amount > 0.0f) || !std::isfinite(amount)) return;
  const std::uint32_t w = map.width;
  for (std::uint32_t i = 0; i < map.height; ++i) {
    const std::uint32_t y = static_cast<std::uint32_t>(y0) + i;
    float* row = map.values.data() + static_cast<std::size_t>(i) * w;
    for (std::uint32_t j = 0; j < w; ++j) {
      float v = row[j];
      if (!(v > 0.0f)) continue;
      const std::uint32_t x = static_cast<std::uint32_t>(x0) + j;
      std::uint32_t h = (y * 0xD8163841u) ^ 0x9E3779B9u ^ (x * 0x8DA6B343u);
      h ^= h >> 15;
      h *= 0x2C1B3C6Du;
      h ^= h >> 12;
      const float u = static_cast<float>(h & 0xFFFFu) / 65536.0f - 0.5f;
      v = v + 2.0f * u * amount;
      row[j] = std::clamp(v, 0.0f, 1.0f);
    }
  }
}

}  // namespace av::compose
