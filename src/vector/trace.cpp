#include "vector/trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/checked.h"
#include "core/contract.h"
#include "geom/vec2.h"

namespace av::vector {

namespace {

using geom::length;
using geom::Vec2;

Vec2 unit_or_zero(Vec2 v) {
  const double l = length(v);
  if (!(l > 1e-12)) return {};
  return {v.x / l, v.y / l};
}

Vec2 bez(const doc::CubicSegment& c, double u) {
  const double m = 1.0 - u;
  const double b0 = m * m * m, b1 = 3.0 * u * m * m, b2 = 3.0 * u * u * m, b3 = u * u * u;
  return {b0 * c.p0.x + b1 * c.c1.x + b2 * c.c2.x + b3 * c.p3.x,
          b0 * c.p0.y + b1 * c.c1.y + b2 * c.c2.y + b3 * c.p3.y};
}

Vec2 bez_d1(const doc::CubicSegment& c, double u) {
  const double m = 1.0 - u;
  const Vec2 p0 = c.p0, p1 = c.c1, p2 = c.c2, p3 = c.p3;
  return 3.0 * m * m * (p1 - p0) + 6.0 * m * u * (p2 - p1) + 3.0 * u * u * (p3 - p2);
}

Vec2 bez_d2(const doc::CubicSegment& c, double u) {
  const Vec2 p0 = c.p0, p1 = c.c1, p2 = c.c2, p3 = c.p3;
  return 6.0 * (1.0 - u) * (p2 - 2.0 * p1 + p0) + 6.0 * u * (p3 - 2.0 * p2 + p1);
}

// Marching squares over the sample grid with a one-sample ring.
class Grid {
 public:
  Grid(std::span<const float> v, const color::Rect& r, float outside)
      : v_(v), x0_(r.x0), y0_(r.y0), w_(r.width()), h_(r.height()), outside_(outside) {}

  float at(std::int64_t col, std::int64_t row) const {
    if (col < 0 || row < 0 || col >= w_ || row >= h_) return outside_;
    return v_[static_cast<std::size_t>(row) * static_cast<std::size_t>(w_) +
              static_cast<std::size_t>(col)];
  }
  std::uint64_t id(std::int64_t col, std::int64_t row, int o) const {
    return ((static_cast<std::uint64_t>(row + 1) * static_cast<std::uint64_t>(w_ + 2)) +
            static_cast<std::uint64_t>(col + 1)) *
               2 +
           static_cast<std::uint64_t>(o);
  }
  void decode(std::uint64_t id, std::int64_t& col, std::int64_t& row, int& o) const {
    o = static_cast<int>(id & 1);
    const std::uint64_t cell = id >> 1;
    const auto stride = static_cast<std::uint64_t>(w_ + 2);
    row = static_cast<std::int64_t>(cell / stride) - 1;
    col = static_cast<std::int64_t>(cell % stride) - 1;
  }
  doc::Point crossing(std::uint64_t edge) const {
    std::int64_t col, row;
    int o;
    decode(edge, col, row, o);
    const float a = at(col, row);
    const float b = o == 0 ? at(col + 1, row) : at(col, row + 1);
    float t;
    if (std::abs(b - a) > 1e-9f) {
      t = (0.5f - a) / (b - a);
      t = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    } else {
      t = 0.5f;
    }
    const double px = static_cast<double>(x0_) + static_cast<double>(col) + 0.5;
    const double py = static_cast<double>(y0_) + static_cast<double>(row) + 0.5;
    return o == 0 ? doc::Point{px + t, py} : doc::Point{px, py + t};
  }
  std::int64_t width() const { return w_; }
  std::int64_t height() const { return h_; }

