#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "test_paths.h"
#include "vector/flatten.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;

namespace {

std::size_t count_flags(const FlatSubpath& f, std::uint8_t v) {
  std::size_t n = 0;
  for (auto b : f.knot_flags) n += b == v;
  return n;
}

void expect_invariants(const FlatSubpath& f) {
  ASSERT_EQ(f.points.size(), f.knot_flags.size());
  if (!f.points.empty()) {
    EXPECT_EQ(f.knot_flags[0], 1);
  }
  for (std::size_t i = 1; i < f.points.size(); ++i) {
    EXPECT_FALSE(std::abs(f.points[i].x - f.points[i - 1].x) < 1e-12 &&
                 std::abs(f.points[i].y - f.points[i - 1].y) < 1e-12)
        << "duplicate at " << i;
  }
}

}  // namespace

TEST(SubpathFlatten, StraightAndDegenerateSubpaths) {
  doc::Subpath empty;
  empty.closed = true;
  const FlatSubpath e = subpath_flatten(empty, 0.01);
  EXPECT_TRUE(e.points.empty());
  EXPECT_TRUE(e.closed);

  const FlatSubpath one = subpath_flatten(polygon({{3, 4}}, false), 0.01);
  ASSERT_EQ(one.points.size(), 1u);
  EXPECT_EQ(one.knot_flags[0], 1);

  const FlatSubpath sq = subpath_flatten(rect_subpath(0, 0, 10, 5), 0.01);
  ASSERT_EQ(sq.points.size(), 4u);
  EXPECT_EQ(count_flags(sq, 1), 4u);
  EXPECT_TRUE(sq.closed);
  EXPECT_EQ(sq.points[2], (doc::Point{10, 5}));

  // The last knot repeats the first: the duplicate goes.
  const FlatSubpath dup = subpath_flatten(polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), 0.01);
  EXPECT_EQ(dup.points.size(), 3u);

  // A segment whose four points coincide adds nothing but marks a knot.
  doc::Subpath coincide = polygon({{0, 0}, {5, 5}}, false);
  coincide.knots[0].out_ctrl = {2, 8};  // a curve ending at ...
  coincide.knots.push_back(corner(5, 5));
  const FlatSubpath c = subpath_flatten(coincide, 0.01);
  expect_invariants(c);
  EXPECT_EQ(c.points.back(), (doc::Point{5, 5}));
  EXPECT_EQ(c.knot_flags.back(), 1);
}

TEST(SubpathFlatten, StraightnessThresholds) {
  struct Case {
    double proj;  // projection parameter of the second control point
    bool straight;
  } cases[] = {{1.0000000005, true}, {1.00001, false}, {-0.5e-9, true}, {-1e-6, false}};
  for (const auto& c : cases) {
    doc::Subpath sp = polygon({{0, 0}, {100, 0}}, false);
    sp.knots[1].in_ctrl = {100 * c.proj, 0};
    sp.knots[0].out_ctrl = {100 * c.proj, 0};
    const FlatSubpath f = subpath_flatten(sp, 0.01);
    EXPECT_EQ(f.points.size() == 2, c.straight) << c.proj;
  }
  // Off the chord by more than 1e-9: curved.
  doc::Subpath bent = polygon({{0, 0}, {100, 0}}, false);
  bent.knots[0].out_ctrl = {30, 1e-8};
  EXPECT_GT(subpath_flatten(bent, 0.01).points.size(), 2u);
}

