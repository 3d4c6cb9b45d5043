#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_paths.h"
#include "vector/edit.h"
#include "vector/shapes.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<doc::Subpath> two_squares() {
  return {rect_subpath(0, 0, 10, 10), rect_subpath(20, 0, 30, 10)};
}

}  // namespace

TEST(HitTest, PriorityAndTies) {
  auto sps = two_squares();
  sps[0].knots[1].out_ctrl = {11, 1};  // a handle right next to anchor (10, 0)
  const std::vector<HandleRef> shown = {{{0, 1}, 1}};
  EXPECT_EQ(path_hit_test(sps, 10.6, 0.6, 2.0, shown).hit,
            (decltype(PathHit::hit)(PathHit::Handle{0, 1, 1})));
  EXPECT_EQ(path_hit_test(sps, 10.6, 0.6, 2.0, {}).hit,
            (decltype(PathHit::hit)(PathHit::Anchor{0, 1})));
  // Equal distances: the lower subpath, then the lower knot.
  EXPECT_EQ(path_hit_test(sps, 15, 0, 5.0, {}).hit,
            (decltype(PathHit::hit)(PathHit::Anchor{0, 1})));
  // Exactly at the tolerance hits; a hair beyond does not.
  EXPECT_EQ(path_hit_test(sps, 10, -3, 3.0, {}).hit,
            (decltype(PathHit::hit)(PathHit::Anchor{0, 1})));
  EXPECT_EQ(path_hit_test(sps, 10, -3.0000001, 3.0, {}).hit,
            (decltype(PathHit::hit)(PathHit::None{})));
  // Missing candidates are skipped; NaN tolerance hits nothing.
  EXPECT_EQ(path_hit_test(sps, 0, 0, 1.0, {{{5, 0}, 0}}).hit,
            (decltype(PathHit::hit)(PathHit::Anchor{0, 0})));
  EXPECT_EQ(path_hit_test(sps, 0, 0, kNaN, {}).hit, (decltype(PathHit::hit)(PathHit::None{})));
  // Segments: on a straight segment t is a multiple of 1/512 near the foot;
  // the closing segment carries the last knot's index.
  const PathHit seg = path_hit_test(sps, 4.3, 0.5, 1.0, {});
  const auto* s = std::get_if<PathHit::Segment>(&seg.hit);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->segment, 0u);
  EXPECT_EQ(std::fmod(s->t * 512, 1.0), 0.0);
  // Handles on the anchors: x(t) = 10 (3t^2 - 2t^3), within one fine step of 4.3.
  EXPECT_NEAR(10 * (3 * s->t * s->t - 2 * s->t * s->t * s->t), 4.3, 15.0 / 512);
  const PathHit close = path_hit_test(sps, 0.4, 5, 1.0, {});
  const auto* c = std::get_if<PathHit::Segment>(&close.hit);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->segment, 3u);
}

TEST(HitTest, MarqueeSelection) {
  const auto sps = two_squares();
  const auto a = path_knots_in_rect(sps, 25, 12, 5, -1);
  const auto b = path_knots_in_rect(sps, 5, -1, 25, 12);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, (std::vector<KnotRef>{{0, 1}, {0, 2}, {1, 0}, {1, 3}}));
  EXPECT_EQ(path_knots_in_rect(sps, 10, 0, 10, 0), (std::vector<KnotRef>{{0, 1}}));  // border
  EXPECT_EQ(path_knots_in_rect(sps, kNaN, 0, 10, 0), (std::vector<KnotRef>{{0, 1}}));
  EXPECT_EQ(subpath_knot_refs(sps, 1).size(), 4u);
  EXPECT_TRUE(subpath_knot_refs(sps, 2).empty());
}