 private:
  std::span<const float> v_;
  std::int64_t x0_, y0_, w_, h_;
  float outside_;
};

struct Link {
  std::uint64_t from;
  std::uint64_t to;
};

std::vector<double> chord_params(std::span<const doc::Point> pts) {
  std::vector<double> u(pts.size(), 0.0);
  double total = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) total += length(Vec2(pts[i]) - Vec2(pts[i - 1]));
  if (!(total > 0.0)) return u;
  double acc = 0.0;
  for (std::size_t i = 1; i < pts.size(); ++i) {
    acc += length(Vec2(pts[i]) - Vec2(pts[i - 1]));
    u[i] = acc / total;
  }
  return u;
}

// Point at arc length 1.5 walking from index k in direction `dir` (+1/-1).
Vec2 walk_point(const Contour& c, std::size_t k, int dir) {
  const std::size_t n = c.size();
  Vec2 cur = c[k];
  double sum = 0.0;
  std::size_t idx = k;
  for (std::size_t step = 0; step < n; ++step) {
    idx = dir > 0 ? (idx + 1) % n : (idx + n - 1) % n;
    const Vec2 next = c[idx];
    const double L = std::max(length(next - cur), 1e-12);
    if (sum + L >= 1.5) {
      const double rest = 1.5 - sum;
      return cur + (rest / L) * (next - cur);
    }
    sum += L;
    cur = next;
  }
  return cur;
}

bool is_corner(const Contour& c, const std::vector<double>& cosv, std::size_t m) {
  if (cosv[m] >= 0.5000000000000001) return false;
  const std::size_t n = c.size();
  // Forward: no lower cosine within 1.5 of arc length.
  double arc = 0.0;
  for (std::size_t j = (m + 1) % n, prev = m; j != m; prev = j, j = (j + 1) % n) {
    arc += length(Vec2(c[j]) - Vec2(c[prev]));
    if (!(arc < 1.5)) break;
    if (cosv[j] < cosv[m]) return false;
  }
  // Backward: strictly higher cosines only, so a plateau's first point wins.
  arc = 0.0;
  for (std::size_t j = (m + n - 1) % n, prev = m; j != m; prev = j, j = (j + n - 1) % n) {
    arc += length(Vec2(c[j]) - Vec2(c[prev]));
    if (!(arc < 1.5)) break;
    if (!(cosv[j] > cosv[m])) return false;
  }
  return true;
}

}  // namespace

std::vector<Contour> trace_contours(std::span<const float> coverage, const color::Rect& rect,
                                    float outside) {
  const std::size_t need = core::checked_size(rect.width(), rect.height());
  core::require(coverage.size() >= need, "coverage buffer too short");
  const Grid g(coverage, rect, outside);
  std::vector<Link> links;
  const auto link = [&](std::uint64_t a, std::uint64_t b) { links.push_back({a, b}); };
  for (std::int64_t row = -1; row < g.height(); ++row) {
    for (std::int64_t col = -1; col < g.width(); ++col) {
      const float tl = g.at(col, row), tr = g.at(col + 1, row), br = g.at(col + 1, row + 1),
                  bl = g.at(col, row + 1);
      const int idx =
          (tl >= 0.5f ? 1 : 0) | (tr >= 0.5f ? 2 : 0) | (br >= 0.5f ? 4 : 0) | (bl >= 0.5f ? 8 : 0);
      if (idx == 0 || idx == 15) continue;
      const std::uint64_t T = g.id(col, row, 0), B = g.id(col, row + 1, 0), L = g.id(col, row, 1),
                          R = g.id(col + 1, row, 1);
      switch (idx) {
        case 1:
          link(L, T);
          break;
        case 2:
          link(T, R);
          break;
        case 3:
          link(L, R);
          break;
        case 4:
          link(R, B);
          break;
        case 6:
          link(T, B);
          break;
        case 7:
          link(L, B);
          break;
        case 8:
          link(B, L);
          break;
        case 9:
          link(B, T);
          break;
        case 11:
          link(B, R);
          break;
        case 12:
          link(R, L);
          break;
        case 13:
          link(R, T);
          break;
        case 14:
          link(T, L);
          break;
        case 5:
        case 10: {
          const bool centre = (tl + tr + br + bl) / 4.0f >= 0.5f;
          if (idx == 5) {
            if (centre) {
              link(L, B);
              link(R, T);
            } else {
              link(L, T);
              link(R, B);
            }
          } else {
            if (centre) {
              link(T, L);
              link(B, R);
            } else {
              link(T, R);
              link(B, L);
            }
          }
          break;
        }
        default:
          break;
      }
    }
  }
  // The map from edge to successor, in (row, column, orientation) order; a
  // later link for an edge replaces an earlier one.
  std::stable_sort(links.begin(), links.end(),
                   [](const Link& a, const Link& b) { return a.from < b.from; });
  std::vector<Link> map;
  map.reserve(links.size());
  for (const Link& l : links) {
    if (!map.empty() && map.back().from == l.from) {
      map.back() = l;
    } else {
      map.push_back(l);
    }
  }
  std::vector<std::uint8_t> removed(map.size(), 0);
  const auto find = [&](std::uint64_t e) -> std::ptrdiff_t {
    auto it = std::lower_bound(map.begin(), map.end(), e,
                               [](const Link& l, std::uint64_t v) { return l.from < v; });
    if (it == map.end() || it->from != e) return -1;
    const auto i = it - map.begin();
    return removed[static_cast<std::size_t>(i)] ? -1 : i;
  };
  std::vector<Contour> out;
  for (std::size_t s = 0; s < map.size(); ++s) {
    if (removed[s]) continue;
    Contour c;
    const std::uint64_t start = map[s].from;
    std::ptrdiff_t cur = static_cast<std::ptrdiff_t>(s);
    for (;;) {
      const auto ci = static_cast<std::size_t>(cur);
      removed[ci] = 1;
      c.push_back(g.crossing(map[ci].from));
      const std::uint64_t next = map[ci].to;
      if (next == start) break;
      cur = find(next);
      if (cur < 0) break;
    }
    Contour merged;
    merged.reserve(c.size());
    for (const doc::Point& p : c) {
      if (!merged.empty() && std::abs(p.x - merged.back().x) < 1e-9 &&
          std::abs(p.y - merged.back().y) < 1e-9) {
        continue;
      }
      merged.push_back(p);
    }
    if (merged.size() > 2) out.push_back(std::move(merged));
  }
  return out;
}

