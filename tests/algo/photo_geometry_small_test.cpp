// Polyline length and simplification; Color Range sample subtraction.

#include "algo/photo_geometry_small.h"

#include <gtest/gtest.h>

#include <cmath>

namespace av::algo {
namespace {

TEST(Polyline, LengthAndSimplification) {
  using P = std::vector<PolyPoint>;
  EXPECT_EQ(polyline_length(P{}), 0.0);
  EXPECT_EQ(polyline_length(P{{1, 1}}), 0.0);
  EXPECT_EQ(polyline_length(P{{0, 0}, {3, 4}, {3, 4}, {3, 10}}), 11.0);
  EXPECT_EQ(polyline_simplify(P{{0, 0}, {5, 0}, {10, 0}}, 0.0), (P{{0, 0}, {10, 0}}));
  EXPECT_EQ(polyline_simplify(P{{0, 0}, {12, 0}, {10, 0}}, 1.9), (P{{0, 0}, {12, 0}, {10, 0}}));
  EXPECT_EQ(polyline_simplify(P{{0, 0}, {5, 0.5}, {10, 0}}, 0.5), (P{{0, 0}, {10, 0}}));
  EXPECT_EQ(polyline_simplify(P{{0, 0}, {5, 0.51}, {10, 0}}, 0.5), (P{{0, 0}, {5, 0.51}, {10, 0}}));
  // A loop: measured against the repeated end point, the farthest is kept.
  const P loop{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
  const auto s = polyline_simplify(loop, 1.0);
  EXPECT_EQ(s.front(), loop.front());
  EXPECT_EQ(s.back(), loop.back());
  EXPECT_EQ(s, loop);  // every corner is farther than the tolerance
  EXPECT_EQ(polyline_simplify(P{{1, 2}}, 3), (P{{1, 2}}));
}

TEST(ColorRange, SubtractSampleInsideAndOutside) {
  LabRange r{20, -10, -10, 80, 10, 10};
  color_range_subtract_sample(r, 30, std::nanf(""), 100, 40);
  EXPECT_EQ(r.min_l, 30);
  EXPECT_EQ(r.max_l, 80);
  EXPECT_EQ(r.min_a, -10);  // NaN component skipped
  EXPECT_EQ(r.max_b, 10);   // far outside: unchanged
  LabRange mid{20, 0, 0, 80, 0, 0};
  color_range_subtract_sample(mid, 50, 0, 0, 0);
  EXPECT_EQ(mid.max_l, 50);
  LabRange out{20, 0, 0, 80, 0, 0};
  color_range_subtract_sample(out, 18, 0, 0, 40);
  EXPECT_NEAR(out.min_l, 18 + 40 / 2.55f / 5, 1e-4f);
  LabRange far{20, 0, 0, 80, 0, 0};
  color_range_subtract_sample(far, 2, 0, 0, 40);
  EXPECT_EQ(far.min_l, 20);
  LabRange zero{20, 0, 0, 80, 0, 0};
  color_range_subtract_sample(zero, 18, 0, 0, 0);
  EXPECT_EQ(zero.min_l, 20);
  LabRange edge{20, 0, 0, 80, 0, 0};
  color_range_subtract_sample(edge, 20, 0, 0, 40);
  EXPECT_NEAR(edge.min_l, 20 + 40 / 2.55f / 5, 1e-4f);
}

}  // namespace
}  // namespace av::algo