TEST(KnotEdits, MoveKnots) {
  auto sps = two_squares();
  ASSERT_TRUE(path_move_knots(sps, {{0, 1}, {0, 1}, {1, 0}}, 2, 3).ok());
  EXPECT_EQ(sps[0].knots[1].anchor, (doc::Point{12, 3}));
  EXPECT_EQ(sps[0].knots[1].out_ctrl, (doc::Point{12, 3}));
  EXPECT_EQ(sps[1].knots[0].in_ctrl, (doc::Point{22, 3}));
  const auto before = sps;
  const auto bad = path_move_knots(sps, {{0, 0}, {1, 9}}, 5, 5);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message, "no knot 9 in subpath 1");
  EXPECT_EQ(sps, before);
}

TEST(KnotEdits, SetHandle) {
  auto sps = std::vector<doc::Subpath>{ellipse_subpath(0, 0, 10, 10)};
  // Top knot (0, -10), handles at (-k10, -10) and (+k10, -10).
  ASSERT_TRUE(path_set_handle(sps, {0, 0}, 1, 0, -6, false).ok());  // straight down, length 4
  const auto& k = sps[0].knots[0];
  EXPECT_NEAR(k.in_ctrl.x, 0, 1e-12);
  EXPECT_NEAR(k.in_ctrl.y, -10 - kArcHandle * 10, 1e-12);  // kept its length
  EXPECT_TRUE(k.smooth);
  ASSERT_TRUE(path_set_handle(sps, {0, 0}, 0, 3, -10, true).ok());
  EXPECT_FALSE(sps[0].knots[0].smooth);
  EXPECT_EQ(sps[0].knots[0].out_ctrl, (doc::Point{0, -6}));
  // A retracted opposite handle stays on the anchor.
  auto sq = std::vector<doc::Subpath>{rect_subpath(0, 0, 10, 10)};
  sq[0].knots[0].smooth = true;
  ASSERT_TRUE(path_set_handle(sq, {0, 0}, 1, 3, 3, false).ok());
  EXPECT_EQ(sq[0].knots[0].in_ctrl, (doc::Point{0, 0}));
  EXPECT_EQ(path_set_handle(sq, {0, 4}, 1, 3, 3, false).error().message, "no knot 4 in subpath 0");
}

TEST(KnotEdits, BendSegment) {
  // A curved segment: the point at t moves by exactly the delta.
  auto sps = std::vector<doc::Subpath>{polygon({{0, 0}, {30, 0}}, false)};
  sps[0].knots[0].out_ctrl = {10, 5};
  sps[0].knots[1].in_ctrl = {20, 5};
  const auto point_at = [&](double t) {
    const auto seg = doc::subpath_segments(sps[0])[0];
    const double mt = 1 - t;
    return doc::Point{mt * mt * mt * seg.p0.x + 3 * mt * mt * t * seg.c1.x +
                          3 * mt * t * t * seg.c2.x + t * t * t * seg.p3.x,
                      mt * mt * mt * seg.p0.y + 3 * mt * mt * t * seg.c1.y +
                          3 * mt * t * t * seg.c2.y + t * t * t * seg.p3.y};
  };
  struct Case {
    double t, effective;
  } cases[] = {{0.3, 0.3}, {0.0, 0.05}, {kNaN, 0.5}, {1.0, 0.95}};
  for (const auto& c : cases) {
    const doc::Point before = point_at(c.effective);
    ASSERT_TRUE(path_bend_segment(sps, {0, 0}, c.t, 2, -3).ok());
    const doc::Point after = point_at(c.effective);
    EXPECT_NEAR(after.x - before.x, 2, 1e-9) << c.t;
    EXPECT_NEAR(after.y - before.y, -3, 1e-9) << c.t;
  }
  // Straight segment: both knots translate.
  auto sq = std::vector<doc::Subpath>{rect_subpath(0, 0, 10, 10)};
  ASSERT_TRUE(path_bend_segment(sq, {0, 0}, 0.5, 1, 1).ok());
  EXPECT_EQ(sq[0].knots[0].anchor, (doc::Point{1, 1}));
  EXPECT_EQ(sq[0].knots[1].anchor, (doc::Point{11, 1}));
  // The closing segment of a closed subpath bends; an open one has none.
  ASSERT_TRUE(path_bend_segment(sq, {0, 3}, 0.5, 1, 0).ok());
  EXPECT_EQ(sq[0].knots[0].anchor, (doc::Point{2, 1}));
  EXPECT_EQ(path_bend_segment(sps, {0, 1}, 0.5, 1, 1).error().message,
            "no segment leaves knot 1 of subpath 0");
  EXPECT_EQ(path_bend_segment(sps, {0, 7}, 0.5, 1, 1).error().message,
            "no segment leaves knot 7 of subpath 0");
  EXPECT_EQ(path_bend_segment(sps, {3, 0}, 0.5, 1, 1).error().message, "no subpath 3");
  // Smooth knots keep their handles collinear.
  auto el = std::vector<doc::Subpath>{ellipse_subpath(0, 0, 10, 10)};
  ASSERT_TRUE(path_bend_segment(el, {0, 0}, 0.5, 3, 3).ok());
  const auto& k = el[0].knots[0];
  const double cr = (k.out_ctrl.x - k.anchor.x) * (k.in_ctrl.y - k.anchor.y) -
                    (k.out_ctrl.y - k.anchor.y) * (k.in_ctrl.x - k.anchor.x);
  EXPECT_NEAR(cr, 0, 1e-9);
}

