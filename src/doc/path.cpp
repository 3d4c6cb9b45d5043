#include "doc/path.h"

#include <cmath>


namespace av::doc {

std::vector<Subpath> path_clone(const std::vector<Subpath>& subpaths) {
  return subpaths;
}

namespace {
// Minimum and maximum that ignore a NaN operand (the result is NaN only when
// both are).
double min_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b < a ? b : a;
}
double max_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return b > a ? b : a;
}
}  // namespace

std::optional<PathBounds> path_bounds(const Path& path) {
  std::optional<PathBounds> box;
  for (const Subpath& sub : path.subpaths) {
    for (const Knot& k : sub.knots) {
      const Point pts[3] = {k.anchor, k.in_ctrl, k.out_ctrl};
      std::size_t start = 0;
      if (!box) {
        box = PathBounds{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        start = 1;
      }
      for (std::size_t i = start; i < 3; ++i) {
        box->x0 = min_ignoring_nan(box->x0, pts[i].x);
        box->y0 = min_ignoring_nan(box->y0, pts[i].y);
        box->x1 = max_ignoring_nan(box->x1, pts[i].x);
        box->y1 = max_ignoring_nan(box->y1, pts[i].y);
      }
    }
  }
  return box;
}

Path path_transformed(const Path& path, const Affine& affine) {
  const auto& m = affine.m;
  auto map = [&m](Point p) {
    return Point{m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
  };
  Path out = path;
  for (Subpath& sub : out.subpaths) {
    for (Knot& k : sub.knots) {
      k.anchor = map(k.anchor);
      k.in_ctrl = map(k.in_ctrl);
      k.out_ctrl = map(k.out_ctrl);
    }
  }
  return out;
}

std::vector<CubicSegment> subpath_segments(const Subpath& subpath) {
  std::vector<CubicSegment> segs;
  const std::size_t n = subpath.knots.size();
  if (n < 2) return segs;
  const std::size_t count = subpath.closed ? n : n - 1;
  segs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const Knot& a = subpath.knots[i];
    const Knot& b = subpath.knots[(i + 1) % n];
    segs.push_back(CubicSegment{a.anchor, a.out_ctrl, b.in_ctrl, b.anchor});
  }
  return segs;
}

}  // namespace av::doc
