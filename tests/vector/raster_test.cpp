#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "core/contract.h"
#include "core/parallel.h"
#include "test_paths.h"
#include "vector/flatten.h"
#include "vector/raster.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;
using color::Rect;
using doc::FillRule;
using doc::PathOp;

namespace {

CoverageBuffer cover(const doc::Path& p, Rect r) {
  return edge_list_to_coverage(path_to_edge_list(p, kFillTolerance), r);
}

float at(const CoverageBuffer& c, const Rect& r, int x, int y) {
  return c[static_cast<std::size_t>(y - r.y0) * r.width() + static_cast<std::size_t>(x - r.x0)];
}

double sum(const CoverageBuffer& c) {
  double s = 0;
  for (float v : c) s += v;
  return s;
}

// Coverage of a simple polygon from the clipping reference.
std::vector<float> reference(const std::vector<doc::Point>& poly, Rect r) {
  std::vector<float> out;
  for (int y = r.y0; y < r.y1; ++y) {
    for (int x = r.x0; x < r.x1; ++x) {
      out.push_back(static_cast<float>(polygon_pixel_area(poly, x, y)));
    }
  }
  return out;
}

template <typename A, typename B>
double max_diff(const A& a, const B& b) {
  EXPECT_EQ(a.size(), b.size());
  double m = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    m = std::max(m, std::abs(static_cast<double>(a[i]) - b[i]));
  }
  return m;
}

}  // namespace

TEST(EdgeList, BuildsSortedEdgesAndBounds) {
  EdgeList l;
  const std::vector<std::vector<doc::Point>> polys = {
      {{0, 10}, {5, 0}, {10, 10}},  // triangle: one horizontal closing edge
      {{1, 1}, {2, 1}},             // horizontal only: bounds, no edges
  };
  edge_list_add_group(l, polys, PathOp::Combine, FillRule::EvenOdd);
  ASSERT_EQ(l.groups.size(), 1u);
  EXPECT_EQ(l.groups[0].fill_rule, 1);
  ASSERT_EQ(l.edges.size(), 2u);
  EXPECT_EQ(l.edges[0].y_top, 0.0);
  EXPECT_EQ(l.edges[0].direction, -1);  // (0,10) -> (5,0) runs upward
  EXPECT_EQ(l.edges[1].direction, 1);
  EXPECT_EQ(l.edges[1].dxdy, 0.5);
  ASSERT_TRUE(l.bounds);
  EXPECT_EQ(*l.bounds, (std::array<double, 4>{0, 0, 10, 10}));

  // Non-finite segments are skipped and leave the bounds alone.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<doc::Point>> bad = {{{nan, 50}, {100, 100}, {100, -30}}};
  edge_list_add_group(l, bad, PathOp::Subtract, FillRule::NonZero);
  EXPECT_EQ(l.edges.size(), 3u);  // only (100,100)->(100,-30)
  EXPECT_EQ(*l.bounds, (std::array<double, 4>{0, -30, 100, 100}));
  EXPECT_FALSE(l.all_combine);
  for (std::size_t i = 1; i < l.edges.size(); ++i) {
    EXPECT_LE(l.edges[i - 1].y_top, l.edges[i].y_top);
  }

  // A Join subpath in first place starts a group like any other, and the
  // first group is always Combine.
  const doc::Path p = path_of(
      {rect_subpath(0, 0, 1, 1, PathOp::Subtract), rect_subpath(2, 0, 3, 1, PathOp::Join),
       rect_subpath(4, 0, 5, 1, PathOp::Intersect), rect_subpath(6, 0, 7, 1, PathOp::Join)});
  const EdgeList pl = path_to_edge_list(p, 0.01);
  ASSERT_EQ(pl.groups.size(), 2u);
  EXPECT_EQ(pl.groups[0].op, 0);
  EXPECT_EQ(pl.groups[1].op, 2);
  EXPECT_EQ(pl.edges.size(), 8u);
}

