#include <gtest/gtest.h>

#include <cmath>

#include "core/contract.h"
#include "test_paths.h"
#include "vector/mask.h"
#include "vector/trace.h"

using namespace av;
using namespace av::vector;
using namespace av::vector::testing;
using color::Rect;

namespace {

double signed_area(const Contour& c) {
  double a = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto& p = c[i];
    const auto& q = c[(i + 1) % c.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

CoverageBuffer disc(const Rect& r, double cx, double cy, double radius) {
  return path_fill_coverage(path_of({ellipse_subpath(cx, cy, radius, radius)}), r);
}

}  // namespace

TEST(TraceContours, SinglePixel) {
  const Rect r{10, 20, 11, 21};
  const std::vector<float> one = {1.0f};
  const auto cs = trace_contours(one, r, 0.0f);
  ASSERT_EQ(cs.size(), 1u);
  EXPECT_EQ(cs[0], (Contour{{10.5, 20}, {10, 20.5}, {10.5, 21}, {11, 20.5}}));
  EXPECT_LT(signed_area(cs[0]), 0);  // inside boundaries run counter-clockwise
  // Nothing on the inside side: no contours, an empty path.
  EXPECT_TRUE(trace_contours(std::vector<float>{0.2f, 0.49f}, Rect{0, 0, 2, 1}, 0.0f).empty());
  EXPECT_TRUE(trace_coverage_to_path(std::vector<float>(4, 1.0f), Rect{0, 0, 2, 2}, 1.0f, 1.0)
                  .subpaths.empty());
  EXPECT_THROW(trace_contours(std::vector<float>(3), Rect{0, 0, 2, 2}, 0.0f),
               core::ContractViolation);
}

TEST(TraceContours, BorderAndSaddles) {
  // Full coverage reaching the border closes half a pixel beyond the centres.
  const Rect r{0, 0, 3, 2};
  const auto cs = trace_contours(std::vector<float>(6, 1.0f), r, 0.0f);
  ASSERT_EQ(cs.size(), 1u);
  double minx = 1e9, maxx = -1e9, miny = 1e9, maxy = -1e9;
  for (const auto& p : cs[0]) {
    minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
    miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
  }
  EXPECT_EQ(minx, 0.0);
  EXPECT_EQ(maxx, 3.0);
  EXPECT_EQ(miny, 0.0);
  EXPECT_EQ(maxy, 2.0);
  // Checkerboard saddle whose mean is exactly 0.5: the centre counts as
  // inside, so the two inside samples join into one contour.
  const std::vector<float> saddle = {1.0f, 0.0f, 0.0f, 1.0f};
  EXPECT_EQ(trace_contours(saddle, Rect{0, 0, 2, 2}, 0.0f).size(), 1u);
  const std::vector<float> low = {0.9f, 0.0f, 0.0f, 0.9f};  // mean 0.45: apart
  EXPECT_EQ(trace_contours(low, Rect{0, 0, 2, 2}, 0.0f).size(), 2u);
}

TEST(TraceCoverage, DiscIsSmooth) {
  const Rect r{0, 0, 60, 60};
  const auto cov = disc(r, 30.2, 29.7, 20);
  const doc::Path p = trace_coverage_to_path(cov, r, 0.0f, 1.0);
  ASSERT_EQ(p.subpaths.size(), 1u);
  EXPECT_TRUE(p.subpaths[0].closed);
  EXPECT_EQ(p.subpaths[0].op, doc::PathOp::Combine);
  EXPECT_GE(p.subpaths[0].knots.size(), 2u);
  for (const auto& k : p.subpaths[0].knots) EXPECT_TRUE(k.smooth);
  // Rasterised again, it stays close to the original.
  const auto back = path_fill_coverage(p, r);
  double err = 0;
  for (std::size_t i = 0; i < cov.size(); ++i) err += std::abs(cov[i] - back[i]);
  EXPECT_LT(err / (3.14159 * 2 * 20), 0.25);  // mean error per boundary pixel
}

TEST(TraceCoverage, SquaresHaveCornersAndRingsHaveHoles) {
  const Rect r{0, 0, 40, 40};
  const auto sq = path_fill_coverage(path_of({rect_subpath(8, 8, 30, 26)}), r);
  const doc::Path p = trace_coverage_to_path(sq, r, 0.0f, 1.0);
  ASSERT_EQ(p.subpaths.size(), 1u);
  int corners = 0;
  for (const auto& k : p.subpaths[0].knots) corners += !k.smooth;
  EXPECT_EQ(corners, 4);
  const auto back = path_fill_coverage(p, r);
  // Marching squares cuts each corner: the corner pixels differ most.
  double total = 0, worst = 0;
  for (std::size_t i = 0; i < sq.size(); ++i) {
    total += std::abs(back[i] - sq[i]);
    worst = std::max(worst, double(std::abs(back[i] - sq[i])));
  }
  EXPECT_LT(worst, 0.45);
  EXPECT_LT(total, 0.1 * 2 * (22 + 18));

  auto hole = ellipse_subpath(20, 20, 8, 8);
  hole.op = doc::PathOp::Exclude;
  const auto ring = path_fill_coverage(path_of({ellipse_subpath(20, 20, 16, 16), hole}), r);
  const doc::Path rp = trace_coverage_to_path(ring, r, 0.0f, 1.0);
  ASSERT_EQ(rp.subpaths.size(), 2u);
  EXPECT_EQ(rp.subpaths[0].op, doc::PathOp::Combine);
  EXPECT_EQ(rp.subpaths[1].op, doc::PathOp::Exclude);
  EXPECT_EQ(rp.fill_rule, doc::FillRule::NonZero);
  const auto rb = path_fill_coverage(rp, r);
  EXPECT_EQ(rb[20 * 40 + 20], 0.0f);  // the hole stays empty
  EXPECT_EQ(rb[20 * 40 + 8], 1.0f);
}

TEST(FitCubic, StepsOfOneAttempt) {
  const std::vector<doc::Point> pts = {{0, 0}, {1, 1}, {2, 1.5}, {3, 1}, {4, 0}};
  const std::vector<double> u = {0, 0.25, 0.5, 0.75, 1};
  const auto c = fit_generate_bezier(pts, u, {0.6, 0.8}, {-0.6, 0.8});
  EXPECT_EQ(c.p0, pts.front());
  EXPECT_EQ(c.p3, pts.back());
  EXPECT_GT(c.c1.y, 0.0);
  const FitError fe = fit_max_error(pts, u, c);
  EXPECT_GE(fe.index, 1u);
  EXPECT_LE(fe.index, 3u);
  EXPECT_EQ(fit_max_error(std::span(pts).first(2), u, c).index, 1u);
  // Opposite tangents give negative handles: both fall back to a third.
  const auto f = fit_generate_bezier(pts, u, {-1, 0}, {1, 0});
  EXPECT_NEAR(f.c1.x, -4.0 / 3, 1e-12);
  std::vector<doc::CubicSegment> out;
  fit_cubic(pts, {0.6, 0.8}, {-0.6, 0.8}, 1e-6, 0, out);
  EXPECT_GE(out.size(), 1u);
  EXPECT_EQ(out.front().p0, pts.front());
  EXPECT_EQ(out.back().p3, pts.back());
  for (std::size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].p0, out[i - 1].p3);
}
