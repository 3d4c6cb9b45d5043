#include "algo/photo_robust.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "algo/photo_util.h"

namespace av::algo {

namespace {

std::size_t minimal_sample(TransformKind kind) {
  switch (kind) {
    case TransformKind::Rigid:
    case TransformKind::Similarity: return 2;
    case TransformKind::Homography: return 4;
    default: return 1;
  }
}

// Ts of the normalised DLT: centroid to the origin, mean distance sqrt 2.
Mat3 normalisation(std::span<const PointXY> pts) {
  const double count = static_cast<double>(std::max<std::size_t>(pts.size(), 1));
  double mx = 0, my = 0;
  for (const auto& p : pts) {
    mx += p[0];
    my += p[1];
  }
  mx /= count;
  my /= count;
  double d = 0;
  for (const auto& p : pts) d += std::hypot(p[0] - mx, p[1] - my);
  d /= count;
  const double s = d > 1e-12 ? std::sqrt(2.0) / d : 1.0;
  return {s, 0, -s * mx, 0, s, -s * my, 0, 0, 1};
}

}  // namespace

std::optional<std::vector<double>> solve_normal_equations(std::span<const LeastSquaresRow> rows,
                                                          std::size_t n) {
  if (n == 0 || n > 8) return std::nullopt;
  std::vector<double> N(n * n, 0.0), v(n, 0.0);
  for (const auto& row : rows) {
    if (row.a.size() < n) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      v[i] += row.target * row.a[i];
      for (std::size_t j = 0; j < n; ++j) N[i * n + j] += row.a[i] * row.a[j];
    }
  }
  return solve_linear_system(std::move(N), n, std::move(v), 1e-12);
}

std::optional<Mat3> fit_transform_linear(TransformKind kind, std::span<const PointXY> src,
                                         std::span<const PointXY> dst) {
  const std::size_t n = std::min(src.size(), dst.size());
  if (kind == TransformKind::Similarity) {
    if (src.size() < 2) return std::nullopt;
    std::vector<LeastSquaresRow> rows;
    for (std::size_t k = 0; k < n; ++k) {
      const double x = src[k][0], y = src[k][1];
      rows.push_back({{x, -y, 1, 0}, dst[k][0]});
      rows.push_back({{y, x, 0, 1}, dst[k][1]});
    }
    const auto p = solve_normal_equations(rows, 4);
    if (!p) return std::nullopt;
    const auto& q = *p;
    return Mat3{q[0], -q[1], q[2], q[1], q[0], q[3], 0, 0, 1};
  }
  if (kind != TransformKind::Homography || src.size() < 4) return std::nullopt;
  const Mat3 ts = normalisation(src), td = normalisation(dst);
  std::vector<LeastSquaresRow> rows;
  for (std::size_t k = 0; k < n; ++k) {
    const PointXY s = mat3_apply(ts, src[k][0], src[k][1]);
    const PointXY d = mat3_apply(td, dst[k][0], dst[k][1]);
    const double x = s[0], y = s[1], u = d[0], v = d[1];
    rows.push_back({{x, y, 1, 0, 0, 0, -u * x, -u * y}, u});
    rows.push_back({{0, 0, 0, x, y, 1, -v * x, -v * y}, v});
  }
  const auto h = solve_normal_equations(rows, 8);
  if (!h) return std::nullopt;
  const auto& q = *h;
  const Mat3 hn{q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], 1};
  const auto td_inv = mat3_inverse(td);
  if (!td_inv) return std::nullopt;
  Mat3 out = mat3_mul(mat3_mul(*td_inv, hn), ts);
  const double last = out[8];
  if (!(std::fabs(last) > 1e-12)) return std::nullopt;
  for (double& e : out) e /= last;
  return out;
}

