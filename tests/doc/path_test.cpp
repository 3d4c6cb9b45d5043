#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/path.h"

using namespace av::doc;

namespace {

Knot corner(double x, double y) {
  return Knot{{x, y}, {x, y}, {x, y}, false};
}

Subpath open_subpath(std::initializer_list<Knot> knots) {
  Subpath s;
  s.knots = knots;
  return s;
}

}  // namespace

TEST(PathBounds, NoneWithoutKnotsAndDegenerateForOneCorner) {
  Path empty;
  EXPECT_FALSE(path_bounds(empty).has_value());
  empty.subpaths.resize(3);  // subpaths without knots
  EXPECT_FALSE(path_bounds(empty).has_value());

  Path one;
  one.subpaths.push_back(Subpath{});
  one.subpaths.push_back(open_subpath({corner(4, 7)}));
  EXPECT_EQ(path_bounds(one), (PathBounds{4, 7, 4, 7}));
}

TEST(PathBounds, HandlesWidenTheBoxAndNanIsIgnored) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Path p;
  Knot k = corner(10, 10);
  k.out_ctrl = {500, -40};  // a handle far outside the curve
  p.subpaths.push_back(open_subpath({k, corner(20, 30)}));
  p.subpaths.push_back(open_subpath({Knot{{nan, 5}, {nan, 5}, {nan, 5}, false}}));
  EXPECT_EQ(path_bounds(p), (PathBounds{10, -40, 500, 30}));

  // Every x NaN: that bound is NaN, the y bounds are real.
  Path all_nan;
  all_nan.subpaths.push_back(open_subpath({Knot{{nan, 1}, {nan, 2}, {nan, 3}, false}}));
  auto b = path_bounds(all_nan);
  ASSERT_TRUE(b.has_value());
  EXPECT_TRUE(std::isnan(b->x0) && std::isnan(b->x1));
  EXPECT_EQ(b->y0, 1);
  EXPECT_EQ(b->y1, 3);
}

TEST(PathTransformed, TranslatesAndMirrorsWithoutReorderingKnots) {
  Path p;
  p.fill_rule = FillRule::EvenOdd;
  p.inverted = true;
  Knot a{{1, 2}, {0, 2}, {3, 4}, true};
  Subpath s = open_subpath({a, corner(5, 6)});
  s.closed = true;
  s.op = PathOp::Exclude;
  p.subpaths.push_back(s);

  Path moved = path_transformed(p, Affine{{1, 0, 0, 1, 10, -5}});
  EXPECT_EQ(moved.subpaths[0].knots[0].anchor, (Point{11, -3}));
  EXPECT_EQ(moved.subpaths[0].knots[0].in_ctrl, (Point{10, -3}));
  EXPECT_EQ(moved.subpaths[0].knots[0].out_ctrl, (Point{13, -1}));
  EXPECT_TRUE(moved.subpaths[0].knots[0].smooth);
  EXPECT_TRUE(moved.subpaths[0].closed);
  EXPECT_EQ(moved.subpaths[0].op, PathOp::Exclude);
  EXPECT_EQ(moved.fill_rule, FillRule::EvenOdd);
  EXPECT_TRUE(moved.inverted);

  Path mirrored = path_transformed(p, Affine{{-1, 0, 0, 1, 0, 0}});
  EXPECT_EQ(mirrored.subpaths[0].knots[0].anchor, (Point{-1, 2}));
  EXPECT_EQ(mirrored.subpaths[0].knots[1].anchor, (Point{-5, 6}));
  // The original is untouched.
  EXPECT_EQ(p.subpaths[0].knots[0].anchor, (Point{1, 2}));
}

TEST(SubpathSegments, OpenClosedAndShort) {
  Knot k0{{0, 0}, {0, 0}, {1, 0}, false};
  Knot k1{{10, 0}, {9, 0}, {11, 1}, false};
  Knot k2{{10, 10}, {10, 9}, {9, 10}, false};
  Subpath s = open_subpath({k0, k1, k2});
  auto open = subpath_segments(s);
  ASSERT_EQ(open.size(), 2u);
  EXPECT_EQ(open[0], (CubicSegment{{0, 0}, {1, 0}, {9, 0}, {10, 0}}));
  EXPECT_EQ(open[1], (CubicSegment{{10, 0}, {11, 1}, {10, 9}, {10, 10}}));

  s.closed = true;
  auto closed = subpath_segments(s);
  ASSERT_EQ(closed.size(), 3u);
  EXPECT_EQ(closed[2], (CubicSegment{{10, 10}, {9, 10}, {0, 0}, {0, 0}}));

  Subpath single = open_subpath({k0});
  single.closed = true;
  EXPECT_TRUE(subpath_segments(single).empty());
  EXPECT_TRUE(subpath_segments(Subpath{}).empty());
}

TEST(PathTextForm, DistinguishesValuesAndIsStable) {
  Path p;
  p.subpaths.push_back(open_subpath({corner(1, 2), corner(3, 4)}));
  Path q = p;
  EXPECT_EQ(to_text(p), to_text(q));
  q.subpaths[0].knots[1].smooth = true;
  EXPECT_NE(to_text(p), to_text(q));
  q = p;
  q.subpaths[0].knots[1].anchor.x = std::nextafter(3.0, 4.0);
  EXPECT_NE(to_text(p), to_text(q));
  q = p;
  q.subpaths[0].op = PathOp::Join;
  EXPECT_NE(to_text(p), to_text(q));
  EXPECT_NE(to_text(p).find("op=Combine"), std::string::npos);
  // 0.0 and -0.0 are equal values and give one text.
  Path z1, z2;
  z1.subpaths.push_back(open_subpath({corner(0.0, 0.0)}));
  z2.subpaths.push_back(open_subpath({corner(-0.0, 0.0)}));
  EXPECT_EQ(z1, z2);
  EXPECT_EQ(to_text(z1), to_text(z2));
}

TEST(LiveShapeTextForm, VariantsAreDistinct) {
  LiveShape rect{LiveShape::Rect{{0, 0, 10, 10}, {0, 0, 0, 0}}};
  LiveShape ellipse{LiveShape::Ellipse{{0, 0, 10, 10}}};
  LiveShape star{LiveShape::Polygon{{0, 0, 10, 10}, 5, 0.5}};
  LiveShape line{LiveShape::Line{{0, 0}, {10, 10}, 1}};
  EXPECT_EQ(rect.kind(), LiveShape::Kind::Rect);
  EXPECT_EQ(line.kind(), LiveShape::Kind::Line);
  EXPECT_NE(to_text(rect), to_text(ellipse));
  EXPECT_EQ(to_text(star), "Polygon{rect=(0,0,10,10),sides=5,star_ratio=0.5}");
  EXPECT_NE(to_text(line), to_text(rect));
}

TEST(PathEquality, NanNeverEqual) {
  Path p;
  p.subpaths.push_back(open_subpath({corner(std::numeric_limits<double>::quiet_NaN(), 0)}));
  Path copy = p;
  EXPECT_FALSE(p == copy);
}
