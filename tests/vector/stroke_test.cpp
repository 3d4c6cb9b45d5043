#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "vector/stroke.h"

using namespace av;
using namespace av::vector;

namespace {

FlatSubpath flat(std::vector<doc::Point> pts, bool closed = false,
                 std::vector<std::uint8_t> flags = {}) {
  FlatSubpath f;
  f.points = std::move(pts);
  f.knot_flags = flags.empty() ? std::vector<std::uint8_t>(f.points.size(), 1) : std::move(flags);
  f.closed = closed;
  return f;
}

StrokeGeometry geom(double width, doc::LineCap cap = doc::LineCap::Butt,
                    doc::LineJoin join = doc::LineJoin::Miter, double miter = 4.0) {
  StrokeGeometry g;
  g.width = width;
  g.cap = cap;
  g.join = join;
  g.miter_limit = miter;
  return g;
}

double area(const OutlinePolygon& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto& u = p[i];
    const auto& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

std::vector<OutlinePolygon> stroke(const FlatSubpath& f, const StrokeGeometry& g) {
  return stroke_polylines(std::span<const FlatSubpath>(&f, 1), g, 0.01);
}

}  // namespace

TEST(Stroke, InvalidWidthsGiveNothing) {
  const auto line = flat({{0, 0}, {10, 0}});
  for (double w : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(stroke(line, geom(w, doc::LineCap::Round)).empty()) << w;
  }
}

TEST(Stroke, StraightLineAndCaps) {
  const auto line = flat({{0, 0}, {10, 0}});
  const auto butt = stroke(line, geom(4));
  ASSERT_EQ(butt.size(), 1u);
  EXPECT_NEAR(area(butt[0]), 40.0, 1e-12);
  for (const auto& p : butt[0]) EXPECT_EQ(std::abs(p.y), 2.0);
  const auto square = stroke(line, geom(4, doc::LineCap::Square));
  ASSERT_EQ(square.size(), 3u);
  double total = 0;
  for (const auto& p : square) total += area(p);
  EXPECT_NEAR(total, 40.0 + 2 * 8.0, 1e-12);
  const auto round = stroke(line, geom(4, doc::LineCap::Round));
  ASSERT_EQ(round.size(), 3u);
  // Circle polygons have the area of the circle.
  EXPECT_NEAR(area(round[1]), std::numbers::pi * 4, 1e-9);
  for (const auto& p : round) EXPECT_GT(area(p), 0.0);
}

TEST(Stroke, DotsFromCoincidentPoints) {
  const auto dot = flat({{5, 5}, {5, 5}});
  EXPECT_TRUE(stroke(dot, geom(2)).empty());
  const auto sq = stroke(dot, geom(2, doc::LineCap::Square));
  ASSERT_EQ(sq.size(), 1u);
  EXPECT_NEAR(area(sq[0]), 4.0, 1e-12);
  const auto rd = stroke(dot, geom(2, doc::LineCap::Round));
  ASSERT_EQ(rd.size(), 1u);
  EXPECT_GE(rd[0].size(), 8u);
  // A closed polyline of two distinct points is stroked as an open one.
  const auto two = stroke(flat({{0, 0}, {10, 0}}, true), geom(2, doc::LineCap::Square));
  EXPECT_EQ(two.size(), 3u);
}

TEST(Stroke, CirclePolygonVertexCount) {
  const auto c = circle_polygon({0, 0}, 10, 0.01);
  EXPECT_EQ(c.size(), 71u);
  EXPECT_NEAR(area(c), std::numbers::pi * 100, 1e-9);
  EXPECT_EQ(circle_polygon({0, 0}, 0.005, 0.01).size(), 8u);
  EXPECT_LE(circle_polygon({0, 0}, 1e9, 0.01).size(), 629u);
  EXPECT_LE(circle_polygon({0, 0}, 10, std::numeric_limits<double>::quiet_NaN()).size(), 629u);
}

TEST(Stroke, Dashing) {
  const auto line = flat({{0, 0}, {10, 0}});
  struct Case {
    std::vector<double> dashes;
    double offset;
    std::vector<std::pair<double, double>> pieces;
  } cases[] = {
      {{4, 2}, 0, {{0, 4}, {6, 10}}},
      {{4, 2}, 1, {{0, 3}, {5, 9}}},
      {{4, 2}, -5, {{0, 3}, {5, 9}}},  // -5 mod 6 = 1
      {{3}, 0, {{0, 3}, {6, 9}}},
      // Repeated to [2, 0, 1, 2, 0, 1]; a zero gap splits, a zero dash is a dot.
      {{2, 0, 1}, 0, {{0, 2}, {2, 3}, {5, 5}, {6, 8}, {8, 9}}},
  };
  for (const auto& c : cases) {
    const auto pieces = dash_polyline(line, c.dashes, c.offset);
    ASSERT_EQ(pieces.size(), c.pieces.size()) << c.offset;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      EXPECT_FALSE(pieces[i].closed);
      EXPECT_NEAR(pieces[i].points.front().x, c.pieces[i].first, 1e-12);
      EXPECT_NEAR(pieces[i].points.back().x, c.pieces[i].second, 1e-12);
      EXPECT_EQ(pieces[i].knot_flags.front(), 1);
    }
  }
  // Only zeros or negatives: solid.
  StrokeGeometry g = geom(2);
  g.dashes = {0, -3};
  EXPECT_EQ(stroke(line, g).size(), 1u);
  // Closed polylines walk their closing edge too.
  const auto sq = flat({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true);
  const auto sp = dash_polyline(sq, std::vector<double>{3, 1}, 2);
  ASSERT_EQ(sp.size(), 5u);
  EXPECT_EQ(sp[4].points.front(), (doc::Point{0, 2}));
  EXPECT_EQ(sp[4].points.back(), (doc::Point{0, 0}));
  // Corners keep their knot flags inside a piece.
  ASSERT_EQ(sp[1].points.size(), 3u);
  EXPECT_EQ(sp[1].points[1], (doc::Point{4, 0}));
}

TEST(Stroke, ZeroLengthDashesMakeDots) {
  const auto line = flat({{0, 0}, {10, 0}});
  StrokeGeometry g = geom(2, doc::LineCap::Round);
  g.dashes = {0, 5};
  const auto dots = stroke(line, g);
  ASSERT_EQ(dots.size(), 2u);  // at 0 and 5 (10 is the pattern's next start)
  for (const auto& d : dots) EXPECT_NEAR(area(d), std::numbers::pi, 1e-9);
  g.cap = doc::LineCap::Butt;
  EXPECT_TRUE(stroke(line, g).empty());
}

TEST(Stroke, MiterLimitAtKnots) {
  const auto corner = flat({{0, 0}, {10, 0}, {10, 10}});
  const auto quad = stroke(corner, geom(2, doc::LineCap::Butt, doc::LineJoin::Miter, 1.5));
  ASSERT_EQ(quad.size(), 3u);  // ribbon, join, ribbon
  EXPECT_EQ(quad[1].size(), 4u);
  const auto bevel = stroke(corner, geom(2, doc::LineCap::Butt, doc::LineJoin::Miter, 1.4));
  ASSERT_EQ(bevel.size(), 3u);
  EXPECT_EQ(bevel[1].size(), 3u);
  const auto b = stroke(corner, geom(2, doc::LineCap::Butt, doc::LineJoin::Bevel));
  EXPECT_EQ(b[1].size(), 3u);
  const auto r = stroke(corner, geom(2, doc::LineCap::Butt, doc::LineJoin::Round));
  // A quarter disc of radius 1.
  EXPECT_NEAR(area(r[1]), std::numbers::pi / 4, 3e-3);
}

TEST(Stroke, CurveSamplesAbsorbSmallTurns) {
  const double a = 20.0 * std::numbers::pi / 180.0;
  const auto turn = [&](double edge) {
    return flat({{0, 0}, {edge, 0}, {edge + edge * std::cos(a), edge * std::sin(a)}}, false,
                {1, 0, 1});
  };
  const auto smooth = stroke(turn(50), geom(2));
  EXPECT_EQ(smooth.size(), 1u);  // one ribbon
  // Overhang hw tan(10 degrees) = 0.176 with hw = 1: edges of 0.3 are too short.
  const auto hard = stroke(turn(0.3), geom(2, doc::LineCap::Butt, doc::LineJoin::Miter, 1.0));
  ASSERT_EQ(hard.size(), 3u);
  EXPECT_EQ(hard[1].size(), 4u);  // a miter without limit at a curve sample
  // More than 25 degrees at a curve sample is always hard.
  const double b = 30.0 * std::numbers::pi / 180.0;
  const auto sharp =
      flat({{0, 0}, {50, 0}, {50 + 50 * std::cos(b), 50 * std::sin(b)}}, false, {1, 0, 1});
  EXPECT_EQ(stroke(sharp, geom(2)).size(), 3u);
  // At a knot, any turn ends the ribbon.
  const auto knot = flat({{0, 0}, {50, 0}, {100, 1}});
  EXPECT_EQ(stroke(knot, geom(2)).size(), 3u);
}

TEST(Stroke, ReversalAtKnot) {
  const auto back = flat({{0, 0}, {10, 0}, {5, 0}});
  const auto r = stroke(back, geom(2, doc::LineCap::Butt, doc::LineJoin::Round));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_NEAR(area(r[1]), std::numbers::pi / 2, 3e-3);  // half disc
  const auto m = stroke(back, geom(2, doc::LineCap::Butt, doc::LineJoin::Miter));
  EXPECT_EQ(m.size(), 2u);  // degenerate fallback triangle dropped
}

TEST(Stroke, ClosedPolylinesGetJoinsEverywhere) {
  const auto sq = flat({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
  const auto o = stroke(sq, geom(2, doc::LineCap::Round, doc::LineJoin::Miter));
  EXPECT_EQ(o.size(), 8u);  // four ribbons, four miter joins, no caps
  for (const auto& p : o) EXPECT_GT(area(p), 0.0);
}

TEST(Stroke, HostileDashesStayBounded) {
  const auto line = flat({{0, 0}, {1000, 0}});
  StrokeGeometry g = geom(1, doc::LineCap::Round);
  g.dashes = {1e-4, 1e-4};
  const auto out = stroke(line, g);
  std::size_t pts = 0;
  for (const auto& p : out) pts += p.size();
  EXPECT_LE(pts, kStrokePointBudget);
  g.dashes = {1e-4, std::numeric_limits<double>::infinity()};
  EXPECT_LE(stroke(line, g).size(), 3u);
  g.dashes = {std::numeric_limits<double>::quiet_NaN(), 2};
  g.dash_offset = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(stroke(line, g).empty());
}