TEST(KnotEdits, ConvertKnot) {
  auto sps = two_squares();
  ASSERT_TRUE(path_convert_knot(sps, {0, 0}, doc::Point{3, 4}).ok());
  EXPECT_EQ(sps[0].knots[0].out_ctrl, (doc::Point{3, 4}));
  EXPECT_EQ(sps[0].knots[0].in_ctrl, (doc::Point{-3, -4}));
  EXPECT_TRUE(sps[0].knots[0].smooth);
  ASSERT_TRUE(path_convert_knot(sps, {0, 0}, std::nullopt).ok());
  EXPECT_EQ(sps[0].knots[0].out_ctrl, (doc::Point{0, 0}));
  EXPECT_FALSE(sps[0].knots[0].smooth);
  EXPECT_FALSE(path_convert_knot(sps, {2, 0}, std::nullopt).ok());
}

TEST(ShapeBuilders, RoundedRectangles) {
  struct Case {
    double w, h;
    std::array<double, 4> radii;
    std::size_t knots;
  } cases[] = {
      {100, 50, {10, 10, 10, 10}, 8}, {100, 50, {25, 25, 25, 25}, 6},
      {100, 50, {30, 30, 30, 30}, 6}, {40, 40, {20, 20, 20, 20}, 4},
      {100, 50, {0, 20, 0, 0}, 5},    {100, 50, {0, -3, kNaN, 0}, 4},
  };
  for (const auto& c : cases) {
    const auto p = shape_rounded_rect_path(5, 7, c.w, c.h, c.radii);
    ASSERT_EQ(p.subpaths.size(), 1u);
    EXPECT_TRUE(p.subpaths[0].closed);
    EXPECT_EQ(p.subpaths[0].op, doc::PathOp::Combine);
    EXPECT_EQ(p.fill_rule, doc::FillRule::NonZero);
    EXPECT_FALSE(p.inverted);
    EXPECT_EQ(p.subpaths[0].knots.size(), c.knots) << c.radii[0] << "," << c.radii[1];
    for (const auto& k : p.subpaths[0].knots) EXPECT_FALSE(k.smooth);
  }
  // Radii 30 on 100 x 50 scale by 50/60 to 25.
  const auto s = shape_rounded_rect_path(0, 0, 100, 50, {30, 30, 30, 30});
  EXPECT_EQ(s.subpaths[0].knots[0].anchor, (doc::Point{25, 0}));
  // One corner rounded: three corners plus the two tangent knots, clockwise.
  const auto one = shape_rounded_rect_path(0, 0, 100, 50, {0, 20, 0, 0});
  EXPECT_EQ(one.subpaths[0].knots[1].anchor, (doc::Point{80, 0}));
  EXPECT_EQ(one.subpaths[0].knots[1].out_ctrl, (doc::Point{80 + kArcHandle * 20, 0}));
  EXPECT_EQ(one.subpaths[0].knots[2].anchor, (doc::Point{100, 20}));
  // A negative width gives the positive rectangle.
  EXPECT_EQ(shape_rounded_rect_path(0, 0, -10, 5, {0, 0, 0, 0}), shape_rect_path(0, 0, 10, 5));
  // The circle from a square: the side shared by two arcs keeps both handles.
  const auto circ = shape_rounded_rect_path(0, 0, 40, 40, {20, 20, 20, 20});
  const auto& top = circ.subpaths[0].knots[0];
  EXPECT_EQ(top.anchor, (doc::Point{20, 0}));
  EXPECT_EQ(top.in_ctrl, (doc::Point{20 - kArcHandle * 20, 0}));
  EXPECT_EQ(top.out_ctrl, (doc::Point{20 + kArcHandle * 20, 0}));
}