std::optional<Mat3> fit_transform(TransformKind kind, std::span<const PointXY> src,
                                  std::span<const PointXY> dst) {
  const std::size_t n = std::min(src.size(), dst.size());
  switch (kind) {
    case TransformKind::Similarity:
    case TransformKind::Homography: return fit_transform_linear(kind, src, dst);
    case TransformKind::Rigid: {
      if (src.size() < 2) return std::nullopt;
      const double count = static_cast<double>(src.size());
      double csx = 0, csy = 0, cdx = 0, cdy = 0;
      for (std::size_t k = 0; k < src.size(); ++k) {
        csx += src[k][0];
        csy += src[k][1];
      }
      for (std::size_t k = 0; k < n; ++k) {
        cdx += dst[k][0];
        cdy += dst[k][1];
      }
      csx /= count, csy /= count, cdx /= count, cdy /= count;
      double S = 0, C = 0;
      for (std::size_t k = 0; k < n; ++k) {
        const double sx = src[k][0] - csx, sy = src[k][1] - csy;
        const double dx = dst[k][0] - cdx, dy = dst[k][1] - cdy;
        S += sx * dy - sy * dx;
        C += sx * dx + sy * dy;
      }
      const double t = std::atan2(S, C), c = std::cos(t), s = std::sin(t);
      return Mat3{c, -s, cdx - (c * csx - s * csy), s, c, cdy - (s * csx + c * csy), 0, 0, 1};
    }
    default: {
      if (src.empty()) return std::nullopt;
      double tx = 0, ty = 0;
      for (std::size_t k = 0; k < n; ++k) {
        tx += dst[k][0] - src[k][0];
        ty += dst[k][1] - src[k][1];
      }
      const double count = static_cast<double>(src.size());
      return Mat3{1, 0, tx / count, 0, 1, ty / count, 0, 0, 1};
    }
  }
}

std::vector<std::size_t> transform_inliers(const Mat3& m, std::span<const PointXY> src,
                                           std::span<const PointXY> dst, double threshold) {
  std::vector<std::size_t> out;
  const std::size_t n = std::min(src.size(), dst.size());
  for (std::size_t k = 0; k < n; ++k) {
    const PointXY p = mat3_apply(m, src[k][0], src[k][1]);
    if (!std::isfinite(p[0])) continue;
    const double d = std::hypot(p[0] - dst[k][0], p[1] - dst[k][1]);
    if (d <= threshold) out.push_back(k);
  }
  return out;
}

std::optional<RobustFit> ransac_fit_transform(TransformKind kind, std::span<const PointXY> src,
                                              std::span<const PointXY> dst,
                                              std::uint32_t iterations, double threshold,
                                              std::uint64_t seed) {
  const std::size_t n = std::min(src.size(), dst.size());
  const std::size_t m = minimal_sample(kind);
  if (n < m) return std::nullopt;
  std::uint64_t state = seed ^ 0x5EED0FA1ULL;
  const auto draw = [&] {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  };
  std::optional<RobustFit> best;
  std::vector<std::size_t> sample;
  std::vector<PointXY> s_src, s_dst;
  for (std::uint32_t it = 0; it < std::max<std::uint32_t>(iterations, 1); ++it) {
    sample.clear();
    if (n == m) {
      for (std::size_t k = 0; k < m; ++k) sample.push_back(k);
    } else {
      while (sample.size() < m) {
        const auto idx = static_cast<std::size_t>(draw() % n);
        if (std::find(sample.begin(), sample.end(), idx) == sample.end()) sample.push_back(idx);
      }
    }
    s_src.clear();
    s_dst.clear();
    for (std::size_t k : sample) {
      s_src.push_back(src[k]);
      s_dst.push_back(dst[k]);
    }
    const auto model = fit_transform(kind, s_src, s_dst);
    if (!model) continue;
    auto inliers = transform_inliers(*model, src, dst, threshold);
    if (!best || inliers.size() > best->inliers.size()) best = RobustFit{*model, std::move(inliers)};
  }
  if (!best || best->inliers.size() < m) return std::nullopt;
  s_src.clear();
  s_dst.clear();
  for (std::size_t k : best->inliers) {
    s_src.push_back(src[k]);
    s_dst.push_back(dst[k]);
  }
  const Mat3 candidate = fit_transform(kind, s_src, s_dst).value_or(best->model);
  auto recount = transform_inliers(candidate, src, dst, threshold);
  if (recount.size() < best->inliers.size()) return best;
  return RobustFit{candidate, std::move(recount)};
}

}  // namespace av::algo
