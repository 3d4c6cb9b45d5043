#include "vector/flatten.h"

#include <algorithm>
#include <cmath>

#include "core/saturate.h"
#include "geom/vec2.h"

namespace av::vector {

namespace {

using geom::length;
using geom::same_point;
using geom::Vec2;

bool is_straight(Vec2 p0, Vec2 c1, Vec2 c2, Vec2 p3) {
  const Vec2 d = p3 - p0;
  const double len2 = d.x * d.x + d.y * d.y;
  if (len2 < 1e-24) {
    const auto near = [&](Vec2 c) {
      return std::abs(c.x - p0.x) <= 1e-9 && std::abs(c.y - p0.y) <= 1e-9;
    };
    return near(c1) && near(c2);
  }
  const double len = std::sqrt(len2);
  const auto on_chord = [&](Vec2 c) {
    const Vec2 r = c - p0;
    const double dist = std::abs(geom::cross(d, r)) / len;
    const double t = geom::dot(d, r) / len2;
    return dist < 1e-9 && t >= -1e-9 && t <= 1.000000001;
  };
  return on_chord(c1) && on_chord(c2);
}

double nan_max(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::max(a, b);
}

void append(FlatSubpath& out, const doc::Point& p, std::uint8_t flag) {
  out.points.push_back(p);
  out.knot_flags.push_back(flag);
}

}  // namespace

FlatSubpath subpath_flatten_budgeted(const doc::Subpath& subpath, double tolerance,
                                     std::size_t& budget) {
  FlatSubpath out;
  out.closed = subpath.closed;
  if (subpath.knots.empty()) return out;
  append(out, subpath.knots.front().anchor, 1);
  const std::size_t nk = subpath.knots.size();
  const std::size_t count = nk < 2 ? 0 : (subpath.closed ? nk : nk - 1);
  for (std::size_t s = 0; s < count; ++s) {
    const doc::Knot& ka = subpath.knots[s];
    const doc::Knot& kb = subpath.knots[(s + 1) % nk];
    const Vec2 p0 = ka.anchor, c1 = ka.out_ctrl, c2 = kb.in_ctrl, p3 = kb.anchor;
    if (is_straight(p0, c1, c2, p3)) {
      if (same_point(out.points.back(), kb.anchor)) {
        out.knot_flags.back() = 1;
      } else {
        append(out, kb.anchor, 1);
      }
      continue;
    }
    const double dd = nan_max(length(p0 - 2.0 * c1 + c2), length(c1 - 2.0 * c2 + p3));
    const double len = length(c1 - p0) + length(c2 - c1) + length(p3 - c2);
    double tol = std::min(tolerance, 0.001 * len);
    if (std::isnan(tol)) tol = tolerance;
    tol = std::isnan(tol) ? 1e-4 : std::max(tol, 1e-4);
    const double nf = std::ceil(std::sqrt(0.75 * dd / tol));
    std::size_t n = 1;
    if (std::isfinite(nf))
      n = std::clamp<std::size_t>(core::saturating_cast<std::size_t>(nf), 1, 65536);
    // Intermediate samples come from the path's budget; without budget the
    // curve becomes its chord.
    if (n - 1 > budget) n = budget + 1;
    budget -= n - 1;
    const double fn = static_cast<double>(n);
    for (std::size_t i = 1; i <= n; ++i) {
      const double t = static_cast<double>(i) / fn;
      const double mt = 1.0 - t;
      const double b0 = mt * mt * mt, b1 = 3.0 * mt * mt * t, b2 = 3.0 * mt * t * t, b3 = t * t * t;
      const doc::Point p{b0 * p0.x + b1 * c1.x + b2 * c2.x + b3 * p3.x,
                         b0 * p0.y + b1 * c1.y + b2 * c2.y + b3 * p3.y};
      const std::uint8_t flag = i == n ? 1 : 0;
      if (same_point(out.points.back(), p)) {
        if (i == n) out.knot_flags.back() = 1;
        continue;
      }
      append(out, p, flag);
    }
  }
  if (out.closed && out.points.size() >= 2 && same_point(out.points.back(), out.points.front())) {
    out.points.pop_back();
    out.knot_flags.pop_back();
  }
  return out;
}

FlatSubpath subpath_flatten(const doc::Subpath& subpath, double tolerance) {
  std::size_t budget = kFlattenSampleBudget;
  return subpath_flatten_budgeted(subpath, tolerance, budget);
}

std::vector<FlatSubpath> path_flatten(const doc::Path& path, double tolerance) {
  std::vector<FlatSubpath> out;
  out.reserve(path.subpaths.size());
  std::size_t budget = kFlattenSampleBudget;
  for (const auto& sp : path.subpaths)
    out.push_back(subpath_flatten_budgeted(sp, tolerance, budget));
  return out;
}

}  // namespace av::vector