TEST(ShapeBuilders, EllipsePolygonLine) {
  const auto e = shape_ellipse_path(0, 0, 20, 10);
  ASSERT_EQ(e.subpaths[0].knots.size(), 4u);
  EXPECT_EQ(e.subpaths[0].knots[1].anchor, (doc::Point{20, 5}));
  EXPECT_EQ(e.subpaths[0].knots[1].out_ctrl, (doc::Point{20, 5 + kArcHandle * 5}));
  EXPECT_TRUE(e.subpaths[0].knots[3].smooth);
  struct Case {
    std::uint32_t sides;
    double ratio;
    std::size_t knots;
  } cases[] = {{0, 0, 3}, {1, 0.3, 6}, {2, 1.0, 3}, {250, 0, 100}, {5, 0.5, 10}, {6, 1.5, 6}};
  for (const auto& c : cases) {
    EXPECT_EQ(shape_polygon_path(0, 0, 10, 10, c.sides, c.ratio).subpaths[0].knots.size(), c.knots);
  }
  const auto star = shape_polygon_path(0, 0, 20, 20, 5, 0.5);
  EXPECT_NEAR(star.subpaths[0].knots[0].anchor.x, 10, 1e-12);
  EXPECT_NEAR(star.subpaths[0].knots[0].anchor.y, 0, 1e-12);
  const auto inner = star.subpaths[0].knots[1].anchor;
  EXPECT_NEAR(std::hypot(inner.x - 10, inner.y - 10), 5, 1e-12);
  const auto line = shape_line_path({0, 0}, {10, 0}, 4);
  std::vector<doc::Point> pts;
  for (const auto& k : line.subpaths[0].knots) pts.push_back(k.anchor);
  EXPECT_EQ(pts, (std::vector<doc::Point>{{0, 2}, {10, 2}, {10, -2}, {0, -2}}));
  const auto dot = shape_line_path({3, 3}, {3, 3}, 4);
  EXPECT_EQ(dot.subpaths[0].knots[0].anchor, (doc::Point{3, 5}));
  EXPECT_EQ(dot.subpaths[0].knots[3].anchor, (doc::Point{3, 1}));
  EXPECT_EQ(shape_line_path({0, 0}, {10, 0}, kNaN).subpaths[0].knots[0].anchor, (doc::Point{0, 0}));
  // Dispatch.
  doc::LiveShape ls{doc::LiveShape::Polygon{{0, 0, 10, 10}, 7, 0.0}};
  EXPECT_EQ(live_shape_to_path(ls).subpaths[0].knots.size(), 7u);
  ls.shape = doc::LiveShape::Line{{0, 0}, {10, 0}, 4};
  EXPECT_EQ(live_shape_to_path(ls), line);
}
