#include "compose/fx_distance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "core/checked.h"
#include "core/contract.h"

namespace av::compose {
namespace {

// Pixel counts whose linear index does not fit the 32-bit nearest-seed
// index are refused like an allocation that cannot succeed.
std::size_t checked_pixel_count(std::uint32_t width, std::uint32_t height) {
  const std::size_t n = map_value_count(width, height);
  if (n > static_cast<std::size_t>(std::numeric_limits<std::uint32_t>::max()) + 1u)
    throw std::bad_alloc();
  return n;
}

bool covered(float v) noexcept {
  return v > INSIDE_EPS;
}

// Lower envelope of parabolas over n samples of f. v holds n entries and z
// n + 1 (scratch); d and nearest receive n values. The boundaries are found
// in double: with squared positions beyond 2^24 single precision picks
// wrong parabolas (a seed far along a long line would not read 0).
void envelope_1d(const float* f, std::size_t n, float* d, std::uint32_t* nearest, std::uint32_t* v,
                 double* z) {
  constexpr double kInfD = std::numeric_limits<double>::infinity();
  if (n == 0) return;
  std::size_t k = 0;
  v[0] = 0;
  z[0] = -kInfD;
  z[1] = kInfD;
  for (std::size_t q = 1; q < n; ++q) {
    const double qf = static_cast<double>(q);
    const double fq = static_cast<double>(f[q]) + qf * qf;
    double s;
    for (;;) {
      const double vk = static_cast<double>(v[k]);
      s = (fq - (static_cast<double>(f[v[k]]) + vk * vk)) / (2.0 * qf - 2.0 * vk);
      if (z[k] >= s && k > 0) {
        --k;
        continue;
      }
      break;
    }
    if (z[k] >= s) {
      k = 0;
      v[0] = static_cast<std::uint32_t>(q);
      z[0] = -kInfD;
      z[1] = kInfD;
    } else {
      ++k;
      v[k] = static_cast<std::uint32_t>(q);
      z[k] = s;
      z[k + 1] = kInfD;
    }
  }
  k = 0;
  for (std::size_t q = 0; q < n; ++q) {
    const float qf = static_cast<float>(q);
    while (z[k + 1] < static_cast<double>(q)) ++k;
    const float dq = qf - static_cast<float>(v[k]);
    d[q] = dq * dq + f[v[k]];
    nearest[q] = v[k];
  }
}

// Chamfer neighbours of the forward pass: (dx, dy, weight).
struct ChamferStep {
  int dx;
  int dy;
  float weight;
};
constexpr ChamferStep kChamfer[8] = {
    {-1, 0, 1.0f},       {-1, -1, 1.4142135f}, {0, -1, 1.0f},       {1, -1, 1.4142135f},
    {-1, -2, 2.236068f}, {1, -2, 2.236068f},   {-2, -1, 2.236068f}, {2, -1, 2.236068f},
};

template <int Sign>
void chamfer_pass(float* d, std::uint32_t* nearest, std::int64_t w, std::int64_t h) {
  std::int64_t offs[8];
  for (int i = 0; i < 8; ++i) offs[i] = Sign * (kChamfer[i].dy * w + kChamfer[i].dx);
  auto visit = [&](std::int64_t x, std::int64_t y) {
    const std::int64_t i = y * w + x;
    float best = d[i];
    std::uint32_t bn = nearest[i];
    const bool interior = x >= 2 && x + 2 < w && y >= 2 && y + 2 < h;
    for (int t = 0; t < 8; ++t) {
      if (!interior) {
        const std::int64_t nx = x + Sign * kChamfer[t].dx;
        const std::int64_t ny = y + Sign * kChamfer[t].dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
      }
      const std::int64_t ni = i + offs[t];
      const float cand = d[ni] + kChamfer[t].weight;
      if (cand < best) {
        best = cand;
        bn = nearest[ni];
      }
    }
    d[i] = best;
    nearest[i] = bn;
  };
  if constexpr (Sign > 0) {
    for (std::int64_t y = 0; y < h; ++y)
      for (std::int64_t x = 0; x < w; ++x) visit(x, y);
  } else {
    for (std::int64_t y = h - 1; y >= 0; --y)
      for (std::int64_t x = w - 1; x >= 0; --x) visit(x, y);
  }
}

std::vector<float> outside_chamfer(std::span<const float> v, std::uint32_t w, std::uint32_t h) {
  std::vector<float> init(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    init[i] = covered(v[i]) ? 1.0f - std::min(v[i], 1.0f) : kFarDistance;
  DistanceTransform t = chamfer_distance_transform(std::move(init), w, h);
  for (std::size_t i = 0; i < v.size(); ++i)
    t.distance[i] = covered(v[i]) ? -0.5f : t.distance[i] - 0.5f;
  return std::move(t.distance);
}

std::vector<float> outside_exact(std::span<const float> v, std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> seeds(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) seeds[i] = covered(v[i]) ? 1 : 0;
  DistanceTransform t = exact_distance_transform(seeds, w, h);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (seeds[i]) {
      t.distance[i] = -0.5f;
    } else {
      // The nearest seed's missing coverage moves the edge by a sub-pixel amount.
      const float missing = 1.0f - std::min(v[t.nearest[i]], 1.0f);
      t.distance[i] = (t.distance[i] - 0.5f) + missing;
    }
  }
  return std::move(t.distance);
}

std::vector<float> inside_chamfer(const Map& m) {
  const Map p = local_peak_normalise(m);
  std::vector<float> init(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (!covered(m.values[i])) {
      init[i] = 0.0f;
    } else {
      const float pv = p.values[i];
      init[i] = pv < kFullCoverage ? pv : kFarDistance;  // NaN counts as full
    }
  }
  DistanceTransform t = chamfer_distance_transform(std::move(init), m.width, m.height);
  for (std::size_t i = 0; i < m.size(); ++i)
    t.distance[i] = covered(m.values[i]) ? t.distance[i] - 0.5f : -0.5f;
  return std::move(t.distance);
}

std::vector<float> inside_exact(const Map& m) {
  std::vector<std::uint8_t> seeds(m.size());
  for (std::size_t i = 0; i < m.size(); ++i) seeds[i] = covered(m.values[i]) ? 0 : 1;
  DistanceTransform t = exact_distance_transform(seeds, m.width, m.height);
  for (std::size_t i = 0; i < m.size(); ++i)
    t.distance[i] = seeds[i] ? -0.5f : t.distance[i] - 0.5f;
  return std::move(t.distance);
}

}  // namespace

DistanceTransform1d distance_transform_1d(std::span<const float> f) {
  const std::size_t n = f.size();
  if (n > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
  DistanceTransform1d out{std::vector<float>(n), std::vector<std::uint32_t>(n)};
  std::vector<std::uint32_t> v(n + 1);
  std::vector<double> z(n + 2);
  envelope_1d(f.data(), n, out.squared.data(), out.nearest.data(), v.data(), z.data());
  return out;
}

DistanceTransform exact_distance_transform(std::span<const std::uint8_t> seeds, std::uint32_t width,
                                           std::uint32_t height) {
  const std::size_t n = checked_pixel_count(width, height);
  core::require(seeds.size() == n, "seed mask does not match the map size");
  DistanceTransform out{std::vector<float>(n), std::vector<std::uint32_t>(n)};
  if (n == 0) return out;
  const std::size_t w = width;
  const std::size_t h = height;
  const std::size_t longest = std::max(w, h);
  std::vector<std::uint32_t> v(longest + 1);
  std::vector<double> z(longest + 2);

  // Pass 1, columns: a block of columns is gathered at a time so that the
  // plane is read row by row.
  constexpr std::size_t kBlock = 16;
  const std::size_t block = std::min(kBlock, w);
  std::vector<float> col_in(core::checked_size(block, h));
  std::vector<float> col_out(col_in.size());
  std::vector<std::uint32_t> col_near(col_in.size());
  for (std::size_t x0 = 0; x0 < w; x0 += block) {
    const std::size_t bw = std::min(block, w - x0);
    for (std::size_t y = 0; y < h; ++y) {
      const std::uint8_t* s = seeds.data() + y * w + x0;
      for (std::size_t c = 0; c < bw; ++c) col_in[c * h + y] = s[c] ? 0.0f : kFarDistance;
    }
    for (std::size_t c = 0; c < bw; ++c)
      envelope_1d(col_in.data() + c * h, h, col_out.data() + c * h, col_near.data() + c * h,
                  v.data(), z.data());
    for (std::size_t y = 0; y < h; ++y) {
      float* d = out.distance.data() + y * w + x0;
      std::uint32_t* r = out.nearest.data() + y * w + x0;
      for (std::size_t c = 0; c < bw; ++c) {
        d[c] = col_out[c * h + y];
        r[c] = col_near[c * h + y];  // row of the nearest seed in this column
      }
    }
  }

  // Pass 2, rows.
  std::vector<float> row_in(w);
  std::vector<float> row_out(w);
  std::vector<std::uint32_t> row_col(w);
  std::vector<std::uint32_t> row_rows(w);
  for (std::size_t y = 0; y < h; ++y) {
    float* d = out.distance.data() + y * w;
    std::uint32_t* r = out.nearest.data() + y * w;
    std::copy(d, d + w, row_in.begin());
    std::copy(r, r + w, row_rows.begin());
    envelope_1d(row_in.data(), w, row_out.data(), row_col.data(), v.data(), z.data());
    for (std::size_t x = 0; x < w; ++x) {
      d[x] = std::sqrt(row_out[x]);
      const std::size_t c = row_col[x];
      r[x] = static_cast<std::uint32_t>(static_cast<std::size_t>(row_rows[c]) * w + c);
    }
  }
  return out;
}

DistanceTransform chamfer_distance_transform(std::vector<float> initial, std::uint32_t width,
                                             std::uint32_t height) {
  const std::size_t n = checked_pixel_count(width, height);
  core::require(initial.size() == n, "initial distances do not match the map size");
  DistanceTransform out{std::move(initial), std::vector<std::uint32_t>(n)};
  for (std::size_t i = 0; i < n; ++i) out.nearest[i] = static_cast<std::uint32_t>(i);
  if (n == 0) return out;
  chamfer_pass<1>(out.distance.data(), out.nearest.data(), width, height);
  chamfer_pass<-1>(out.distance.data(), out.nearest.data(), width, height);
  return out;
}

Map local_peak_normalise(const Map& m) {
  Map out = m;
  const std::int64_t w = m.width;
  const std::int64_t h = m.height;
  for (std::int64_t y = 0; y < h; ++y) {
    for (std::int64_t x = 0; x < w; ++x) {
      const float v = m.values[static_cast<std::size_t>(y * w + x)];
      if (!covered(v)) continue;
      float peak = 0.0f;
      for (std::int64_t yy = y - 1; yy <= y + 1; ++yy)
        for (std::int64_t xx = x - 1; xx <= x + 1; ++xx) peak = std::max(peak, m.get(xx, yy));
      out.values[static_cast<std::size_t>(y * w + x)] = std::min(v / peak, 1.0f);
    }
  }
  return out;
}

std::vector<float> outside_distance(const Map& m, bool chamfer) {
  return chamfer ? outside_chamfer(m.values, m.width, m.height)
                 : outside_exact(m.values, m.width, m.height);
}

std::vector<float> inside_distance(const Map& m, bool chamfer) {
  return chamfer ? inside_chamfer(m) : inside_exact(m);
}

std::vector<float> distance_field(std::uint32_t kind, std::span<const float> coverage,
                                  std::uint32_t width, std::uint32_t height) {
  core::require(coverage.size() == map_value_count(width, height),
                "coverage does not match the map size");
  Map m(std::vector<float>(coverage.begin(), coverage.end()), width, height);
  switch (kind) {
    case static_cast<std::uint32_t>(DistanceFieldKind::InsideExact):
      return inside_distance(m, false);
    case static_cast<std::uint32_t>(DistanceFieldKind::OutsideChamfer):
      return outside_distance(m, true);
    case static_cast<std::uint32_t>(DistanceFieldKind::OutsideChamferInverted):
      for (float& v : m.values) v = 1.0f - v;
      return outside_distance(m, true);
    case static_cast<std::uint32_t>(DistanceFieldKind::InsideChamfer):
      return inside_distance(m, true);
    case static_cast<std::uint32_t>(DistanceFieldKind::OutsideChamferLocalPeak):
      return outside_distance(local_peak_normalise(m), true);
    default:
      return outside_distance(m, false);
  }
}

}  // namespace av::compose