TEST(Coverage, EmptyAndDegeneratePaths) {
  const Rect r{0, 0, 8, 6};
  for (bool inv : {false, true}) {
    const doc::Path none = path_of({}, FillRule::NonZero, inv);
    const doc::Path few =
        path_of({polygon({{3, 3}}), polygon({{1, 1}, {5, 5}}, false)}, FillRule::NonZero, inv);
    for (const auto* p : {&none, &few}) {
      const auto c = cover(*p, r);
      ASSERT_EQ(c.size(), 48u);
      for (float v : c) EXPECT_EQ(v, inv ? 1.0f : 0.0f);
    }
  }
  EXPECT_TRUE(cover(path_of({rect_subpath(0, 0, 5, 5)}), Rect{3, 3, 3, 9}).empty());
}

TEST(Coverage, AxisAlignedSquares) {
  const Rect r{0, 0, 20, 20};
  const auto c = cover(path_of({rect_subpath(5, 5, 15, 12)}), r);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const bool in = x >= 5 && x < 15 && y >= 5 && y < 12;
      EXPECT_EQ(at(c, r, x, y), in ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  const auto q = cover(path_of({rect_subpath(10.25, 2, 16, 8)}), r);
  EXPECT_FLOAT_EQ(at(q, r, 10, 4), 0.75f);
  EXPECT_FLOAT_EQ(at(q, r, 11, 4), 1.0f);
  EXPECT_FLOAT_EQ(at(q, r, 9, 4), 0.0f);
  const auto half = cover(path_of({rect_subpath(2.5, 2.5, 4, 4)}), r);
  EXPECT_FLOAT_EQ(at(half, r, 2, 2), 0.25f);
  EXPECT_FLOAT_EQ(at(half, r, 3, 2), 0.5f);
  EXPECT_FLOAT_EQ(at(half, r, 3, 3), 1.0f);
  // An open subpath is filled as if closed.
  const auto tri = cover(path_of({polygon({{0, 0}, {10, 0}, {10, 10}}, false)}), r);
  EXPECT_NEAR(sum(tri), 50.0, 1e-4);
  EXPECT_FLOAT_EQ(at(tri, r, 5, 5), 0.5f);
}

TEST(Coverage, MatchesExactPolygonArea) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ang(0, 0.2), rad(8, 30);
  // Star-shaped simple polygons around a centre, at fractional positions.
  for (int round = 0; round < 4; ++round) {
    std::vector<doc::Point> poly;
    double a = 0;
    while (a < 2 * std::numbers::pi) {
      const double rr = rad(rng);
      poly.push_back({40.3 + rr * std::cos(a), 37.7 + rr * std::sin(a)});
      a += 0.02 + ang(rng);
    }
    doc::Subpath sp;
    sp.closed = true;
    for (const auto& p : poly) sp.knots.push_back(corner(p.x, p.y));
    const Rect r{5, 3, 77, 71};
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      const auto c = cover(path_of({sp}, rule), r);
      EXPECT_LT(max_diff(c, reference(poly, r)), 2e-6) << round;
    }
    // Inverted is the complement.
    const auto inv = cover(path_of({sp}, FillRule::NonZero, true), r);
    const auto ref = reference(poly, r);
    for (std::size_t i = 0; i < inv.size(); ++i) EXPECT_NEAR(inv[i], 1.0f - ref[i], 2e-6);
  }
}

TEST(Coverage, CircleArea) {
  const Rect r{0, 0, 64, 64};
  const auto c = cover(path_of({ellipse_subpath(32.3, 31.9, 20, 20)}), r);
  // The four-knot circle is within 0.03% of a true circle in radius.
  EXPECT_NEAR(sum(c), std::numbers::pi * 400, std::numbers::pi * 400 * 1e-3);
  EXPECT_EQ(at(c, r, 32, 32), 1.0f);
  EXPECT_EQ(at(c, r, 5, 5), 0.0f);
}

