#include "doc/path.h"

#include <cmath>

#include "doc/text_form.h"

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

std::string_view path_op_name(PathOp op) noexcept {
  switch (op) {
    case PathOp::Combine:
      return "Combine";
    case PathOp::Subtract:
      return "Subtract";
    case PathOp::Intersect:
      return "Intersect";
    case PathOp::Exclude:
      return "Exclude";
    case PathOp::Join:
      return "Join";
  }
  return "?";
}

std::string_view fill_rule_name(FillRule rule) noexcept {
  switch (rule) {
    case FillRule::NonZero:
      return "NonZero";
    case FillRule::EvenOdd:
      return "EvenOdd";
  }
  return "?";
}

std::string_view live_shape_kind_name(LiveShape::Kind kind) noexcept {
  switch (kind) {
    case LiveShape::Kind::Rect:
      return "Rect";
    case LiveShape::Kind::Ellipse:
      return "Ellipse";
    case LiveShape::Kind::Polygon:
      return "Polygon";
    case LiveShape::Kind::Line:
      return "Line";
  }
  return "?";
}

namespace detail {

void write(TextForm& t, const Point& p) {
  t.open("Point");
  t.key("x"), t.f64(p.x);
  t.key("y"), t.f64(p.y);
  t.close();
}

void write(TextForm& t, const Knot& k) {
  t.open("Knot");
  t.key("anchor"), write(t, k.anchor);
  t.key("in_ctrl"), write(t, k.in_ctrl);
  t.key("out_ctrl"), write(t, k.out_ctrl);
  t.key("smooth"), t.boolean(k.smooth);
  t.close();
}

void write(TextForm& t, const Subpath& s) {
  t.open("Subpath");
  t.key("closed"), t.boolean(s.closed);
  t.key("knots"), t.list_open();
  for (const Knot& k : s.knots) t.list_sep(), write(t, k);
  t.list_close();
  t.key("op"), t.raw(path_op_name(s.op));
  t.close();
}

void write(TextForm& t, const Path& p) {
  t.open("Path");
  t.key("subpaths"), t.list_open();
  for (const Subpath& s : p.subpaths) t.list_sep(), write(t, s);
  t.list_close();
  t.key("fill_rule"), t.raw(fill_rule_name(p.fill_rule));
  t.key("inverted"), t.boolean(p.inverted);
  t.close();
}

void write(TextForm& t, const LiveShape& s) {
  std::visit(
      [&t](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, LiveShape::Rect>) {
          t.open("Rect");
          t.key("rect"), t.f64s(v.rect);
          t.key("radii"), t.f64s(v.radii);
        } else if constexpr (std::is_same_v<V, LiveShape::Ellipse>) {
          t.open("Ellipse");
          t.key("rect"), t.f64s(v.rect);
        } else if constexpr (std::is_same_v<V, LiveShape::Polygon>) {
          t.open("Polygon");
          t.key("rect"), t.f64s(v.rect);
          t.key("sides"), t.u64(v.sides);
          t.key("star_ratio"), t.f64(v.star_ratio);
        } else {
          t.open("Line");
          t.key("from"), t.f64s(v.from);
          t.key("to"), t.f64s(v.to);
          t.key("weight"), t.f64(v.weight);
        }
        t.close();
      },
      s.shape);
}

void write(TextForm& t, const VectorMask& m) {
  t.open("VectorMask");
  t.key("path"), write(t, m.path);
  t.key("enabled"), t.boolean(m.enabled);
  t.key("linked"), t.boolean(m.linked);
  t.key("density"), t.f32(m.density);
  t.key("feather"), t.f32(m.feather);
  t.close();
}

void write(TextForm& t, const Affine& a) {
  t.open("Affine");
  t.key("m"), t.f64s(a.m);
  t.close();
}

}  // namespace detail

std::string to_text(const Point& v) {
  return detail::text_of(v);
}
std::string to_text(const Knot& v) {
  return detail::text_of(v);
}
std::string to_text(const Subpath& v) {
  return detail::text_of(v);
}
std::string to_text(const Path& v) {
  return detail::text_of(v);
}
std::string to_text(const LiveShape& v) {
  return detail::text_of(v);
}
std::string to_text(const VectorMask& v) {
  return detail::text_of(v);
}
std::string to_text(const Affine& v) {
  return detail::text_of(v);
}

}  // namespace av::doc
