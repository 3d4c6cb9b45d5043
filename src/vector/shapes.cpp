#include "vector/shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <type_traits>
#include <variant>
#include <vector>

#include "geom/vec2.h"

namespace av::vector {

namespace {

doc::Knot corner_knot(double x, double y) {
  doc::Knot k;
  k.anchor = k.in_ctrl = k.out_ctrl = {x, y};
  return k;
}

doc::Path single(std::vector<doc::Knot> knots) {
  doc::Subpath sp;
  sp.closed = true;
  sp.op = doc::PathOp::Combine;
  sp.knots = std::move(knots);
  doc::Path p;
  p.subpaths.push_back(std::move(sp));
  p.fill_rule = doc::FillRule::NonZero;
  p.inverted = false;
  return p;
}

}  // namespace

doc::Path shape_rect_path(double x, double y, double w, double h) {
  return single(
      {corner_knot(x, y), corner_knot(x + w, y), corner_knot(x + w, y + h), corner_knot(x, y + h)});
}

doc::Path shape_rounded_rect_path(double x, double y, double w, double h,
                                  const std::array<double, 4>& radii) {
  w = std::abs(w);
  h = std::abs(h);
  std::array<double, 4> r{};
  for (int i = 0; i < 4; ++i) r[i] = radii[i] > 0.0 ? radii[i] : 0.0;  // NaN and negatives: 0
  double f = 1.0;
  const auto side = [&](double len, double a, double b) {
    const double sum = a + b;
    if (len < sum) f = std::min(f, len / sum);
  };
  side(w, r[0], r[1]);  // top
  side(h, r[1], r[2]);  // right
  side(w, r[2], r[3]);  // bottom
  side(h, r[3], r[0]);  // left
  for (double& v : r) v *= f;
  if (!(r[0] > 0.0 || r[1] > 0.0 || r[2] > 0.0 || r[3] > 0.0)) return shape_rect_path(x, y, w, h);
  const double R = x + w, B = y + h, k = kArcHandle;
  const double tl = r[0], tr = r[1], br = r[2], bl = r[3];
  std::vector<doc::Knot> list;
  const auto knot = [](doc::Point a, doc::Point in, doc::Point out) {
    return doc::Knot{a, in, out, false};
  };
  if (tl > 0.0) {
    list.push_back(knot({x + tl, y}, {x + tl - k * tl, y}, {x + tl, y}));
  } else {
    list.push_back(corner_knot(x, y));
  }
  if (tr > 0.0) {
    list.push_back(knot({R - tr, y}, {R - tr, y}, {R - tr + k * tr, y}));
    list.push_back(knot({R, y + tr}, {R, y + tr - k * tr}, {R, y + tr}));
  } else {
    list.push_back(corner_knot(R, y));
  }
  if (br > 0.0) {
    list.push_back(knot({R, B - br}, {R, B - br}, {R, B - br + k * br}));
    list.push_back(knot({R - br, B}, {R - br + k * br, B}, {R - br, B}));
  } else {
    list.push_back(corner_knot(R, B));
  }
  if (bl > 0.0) {
    list.push_back(knot({x + bl, B}, {x + bl, B}, {x + bl - k * bl, B}));
    list.push_back(knot({x, B - bl}, {x, B - bl + k * bl}, {x, B - bl}));
  } else {
    list.push_back(corner_knot(x, B));
  }
  if (tl > 0.0) list.push_back(knot({x, y + tl}, {x, y + tl}, {x, y + tl - k * tl}));
  // Knots on the same spot merge: a side whose radii fill it shares a knot.
  std::vector<doc::Knot> kept;
  for (const doc::Knot& kn : list) {
    if (!kept.empty() && geom::same_point(kept.back().anchor, kn.anchor)) {
      kept.back().out_ctrl = kn.out_ctrl;
      continue;
    }
    kept.push_back(kn);
  }
  if (kept.size() > 1 && geom::same_point(kept.back().anchor, kept.front().anchor)) {
    kept.front().in_ctrl = kept.back().in_ctrl;
    kept.pop_back();
  }
  return single(std::move(kept));
}

doc::Path shape_ellipse_path(double x, double y, double w, double h) {
  const double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry, k = kArcHandle;
  return single({
      doc::Knot{{cx, cy - ry}, {cx - k * rx, cy - ry}, {cx + k * rx, cy - ry}, true},
      doc::Knot{{cx + rx, cy}, {cx + rx, cy - k * ry}, {cx + rx, cy + k * ry}, true},
      doc::Knot{{cx, cy + ry}, {cx + k * rx, cy + ry}, {cx - k * rx, cy + ry}, true},
      doc::Knot{{cx - rx, cy}, {cx - rx, cy + k * ry}, {cx - rx, cy - k * ry}, true},
  });
}

doc::Path shape_polygon_path(double x, double y, double w, double h, std::uint32_t sides,
                             double star_ratio) {
  const std::uint32_t n = sides < 3 ? 3 : (sides > 100 ? 100 : sides);
  const bool star = star_ratio > 0.0 && star_ratio < 1.0;
  const std::uint32_t m = star ? 2 * n : n;
  const double rx = w / 2.0, ry = h / 2.0, cx = x + rx, cy = y + ry;
  std::vector<doc::Knot> knots;
  knots.reserve(m);
  for (std::uint32_t i = 0; i < m; ++i) {
    const double theta = i * 2.0 * std::numbers::pi / m - std::numbers::pi / 2.0;
    const double g = star && (i % 2 == 1) ? star_ratio : 1.0;
    knots.push_back(corner_knot(cx + g * rx * std::cos(theta), cy + g * ry * std::sin(theta)));
  }
  return single(std::move(knots));
}

doc::Path shape_line_path(doc::Point from, doc::Point to, double weight) {
  const double half = weight > 0.0 ? weight / 2.0 : 0.0;
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  double ox = 0.0, oy = half;
  if (len != 0.0) {
    ox = half * -dy / len;
    oy = half * dx / len;
  }
  return single({corner_knot(from.x + ox, from.y + oy), corner_knot(to.x + ox, to.y + oy),
                 corner_knot(to.x - ox, to.y - oy), corner_knot(from.x - ox, from.y - oy)});
}

doc::Path live_shape_to_path(const doc::LiveShape& shape) {
  return std::visit(
      [](const auto& s) -> doc::Path {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, doc::LiveShape::Rect>) {
          return shape_rounded_rect_path(s.rect[0], s.rect[1], s.rect[2], s.rect[3], s.radii);
        } else if constexpr (std::is_same_v<T, doc::LiveShape::Ellipse>) {
          return shape_ellipse_path(s.rect[0], s.rect[1], s.rect[2], s.rect[3]);
        } else if constexpr (std::is_same_v<T, doc::LiveShape::Polygon>) {
          return shape_polygon_path(s.rect[0], s.rect[1], s.rect[2], s.rect[3], s.sides,
                                    s.star_ratio);
        } else {
          return shape_line_path({s.from[0], s.from[1]}, {s.to[0], s.to[1]}, s.weight);
        }
      },
      shape.shape);
}

}  // namespace av::vector