TEST(Coverage, CombineOperations) {
  const Rect r{0, 0, 30, 30};
  const auto a = rect_subpath(0, 0, 20, 20);
  const auto sq = [&](PathOp op) { return rect_subpath(10, 10, 30, 30, op); };
  struct Case {
    PathOp op;
    float in_a_only, in_both, in_b_only;
  } cases[] = {{PathOp::Combine, 1, 1, 1},
               {PathOp::Subtract, 1, 0, 0},
               {PathOp::Intersect, 0, 1, 0},
               {PathOp::Exclude, 1, 0, 1}};
  for (const auto& cs : cases) {
    for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
      const auto c = cover(path_of({a, sq(cs.op)}, rule), r);
      EXPECT_EQ(at(c, r, 5, 5), cs.in_a_only) << int(cs.op);
      EXPECT_EQ(at(c, r, 15, 15), cs.in_both) << int(cs.op);
      EXPECT_EQ(at(c, r, 25, 25), cs.in_b_only) << int(cs.op);
    }
  }
  // A Join after Subtract is subtracted with it.
  const auto c =
      cover(path_of({a, sq(PathOp::Subtract), rect_subpath(2, 2, 4, 4, PathOp::Join)}), r);
  EXPECT_EQ(at(c, r, 3, 3), 0.0f);
  EXPECT_EQ(at(c, r, 5, 5), 1.0f);
  EXPECT_EQ(at(c, r, 15, 15), 0.0f);
  // Three groups with a fold: (A + B) intersected with C, minus D.
  const auto f = cover(path_of({rect_subpath(0, 0, 10, 30), rect_subpath(20, 0, 30, 30),
                                rect_subpath(0, 0, 30, 15, PathOp::Intersect),
                                rect_subpath(0, 0, 5, 5, PathOp::Subtract)}),
                       r);
  EXPECT_EQ(at(f, r, 2, 2), 0.0f);
  EXPECT_EQ(at(f, r, 7, 7), 1.0f);
  EXPECT_EQ(at(f, r, 25, 7), 1.0f);
  EXPECT_EQ(at(f, r, 15, 7), 0.0f);
  EXPECT_EQ(at(f, r, 25, 20), 0.0f);
}

TEST(Coverage, SameSquareTwice) {
  const Rect r{0, 0, 12, 12};
  const auto s = rect_subpath(2, 2, 10, 10);
  auto joined = s;
  joined.op = PathOp::Join;
  const auto eo = cover(path_of({s, joined}, FillRule::EvenOdd), r);
  EXPECT_EQ(sum(eo), 0.0);
  const auto nz = cover(path_of({s, joined}, FillRule::NonZero), r);
  EXPECT_EQ(at(nz, r, 5, 5), 1.0f);
  EXPECT_EQ(sum(nz), 64.0);
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    const auto two = cover(path_of({s, s}, rule), r);
    EXPECT_EQ(sum(two), 64.0);
  }
}

TEST(Coverage, SelfIntersectingBowTie) {
  // Crossing at (10, 5.37): each triangle keeps its exact area.
  const Rect r{0, 0, 21, 11};
  const doc::Path p = path_of({polygon({{0.3, 0.4}, {20.3, 10.34}, {20.3, 0.4}, {0.3, 10.34}})});
  const auto c = cover(p, r);
  // Two triangles, each base 9.94 and height 10.
  EXPECT_NEAR(sum(c), 9.94 * 10.0, 1e-4);
  const std::vector<doc::Point> left = {{0.3, 0.4}, {10.3, 5.37}, {0.3, 10.34}};
  const std::vector<doc::Point> right = {{20.3, 10.34}, {20.3, 0.4}, {10.3, 5.37}};
  const auto rl = reference(left, r), rr = reference(right, r);
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_NEAR(c[i], rl[i] + rr[i], 2e-6) << i;
  // EvenOdd gives the same for a bow tie.
  const auto e = cover(path_of(p.subpaths, FillRule::EvenOdd), r);
  EXPECT_LT(max_diff(c, e), 1e-6);
}

