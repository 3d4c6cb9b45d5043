#include "algo/photo_geometry_small.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace av::algo {

double polyline_length(std::span<const PolyPoint> p) {
  double total = 0.0;
  for (std::size_t k = 1; k < p.size(); ++k) total += std::hypot(p[k][0] - p[k - 1][0], p[k][1] - p[k - 1][1]);
  return total;
}

std::vector<PolyPoint> polyline_simplify(std::span<const PolyPoint> p, double tolerance) {
  const std::size_t n = p.size();
  if (n < 3) return {p.begin(), p.end()};
  std::vector<bool> kept(n, false);
  kept.front() = kept.back() = true;
  std::vector<std::pair<std::size_t, std::size_t>> stack{{0, n - 1}};
  const double tol2 = tolerance * tolerance;
  while (!stack.empty()) {
    const auto [s, e] = stack.back();
    if (s + 1 >= e) {
      stack.pop_back();
      continue;
    }
    const double vx = p[e][0] - p[s][0], vy = p[e][1] - p[s][1];
    const double len2 = vx * vx + vy * vy;
    std::size_t m = s + 1;
    double best = -1.0;
    for (std::size_t k = s + 1; k < e; ++k) {
      const double dx = p[k][0] - p[s][0], dy = p[k][1] - p[s][1];
      const double t = len2 == 0.0 ? 0.0 : std::clamp((dx * vx + dy * vy) / len2, 0.0, 1.0);
      const double ex = dx - t * vx, ey = dy - t * vy;
      const double d2 = ex * ex + ey * ey;
      if (d2 > best) {
        best = d2;
        m = k;
      }
    }
    if (best > tol2) {
      kept[m] = true;
      stack.back() = {s, m};
      stack.emplace_back(m, e);
    } else {
      stack.pop_back();
    }
  }
  std::vector<PolyPoint> out;
  for (std::size_t k = 0; k < n; ++k)
    if (kept[k]) out.push_back(p[k]);
  return out;
}

namespace {

void trim(float& lo, float& hi, float s, float step) {
  if (!std::isfinite(s)) return;
  if (lo < s && s < hi) {
    if ((hi - s) > (s - lo)) {
      lo = s;
    } else {
      hi = s;
    }
    return;
  }
  if (!(step > 0.0f)) return;
  if (s <= lo) {
    const float count = std::floor((lo - s) / step) + 1.0f;
    if (count <= 5.0f) {
      const float v = s + step * count;
      lo = std::isnan(hi) ? v : std::min(v, hi);
    }
  } else if (s >= hi) {
    const float count = std::floor((s - hi) / step) + 1.0f;
    if (count <= 5.0f) {
      const float v = s - step * count;
      hi = std::isnan(lo) ? v : std::max(v, lo);
    }
  }
}

}  // namespace

LabRange color_range_subtract_sample(LabRange& r, float l, float a, float b, float fuzziness) {
  const float fz = std::isfinite(fuzziness) ? std::max(fuzziness, 0.0f) : 0.0f;
  const float sl = fz / 2.55f / 5.0f;
  const float sab = 256.0f * fz / 255.0f / 3.0f / 5.0f;
  trim(r.min_l, r.max_l, l, sl);
  trim(r.min_a, r.max_a, a, sab);
  trim(r.min_b, r.max_b, b, sab);
  return r;
}

}  // namespace av::algo