doc::CubicSegment fit_generate_bezier(std::span<const doc::Point> pts, std::span<const double> u,
                                      doc::Point t1p, doc::Point t2p) {
  const Vec2 t1 = t1p, t2 = t2p;
  const Vec2 first = pts.front(), last = pts.back();
  double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double ui = u[i], m = 1.0 - ui;
    const double b0 = m * m * m, b1 = 3.0 * ui * m * m, b2 = 3.0 * ui * ui * m, b3 = ui * ui * ui;
    const Vec2 a1 = b1 * t1, a2 = b2 * t2;
    c11 += geom::dot(a1, a1);
    c12 += geom::dot(a1, a2);
    c22 += geom::dot(a2, a2);
    const Vec2 r = Vec2(pts[i]) - ((b0 + b1) * first + (b2 + b3) * last);
    x1 += geom::dot(a1, r);
    x2 += geom::dot(a2, r);
  }
  const double det = c11 * c22 - c12 * c12;
  double al1 = 0.0, al2 = 0.0;
  if (std::abs(det) > 1e-12) {
    al1 = (x1 * c22 - x2 * c12) / det;
    al2 = (c11 * x2 - c12 * x1) / det;
  }
  const double seg = length(last - first);
  if (!(al1 >= 1e-6 * seg) || !(al2 >= 1e-6 * seg)) al1 = al2 = seg / 3.0;
  return {first, first + al1 * t1, last + al2 * t2, last};
}

FitError fit_max_error(std::span<const doc::Point> pts, std::span<const double> u,
                       const doc::CubicSegment& c) {
  const std::size_t n = pts.size();
  if (n < 3) return {0.0, n / 2};
  FitError best{0.0, n / 2};
  bool any = false;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Vec2 d = bez(c, u[i]) - Vec2(pts[i]);
    const double e = d.x * d.x + d.y * d.y;
    if (!any || e >= best.error) {
      best = {e, i};
      any = true;
    }
  }
  return best;
}