TEST(Coverage, EdgesOutsideTheRectangle) {
  const doc::Path p = path_of({rect_subpath(-50.5, 0, 3.5, 10)});
  const Rect r{0, 0, 6, 5};
  const auto c = cover(p, r);
  EXPECT_EQ(at(c, r, 0, 2), 1.0f);
  EXPECT_EQ(at(c, r, 2, 2), 1.0f);
  EXPECT_FLOAT_EQ(at(c, r, 3, 2), 0.5f);
  EXPECT_EQ(at(c, r, 4, 2), 0.0f);
  // A slanted edge starting left of the rectangle.
  const doc::Path s = path_of({polygon({{-10, 0}, {10, 20}, {-10, 20}})});
  const Rect r2{0, 0, 12, 20};
  const std::vector<doc::Point> poly = {{-10, 0}, {10, 20}, {-10, 20}};
  EXPECT_LT(max_diff(cover(s, r2), reference(poly, r2)), 2e-6);
  // Edges at or right of x1 affect nothing.
  const auto right = cover(path_of({rect_subpath(6, 0, 9, 5)}), r);
  EXPECT_EQ(sum(right), 0.0);
  // Rows above and below all edges: constant.
  const auto inv =
      cover(path_of({rect_subpath(1, 2, 3, 3)}, FillRule::NonZero, true), Rect{0, 0, 4, 6});
  EXPECT_EQ(inv[0], 1.0f);
  EXPECT_EQ(inv[5 * 4 + 3], 1.0f);
  EXPECT_EQ(inv[2 * 4 + 1], 0.0f);
}

TEST(Coverage, BandedAndThreadCountIndependent) {
  // A wavy ring with many short edges crossing chunk boundaries.
  doc::Subpath outer, inner;
  outer.closed = inner.closed = true;
  for (int i = 0; i < 720; ++i) {
    const double a = i * 2 * std::numbers::pi / 720;
    const double r1 = 900 + 60 * std::sin(a * 37), r2 = 500 + 30 * std::cos(a * 23);
    outer.knots.push_back(corner(1000.3 + r1 * std::cos(a), 990.6 + r1 * std::sin(a)));
    inner.knots.push_back(corner(1000.3 + r2 * std::cos(a), 990.6 + r2 * std::sin(a)));
  }
  const EdgeList l = path_to_edge_list(path_of({outer, inner}, FillRule::EvenOdd), 0.01);
  const Rect big{37, 41, 1991, 1977};
  CoverageBuffer one;
  {
    core::PoolLimit limit(1);
    one = edge_list_to_coverage(l, big);
  }
  const auto many = edge_list_to_coverage(l, big);
  ASSERT_EQ(one, many);
  CoverageBuffer rows(big.area());
  edge_list_rasterize_rows(l, big, rows);
  EXPECT_EQ(rows, many);

  // 33 x 2000 is banded, 32 x 2000 is not: same values either way.
  const Rect r33{0, 400, 2000, 433}, r32{0, 400, 2000, 432};
  const auto c33 = edge_list_to_coverage(l, r33);
  const auto c32 = edge_list_to_coverage(l, r32);
  CoverageBuffer head(c33.begin(), c33.begin() + 32 * 2000);
  EXPECT_EQ(head, c32);
  std::vector<float> wrong(10);
  EXPECT_THROW(edge_list_rasterize_rows(l, r32, wrong), core::ContractViolation);
}

