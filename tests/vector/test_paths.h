#pragma once
// Small path builders shared by the vector tests.

#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "doc/path.h"

namespace av::vector::testing {

inline doc::Knot corner(double x, double y) {
  doc::Knot k;
  k.anchor = k.in_ctrl = k.out_ctrl = {x, y};
  return k;
}

inline doc::Subpath polygon(std::initializer_list<std::pair<double, double>> pts,
                            bool closed = true, doc::PathOp op = doc::PathOp::Combine) {
  doc::Subpath sp;
  sp.closed = closed;
  sp.op = op;
  for (const auto& [x, y] : pts) sp.knots.push_back(corner(x, y));
  return sp;
}

inline doc::Subpath rect_subpath(double x0, double y0, double x1, double y1,
                                 doc::PathOp op = doc::PathOp::Combine) {
  return polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true, op);
}

// Four smooth knots approximating an ellipse, clockwise from the top.
inline doc::Subpath ellipse_subpath(double cx, double cy, double rx, double ry) {
  const double k = 0.5522847498307935;
  doc::Subpath sp;
  sp.closed = true;
  auto add = [&](doc::Point a, doc::Point in, doc::Point out) {
    sp.knots.push_back(doc::Knot{a, in, out, true});
  };
  add({cx, cy - ry}, {cx - k * rx, cy - ry}, {cx + k * rx, cy - ry});
  add({cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + rx, cy + k * ry});
  add({cx, cy + ry}, {cx + k * rx, cy + ry}, {cx - k * rx, cy + ry});
  add({cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - rx, cy - k * ry});
  return sp;
}

inline doc::Path path_of(std::vector<doc::Subpath> sps, doc::FillRule rule = doc::FillRule::NonZero,
                         bool inverted = false) {
  doc::Path p;
  p.subpaths = std::move(sps);
  p.fill_rule = rule;
  p.inverted = inverted;
  return p;
}

// Exact area of a simple polygon inside the unit square of pixel (px, py),
// by clipping against the square's four sides.
inline double polygon_pixel_area(const std::vector<doc::Point>& poly, int px, int py) {
  std::vector<doc::Point> cur = poly, next;
  auto clip = [&](auto inside, auto intersect) {
    next.clear();
    for (std::size_t i = 0; i < cur.size(); ++i) {
      const doc::Point a = cur[i], b = cur[(i + 1) % cur.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) next.push_back(a);
      if (ia != ib) next.push_back(intersect(a, b));
    }
    cur.swap(next);
  };
  const double x0 = px, x1 = px + 1, y0 = py, y1 = py + 1;
  auto at_x = [](double x) {
    return [x](doc::Point a, doc::Point b) {
      const double t = (x - a.x) / (b.x - a.x);
      return doc::Point{x, a.y + t * (b.y - a.y)};
    };
  };
  auto at_y = [](double y) {
    return [y](doc::Point a, doc::Point b) {
      const double t = (y - a.y) / (b.y - a.y);
      return doc::Point{a.x + t * (b.x - a.x), y};
    };
  };
  clip([&](doc::Point p) { return p.x >= x0; }, at_x(x0));
  clip([&](doc::Point p) { return p.x <= x1; }, at_x(x1));
  clip([&](doc::Point p) { return p.y >= y0; }, at_y(y0));
  clip([&](doc::Point p) { return p.y <= y1; }, at_y(y1));
  double a = 0;
  for (std::size_t i = 0; i < cur.size(); ++i) {
    const doc::Point p = cur[i], q = cur[(i + 1) % cur.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return std::abs(a) / 2;
}

}  // namespace av::vector::testing