TEST(SubpathFlatten, CurveSampling) {
  // Ellipse: only the anchors are knots.
  const FlatSubpath el = subpath_flatten(ellipse_subpath(100, 100, 80, 50), 0.01);
  expect_invariants(el);
  EXPECT_TRUE(el.closed);
  EXPECT_EQ(count_flags(el, 1), 4u);
  EXPECT_GT(count_flags(el, 0), 40u);
  // Sample points stay within the tolerance of the true curve.
  for (std::size_t i = 0; i + 1 < el.points.size(); ++i) {
    const auto& a = el.points[i];
    const auto& b = el.points[i + 1];
    const double mx = (a.x + b.x) / 2 - 100, my = (a.y + b.y) / 2 - 100;
    const double r = std::sqrt(mx * mx / (80.0 * 80.0) + my * my / (50.0 * 50.0));
    EXPECT_GT(r, 1 - 0.02 / 50) << i;
  }

  // The count follows n = ceil(sqrt(0.75 dd / tol)).
  doc::Subpath arc = polygon({{0, 0}, {100, 0}}, false);
  arc.knots[0].out_ctrl = {0, 50};
  arc.knots[1].in_ctrl = {100, 50};
  // dd = |p0 - 2 c1 + c2| = |(100, -50)| ; tol = 0.01
  const double dd = std::sqrt(100.0 * 100.0 + 50.0 * 50.0);
  const auto n = static_cast<std::size_t>(std::ceil(std::sqrt(0.75 * dd / 0.01)));
  const FlatSubpath f = subpath_flatten(arc, 0.01);
  EXPECT_EQ(f.points.size(), n + 1);
  EXPECT_EQ(count_flags(f, 1), 2u);

  // A tiny curve is sampled at a thousandth of its control length (floored).
  doc::Subpath tiny = polygon({{0, 0}, {0.2, 0}}, false);
  tiny.knots[0].out_ctrl = {0, 0.15};
  tiny.knots[1].in_ctrl = {0.2, 0.15};
  const double tlen = 0.15 + 0.2 + 0.15;
  const double tdd = std::sqrt(0.2 * 0.2 + 0.15 * 0.15);
  const double ttol = std::max(0.001 * tlen, 1e-4);
  const auto tn = static_cast<std::size_t>(std::ceil(std::sqrt(0.75 * tdd / ttol)));
  EXPECT_EQ(subpath_flatten(tiny, 0.01).points.size(), tn + 1);

  // Huge curves never take more than 65,536 samples per segment.
  doc::Subpath huge = polygon({{0, 0}, {1e9, 0}}, false);
  huge.knots[0].out_ctrl = {0, 1e9};
  huge.knots[1].in_ctrl = {1e9, -1e9};
  EXPECT_EQ(subpath_flatten(huge, 0.01).points.size(), 65537u);
}

TEST(SubpathFlatten, NonFiniteAndHostileInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  doc::Subpath sp = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  sp.knots[1].out_ctrl = {nan, 3};
  sp.knots[2].anchor = {inf, 10};
  const FlatSubpath f = subpath_flatten(sp, 0.01);
  EXPECT_EQ(f.points.size(), f.knot_flags.size());
  EXPECT_LE(f.points.size(), 10u);
  // NaN tolerance falls back to the floor.
  doc::Subpath arc = polygon({{0, 0}, {1, 0}}, false);
  arc.knots[0].out_ctrl = {0, 1};
  EXPECT_GT(subpath_flatten(arc, nan).points.size(), 2u);

  // Many huge curves share one budget per path.
  doc::Path p;
  doc::Subpath big;
  big.closed = true;
  for (int i = 0; i < 200; ++i) {
    doc::Knot k = corner(i * 1e9, 0);
    k.out_ctrl = {i * 1e9, 1e9};
    k.in_ctrl = {i * 1e9, -1e9};
    big.knots.push_back(k);
  }
  p.subpaths = {big, big};
  const auto flats = path_flatten(p, 0.01);
  std::size_t total = 0;
  for (const auto& fl : flats) total += fl.points.size();
  EXPECT_LE(total, kFlattenSampleBudget + 400);
}

TEST(PathFlatten, OneEntryPerSubpath) {
  const doc::Path p =
      path_of({rect_subpath(0, 0, 1, 1), polygon({{0, 0}}, false), ellipse_subpath(0, 0, 5, 5)});
  const auto flats = path_flatten(p, 0.01);
  ASSERT_EQ(flats.size(), 3u);
  EXPECT_EQ(flats[0].points.size(), 4u);
  EXPECT_EQ(flats[1].points.size(), 1u);
  EXPECT_FALSE(flats[1].closed);
}