TEST(Coverage, ExtremeCoordinatesStayBounded) {
  const double big = 1e300;
  const doc::Path p = path_of(
      {polygon({{-big, 0.5}, {big, 0.7}, {3, 9}}), polygon({{1, 1}, {2, 1 + 1e-300}, {1e200, 5}})});
  const auto c = cover(p, Rect{0, 0, 6, 10});
  for (float v : c) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

namespace {

// Winding number of a closed polygon around (px, py).
int winding(const std::vector<doc::Point>& poly, double px, double py) {
  int w = 0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const doc::Point a = poly[i], b = poly[(i + 1) % poly.size()];
    if ((a.y <= py) != (b.y <= py)) {
      const double x = a.x + (py - a.y) * (b.x - a.x) / (b.y - a.y);
      if (x > px) w += a.y <= py ? 1 : -1;
    }
  }
  return w;
}

std::vector<doc::Point> star(int p, int q, double cx, double cy, double r) {
  std::vector<doc::Point> pts;
  for (int i = 0; i < p; ++i) {
    const double a = i * q * 2 * std::numbers::pi / p + 0.1;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

doc::Subpath subpath_of(const std::vector<doc::Point>& pts) {
  doc::Subpath sp;
  sp.closed = true;
  for (const auto& p : pts) sp.knots.push_back(corner(p.x, p.y));
  return sp;
}

}  // namespace

TEST(Coverage, SelfCrossingStarAgainstSampling) {
  const auto pts = star(21, 10, 20.2, 19.7, 18);
  const Rect r{0, 0, 40, 40};
  constexpr int S = 32;
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    const auto c = cover(path_of({subpath_of(pts)}, rule), r);
    double total = 0, worst = 0;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 40; ++x) {
        int hits = 0;
        for (int sy = 0; sy < S; ++sy) {
          for (int sx = 0; sx < S; ++sx) {
            const int w = winding(pts, x + (sx + 0.5) / S, y + (sy + 0.5) / S);
            hits += rule == FillRule::NonZero ? w != 0 : (w & 1) != 0;
          }
        }
        const double d = std::abs(at(c, r, x, y) - double(hits) / (S * S));
        total += d;
        worst = std::max(worst, d);
      }
    }
    EXPECT_LT(worst, 0.08) << int(rule);
    EXPECT_LT(total / 1600, 0.003) << int(rule);
  }
}

TEST(Coverage, ManyCrossingEdgesTerminate) {
  // Every edge of {201/100} crosses nearly every other one: rows split until
  // the depth limit. The work stays bounded and values stay in range.
  const auto pts = star(201, 100, 50, 50, 45);
  const Rect r{0, 0, 100, 100};
  const auto nz = cover(path_of({subpath_of(pts)}, FillRule::NonZero), r);
  const auto eo = cover(path_of({subpath_of(pts)}, FillRule::EvenOdd), r);
  for (std::size_t i = 0; i < nz.size(); ++i) {
    ASSERT_GE(eo[i], 0.0f);
    ASSERT_LE(nz[i], 1.0f);
  }
  EXPECT_LT(sum(eo), sum(nz));
}

TEST(Coverage, WindowsAgreeWithTheWholeRaster) {
  // Sub-rectangles see edges left of, right of and across their borders;
  // their values must match the same pixels of a raster over everything.
  auto hole = ellipse_subpath(40, 40, 12, 9);
  hole.op = PathOp::Subtract;
  auto cut = rect_subpath(5, 30, 70, 36, PathOp::Exclude);
  const std::vector<doc::Path> paths = {
      path_of({subpath_of(star(21, 10, 40.2, 39.7, 35))}, FillRule::NonZero),
      path_of({subpath_of(star(21, 10, 40.2, 39.7, 35))}, FillRule::EvenOdd, true),
      path_of({ellipse_subpath(40, 40, 33, 25), hole, cut}),
  };
  const Rect all{0, 0, 80, 80};
  for (const auto& p : paths) {
    const auto full = cover(p, all);
    for (const Rect w :
         {Rect{30, 20, 41, 60}, Rect{0, 37, 80, 44}, Rect{57, 3, 80, 79}, Rect{39, 39, 40, 40}}) {
      const auto part = cover(p, w);
      for (int y = w.y0; y < w.y1; ++y) {
        for (int x = w.x0; x < w.x1; ++x) {
          ASSERT_NEAR(at(part, w, x, y), at(full, all, x, y), 2e-6) << x << "," << y;
        }
      }
    }
  }
}
