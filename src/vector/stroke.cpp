#include "vector/stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/saturate.h"
#include "geom/vec2.h"

namespace av::vector {

namespace {

using geom::length;
using geom::Vec2;
constexpr double kPi = std::numbers::pi;

// Unit vector, or zero for a zero (or non-finite) length.
Vec2 unit(Vec2 v) {
  const double l = length(v);
  if (!(l > 0.0) || !std::isfinite(l)) return {};
  return {v.x / l, v.y / l};
}

double signed_area(const OutlinePolygon& p) {
  double a = 0.0;
  const std::size_t n = p.size();
  for (std::size_t i = 0; i < n; ++i) {
    const doc::Point& u = p[i];
    const doc::Point& v = p[(i + 1) % n];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2.0;
}

// Angular step that keeps a circle of radius r within the tolerance.
double angle_step(double r, double tolerance) {
  if (tolerance >= r) return kPi / 2.0;
  double g = 2.0 * std::acos(std::clamp(1.0 - tolerance / r, -1.0, 1.0));
  if (!(g >= 0.01)) g = 0.01;  // NaN included
  return std::min(g, kPi / 2.0);
}

// Collects pieces while the point budget lasts.
class Sink {
 public:
  explicit Sink(std::vector<OutlinePolygon>& out, std::size_t& budget)
      : out_(out), budget_(budget) {}

  // Every piece built is charged, kept or not: pieces dropped as degenerate
  // (far-off geometry loses its area to rounding) must not let a walk build
  // them forever.
  void push(OutlinePolygon poly) {
    if (poly.size() >= budget_) {
      budget_ = 0;
      return;
    }
    budget_ -= poly.size();
    outline_push_polygon(out_, std::move(poly));
  }
  bool exhausted() const { return budget_ == 0; }

 private:
  std::vector<OutlinePolygon>& out_;
  std::size_t& budget_;
};

void cap_into(Sink& sink, Vec2 p, Vec2 d, double hw, doc::LineCap cap, double tolerance) {
  switch (cap) {
    case doc::LineCap::Round:
      sink.push(circle_polygon(p, hw, tolerance));
      break;
    case doc::LineCap::Square: {
      const Vec2 n{d.y, -d.x};
      const Vec2 q0 = p + hw * n;
      sink.push({q0, q0 + hw * d, p - hw * n + hw * d, p - hw * n});
      break;
    }
    default:
      break;
  }
}

// The join piece at vertex v between direction a (into v) and b (out of v).
void join_into(Sink& sink, Vec2 v, Vec2 a, Vec2 b, double hw, const StrokeGeometry& g, bool at_knot,
               double tolerance) {
  const double cs = geom::dot(a, b);
  const double cr = geom::cross(a, b);
  if (cs > 0.0 && std::abs(cr) < 1e-12) return;
  const double s = cr > 0.0 ? hw : -hw;
  const Vec2 A = v + s * Vec2{a.y, -a.x};
  const Vec2 B = v + s * Vec2{b.y, -b.x};
  if (g.join == doc::LineJoin::Round) {
    const double a0 = std::atan2(A.y - v.y, A.x - v.x);
    const double a1 = std::atan2(B.y - v.y, B.x - v.x);
    double sweep = a1 - a0;
    while (sweep > kPi) sweep -= 2.0 * kPi;
    while (sweep < -kPi) sweep += 2.0 * kPi;
    if (std::abs(cr) < 1e-12) sweep = s > 0.0 ? kPi : -kPi;
    const double limit = angle_step(hw, tolerance);
    const double kf = std::max(std::ceil(std::abs(sweep) / limit), 1.0);
    const auto k = core::saturating_cast<std::int64_t>(std::min(kf, 1024.0));
    const double step = std::abs(sweep) / static_cast<double>(k);
    const double r = step < 1e-9 ? hw : hw * std::sqrt(step / std::sin(step));
    OutlinePolygon fan;
    fan.reserve(static_cast<std::size_t>(k) + 2);
    fan.push_back(v);
    fan.push_back(A);
    for (std::int64_t j = 1; j < k; ++j) {
      const double ang = a0 + static_cast<double>(j) * sweep / static_cast<double>(k);
      fan.push_back(v + r * Vec2{std::cos(ang), std::sin(ang)});
    }
    fan.push_back(B);
    sink.push(std::move(fan));
    return;
  }
  if (g.join == doc::LineJoin::Bevel && at_knot) {
    sink.push({v, A, B});
    return;
  }
  const double c = std::sqrt(std::max((1.0 + cs) / 2.0, 0.0));
  const bool within = !at_knot || 1.0 / c <= g.miter_limit;
  if (c >= 1e-9 && within) {
    const Vec2 u = unit((A - v) + (B - v));
    const Vec2 tip = v + (hw / c) * u;
    sink.push({v, A, tip, B});
  } else {
    sink.push({v, A, B});
  }
}

void stroke_one(const FlatSubpath& poly, const StrokeGeometry& g, double tolerance, Sink& sink) {
  // Cleaning: no two kept points closer than 1e-9.
  std::vector<Vec2> pts;
  std::vector<std::uint8_t> flags;
  pts.reserve(poly.points.size());
  flags.reserve(poly.points.size());
  for (std::size_t i = 0; i < poly.points.size(); ++i) {
    const Vec2 p = poly.points[i];
    if (!pts.empty() && length(p - pts.back()) < 1e-9) continue;
    pts.push_back(p);
    flags.push_back(i < poly.knot_flags.size() ? poly.knot_flags[i] : 1);
  }
  bool closed = poly.closed && pts.size() >= 3;
  if (poly.closed && pts.size() >= 2 && length(pts.back() - pts.front()) < 1e-9) {
    pts.pop_back();
    flags.pop_back();
    closed = poly.closed && pts.size() >= 3;
  }
  const double hw = g.width / 2.0;
  const std::size_t n = pts.size();
  if (n == 0) return;
  if (n == 1) {
    const Vec2 p = pts[0];
    if (g.cap == doc::LineCap::Round) {
      sink.push(circle_polygon(p, hw, tolerance));
    } else if (g.cap == doc::LineCap::Square) {
      sink.push({Vec2{p.x - hw, p.y - hw}, Vec2{p.x + hw, p.y - hw}, Vec2{p.x + hw, p.y + hw},
                 Vec2{p.x - hw, p.y + hw}});
    }
    return;
  }
  const auto normal = [hw](Vec2 p, Vec2 q) {
    const Vec2 d = q - p;
    const double len = length(d);
    if (!(len > 0.0)) return Vec2{};
    return Vec2{hw * d.y / len, hw * -d.x / len};
  };
  std::vector<Vec2> left, right;
  const std::size_t segs = closed ? n : n - 1;
  for (std::size_t i = 0; i < segs && !sink.exhausted(); ++i) {
    const std::size_t d = (i + 1) % n;
    const Vec2 pi = pts[i], pd = pts[d];
    const Vec2 nrm = normal(pi, pd);
    if (left.empty()) {
      left.push_back(pi + nrm);
      right.push_back(pi - nrm);
    }
    const bool closing = closed && i == n - 1;
    const std::size_t nx = (d + 1) % n;
    bool smooth = false;
    double cs = 0.0;
    if (!closing && d != 0 && (d != n - 1 || closed)) {
      const Vec2 a = unit(pd - pi), b = unit(pts[nx] - pd);
      cs = geom::dot(a, b);
      if (flags[d] != 0) {
        smooth = cs > 0.999999999999;
      } else if (!(cs < 0.9063077870366499)) {
        const double overhang = hw * std::sqrt(std::max((1.0 - cs) / (1.0 + cs), 0.0));
        const double shorter = std::min(length(pd - pi), length(pts[nx] - pd));
        smooth = overhang < shorter / 2.0;
      }
    }
    if (smooth) {
      const Vec2 q = nrm + normal(pd, pts[nx]);
      const double ql = length(q);
      Vec2 m{};
      if (ql > 0.0) m = (hw / std::sqrt(std::max((1.0 + cs) / 2.0, 1e-9)) / ql) * q;
      left.push_back(pd + m);
      right.push_back(pd - m);
      continue;
    }
    left.push_back(pd + nrm);
    right.push_back(pd - nrm);
    OutlinePolygon ribbon;
    ribbon.reserve(left.size() + right.size());
    for (const Vec2& p : left) ribbon.push_back(p);
    for (auto it = right.rbegin(); it != right.rend(); ++it) ribbon.push_back(*it);
    sink.push(std::move(ribbon));
    left.clear();
    right.clear();
    if (closed || d != n - 1) {
      join_into(sink, pd, unit(pd - pi), unit(pts[nx] - pd), hw, g, flags[d] != 0, tolerance);
    }
  }
  if (!closed) {
    cap_into(sink, pts[0], unit(pts[0] - pts[1]), hw, g.cap, tolerance);
    cap_into(sink, pts[n - 1], unit(pts[n - 1] - pts[n - 2]), hw, g.cap, tolerance);
  }
}

}  // namespace

void outline_push_polygon(std::vector<OutlinePolygon>& out, OutlinePolygon polygon) {
  const double area = signed_area(polygon);
  if (!(std::abs(area) >= 1e-12)) return;  // also drops NaN areas
  if (area < 0.0) std::reverse(polygon.begin(), polygon.end());
  out.push_back(std::move(polygon));
}

OutlinePolygon circle_polygon(doc::Point centre, double radius, double tolerance) {
  const double g = radius <= tolerance ? kPi / 2.0 : angle_step(radius, tolerance);
  const double mf = std::max(std::ceil(2.0 * kPi / g), 8.0);
  const auto m = core::saturating_cast<std::size_t>(mf);
  const double t = 2.0 * kPi / static_cast<double>(m);
  const double R = t < 1e-9 ? radius : radius * std::sqrt(t / std::sin(t));
  OutlinePolygon poly;
  poly.reserve(m);
  for (std::size_t i = 0; i < m; ++i) {
    const double a = static_cast<double>(i) * t;
    poly.push_back({centre.x + R * std::cos(a), centre.y + R * std::sin(a)});
  }
  return poly;
}

void stroke_cap(std::vector<OutlinePolygon>& out, doc::Point end, doc::Point direction, double hw,
                doc::LineCap cap, double tolerance) {
  std::size_t budget = kStrokePointBudget;
  Sink sink(out, budget);
  cap_into(sink, end, direction, hw, cap, tolerance);
}

namespace {

// Walks the dash pattern along the polyline and hands each finished piece
// to `emit`, which returns false to stop the walk.
template <typename Emit>
void dash_walk(const FlatSubpath& poly, std::span<const double> dashes, double offset, Emit emit) {
  std::vector<double> pat;
  pat.reserve(dashes.size() * 2);
  for (double d : dashes) pat.push_back(d > 0.0 ? d : 0.0);
  if (pat.size() % 2 == 1) {
    const std::size_t n = pat.size();
    for (std::size_t i = 0; i < n; ++i) pat.push_back(pat[i]);
  }
  double total = 0.0;
  for (double d : pat) total += d;
  if (!(total > 1e-9) || poly.points.size() < 2) {
    FlatSubpath copy = poly;
    copy.knot_flags.resize(copy.points.size(), 1);
    emit(std::move(copy));
    return;
  }
  std::vector<Vec2> pts(poly.points.begin(), poly.points.end());
  std::vector<std::uint8_t> flags(pts.size(), 1);
  for (std::size_t i = 0; i < pts.size() && i < poly.knot_flags.size(); ++i)
    flags[i] = poly.knot_flags[i];
  if (poly.closed) {
    pts.push_back(pts.front());
    flags.push_back(1);
  }
  const std::size_t np = pat.size();
  double v = std::fmod(offset, total);
  if (v < 0.0) v += std::abs(total);
  std::size_t idx = 0;
  double rem_entry = pat[0];
  if (v > 0.0) {
    std::size_t guard = 0;
    while (v >= pat[idx] && guard < np) {
      v -= pat[idx];
      idx = (idx + 1) % np;
      ++guard;
    }
    rem_entry = pat[idx] - (v > 0.0 ? v : 0.0);
  }
  FlatSubpath piece;
  bool open = false;
  const auto start_piece = [&](Vec2 p) {
    piece = FlatSubpath{};
    piece.points.push_back(p);
    piece.knot_flags.push_back(1);
    open = true;
  };
  if (idx % 2 == 0) start_piece(pts[0]);
  constexpr std::size_t kMaxSteps = 10'000'000;
  std::size_t steps = 0;
  for (std::size_t k = 1; k < pts.size() && steps < kMaxSteps; ++k) {
    const Vec2 a = pts[k - 1], b = pts[k];
    const double L = length(b - a);
    double rem_edge = L;
    double travelled = 0.0;
    while (rem_edge > 1e-12 && steps < kMaxSteps) {
      ++steps;
      double step = std::min(rem_entry, rem_edge);
      // An entry too short to move along this edge in floating point (a
      // tiny dash on an edge of astronomical length) would repeat at the
      // same spot until the step guard: it takes the rest of the edge.
      if (step > 0.0 && rem_edge - step == rem_edge) step = rem_edge;
      rem_edge -= step;
      rem_entry -= step;
      travelled += step;
      const bool at_end = rem_edge <= 1e-12;
      const Vec2 pos = at_end ? b : a + (travelled / L) * (b - a);
      if (open) {
        piece.points.push_back(pos);
        piece.knot_flags.push_back(at_end ? flags[k] : 1);
      }
      if (rem_entry <= 1e-12) {
        idx = (idx + 1) % np;
        rem_entry = pat[idx];
        if (idx % 2 == 1) {
          const bool was_open = open;
          open = false;
          if (was_open && !emit(std::move(piece))) return;
        } else {
          start_piece(pos);
        }
      }
    }
  }
  if (open && piece.points.size() >= 2) emit(std::move(piece));
}

}  // namespace

std::vector<FlatSubpath> dash_polyline(const FlatSubpath& poly, std::span<const double> dashes,
                                       double offset) {
  std::vector<FlatSubpath> result;
  dash_walk(poly, dashes, offset, [&](FlatSubpath&& piece) {
    result.push_back(std::move(piece));
    return true;
  });
  return result;
}

void stroke_polyline(const FlatSubpath& polyline, const StrokeGeometry& geometry, double tolerance,
                     std::vector<OutlinePolygon>& out) {
  std::size_t budget = kStrokePointBudget;
  Sink sink(out, budget);
  stroke_one(polyline, geometry, tolerance, sink);
}

std::vector<OutlinePolygon> stroke_polylines(std::span<const FlatSubpath> polylines,
                                             const StrokeGeometry& geometry, double tolerance) {
  std::vector<OutlinePolygon> out;
  if (!std::isfinite(geometry.width) || !(geometry.width > 0.0)) return out;
  const bool dashed =
      std::any_of(geometry.dashes.begin(), geometry.dashes.end(), [](double d) { return d > 0.0; });
  std::size_t budget = kStrokePointBudget;
  Sink sink(out, budget);
  for (const FlatSubpath& poly : polylines) {
    if (sink.exhausted()) break;
    if (!dashed) {
      stroke_one(poly, geometry, tolerance, sink);
      continue;
    }
    // Pieces are stroked as the walk produces them, so a pattern that runs
    // out of budget stops early instead of materialising every piece.
    dash_walk(poly, geometry.dashes, geometry.dash_offset, [&](FlatSubpath&& piece) {
      stroke_one(piece, geometry, tolerance, sink);
      return !sink.exhausted();
    });
  }
  return out;
}

}  // namespace av::vector