void fit_cubic(std::span<const doc::Point> pts, doc::Point t1, doc::Point t2, double e, int depth,
               std::vector<doc::CubicSegment>& out) {
  const std::size_t n = pts.size();
  if (n < 2) return;
  if (n == 2 || depth >= 41) {
    const Vec2 p0 = pts.front(), p3 = pts.back();
    const double d = length(p3 - p0) / 3.0;
    out.push_back({p0, p0 + d * Vec2(t1), p3 + d * Vec2(t2), p3});
    return;
  }
  std::vector<double> u = chord_params(pts);
  doc::CubicSegment c = fit_generate_bezier(pts, u, t1, t2);
  FitError fe = fit_max_error(pts, u, c);
  if (fe.error < e) {
    out.push_back(c);
    return;
  }
  if (fe.error < 16.0 * e) {
    for (int round = 0; round < 6; ++round) {
      for (std::size_t i = 0; i < n; ++i) {
        const Vec2 q = bez(c, u[i]) - Vec2(pts[i]);
        const Vec2 d1 = bez_d1(c, u[i]);
        const Vec2 d2 = bez_d2(c, u[i]);
        const double num = geom::dot(q, d1);
        const double den = geom::dot(d1, d1) + geom::dot(q, d2);
        if (std::abs(den) < 1e-12) continue;
        const double nu = u[i] - num / den;
        u[i] = nu > 0.0 ? (nu < 1.0 ? nu : 1.0) : 0.0;
      }
      c = fit_generate_bezier(pts, u, t1, t2);
      fe = fit_max_error(pts, u, c);
      if (fe.error < e) {
        out.push_back(c);
        return;
      }
    }
  }
  const std::size_t s = std::clamp<std::size_t>(fe.index, 1, n - 2);
  Vec2 centre = unit_or_zero(Vec2(pts[s - 1]) - Vec2(pts[s + 1]));
  if (centre == Vec2{}) centre = unit_or_zero(Vec2(pts[s - 1]) - Vec2(pts[s]));
  fit_cubic(pts.subspan(0, s + 1), t1, centre, e, depth + 1, out);
  fit_cubic(pts.subspan(s), -centre, t2, e, depth + 1, out);
}

doc::Path trace_coverage_to_path(std::span<const float> coverage, const color::Rect& rect,
                                 float outside, double tolerance) {
  double half = 0.5 * tolerance;
  if (!(half >= 0.05)) half = 0.05;  // NaN included
  const double e = half * half;
  doc::Path path;
  path.fill_rule = doc::FillRule::NonZero;
  path.inverted = false;
  for (const Contour& c : trace_contours(coverage, rect, outside)) {
    const std::size_t n = c.size();
    if (n < 3) continue;
    std::vector<double> cosv(n);
    for (std::size_t k = 0; k < n; ++k) {
      const Vec2 p = c[k];
      const Vec2 a = unit_or_zero(p - walk_point(c, k, -1));
      const Vec2 b = unit_or_zero(walk_point(c, k, +1) - p);
      cosv[k] = geom::dot(a, b);
    }
    std::vector<std::size_t> corners;
    for (std::size_t m = 0; m < n; ++m) {
      if (is_corner(c, cosv, m)) corners.push_back(m);
    }
    std::vector<doc::CubicSegment> cubics;
    std::vector<std::uint8_t> flagged;
    if (corners.empty()) {
      Contour run = c;
      run.push_back(c[0]);
      const Vec2 t1 = unit_or_zero(Vec2(c[1]) - Vec2(c[n - 1]));
      fit_cubic(run, t1, -t1, e, 0, cubics);
      flagged.assign(cubics.size(), 0);
    } else {
      for (std::size_t i = 0; i < corners.size(); ++i) {
        const std::size_t from = corners[i];
        const std::size_t to = corners[(i + 1) % corners.size()];
        Contour run;
        std::size_t j = from;
        do {
          run.push_back(c[j]);
          j = (j + 1) % n;
        } while (j != to);
        run.push_back(c[to]);
        const Vec2 t1 = unit_or_zero(Vec2(run[1]) - Vec2(run[0]));
        const Vec2 t2 = unit_or_zero(Vec2(run[run.size() - 2]) - Vec2(run.back()));
        const std::size_t before = cubics.size();
        fit_cubic(run, t1, t2, e, 0, cubics);
        for (std::size_t k = before; k < cubics.size(); ++k) flagged.push_back(k == before ? 1 : 0);
      }
    }
    if (cubics.empty()) continue;
    doc::Subpath sp;
    sp.closed = true;
    sp.op = path.subpaths.empty() ? doc::PathOp::Combine : doc::PathOp::Exclude;
    const std::size_t m = cubics.size();
    for (std::size_t i = 0; i < m; ++i) {
      doc::Knot k;
      k.anchor = cubics[i].p0;
      k.out_ctrl = cubics[i].c1;
      k.in_ctrl = cubics[(i + m - 1) % m].c2;
      k.smooth = flagged[i] == 0;
      sp.knots.push_back(k);
    }
    path.subpaths.push_back(std::move(sp));
  }
  return path;
}

}  // namespace av::vector
