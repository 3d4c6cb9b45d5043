#include "text/coverage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace av::text {
namespace {

void rect(CoverageRaster& r, double x0, double y0, double x1, double y1, bool clockwise = true) {
  if (clockwise) {
    r.line(x0, y0, x1, y0), r.line(x1, y0, x1, y1), r.line(x1, y1, x0, y1), r.line(x0, y1, x0, y0);
  } else {
    r.line(x0, y0, x0, y1), r.line(x0, y1, x1, y1), r.line(x1, y1, x1, y0), r.line(x1, y0, x0, y0);
  }
}

std::vector<float> grid(std::initializer_list<float> v) { return std::vector<float>(v); }

void expect_cov(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-5f) << "pixel " << i;
}

TEST(CoverageRaster, SquaresInEitherDirection) {
  const auto want = grid({0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0});
  for (bool cw : {true, false}) {
    CoverageRaster r(4, 4);
    rect(r, 1, 1, 3, 3, cw);
    expect_cov(std::move(r).accumulate(), want);
  }
}

TEST(CoverageRaster, PartialColumnsAndEdgesOfTheRaster) {
  struct Case {
    double x0, x1;
    std::vector<float> row;  // every row of a 4-wide, 2-high raster
  };
  const Case cases[] = {
      {0.5, 1.5, {0.5f, 0.5f, 0, 0}},
      {-2.0, 1.5, {1, 0.5f, 0, 0}},      // left of the raster lands in column 0
      {2.5, 10.0, {0, 0, 0.5f, 1}},      // right of it does not leak into the next row
      {0.25, 3.75, {0.75f, 1, 1, 0.75f}},
      {1.2, 1.7, {0, 0.5f, 0, 0}},
  };
  for (const auto& c : cases) {
    CoverageRaster r(4, 2);
    rect(r, c.x0, 0, c.x1, 2);
    std::vector<float> want = c.row;
    want.insert(want.end(), c.row.begin(), c.row.end());
    SCOPED_TRACE(c.x0);
    expect_cov(std::move(r).accumulate(), want);
  }
}

TEST(CoverageRaster, OverlapsClampAndOppositeDirectionsCancel) {
  CoverageRaster twice(4, 4);
  rect(twice, 0.5, 0.5, 3.5, 3.5);
  rect(twice, 0.5, 0.5, 3.5, 3.5);
  const auto t = std::move(twice).accumulate();
  EXPECT_NEAR(t[0], 0.5f, 1e-5f);   // a quarter covered, twice
  EXPECT_NEAR(t[5], 1.0f, 1e-5f);   // inside: clamped
  EXPECT_NEAR(t[1], 1.0f, 1e-5f);   // half covered, twice
  CoverageRaster opposite(4, 4);
  rect(opposite, 1, 1, 3, 3, true);
  rect(opposite, 1, 1, 3, 3, false);
  for (float v : std::move(opposite).accumulate()) EXPECT_NEAR(v, 0.0f, 1e-6f);
}

TEST(CoverageRaster, IgnoredSegments) {
  const double nan = std::nan("");
  CoverageRaster r(4, 4);
  r.line(0, 1, 4, 1);          // horizontal
  r.line(1, 0, nan, 3);        // not finite
  rect(r, 0, -5, 4, -1);       // above
  rect(r, 0, 4, 4, 9);         // below
  r.line(1, 1, 1, 3);          // half of a contour: only this edge's area...
  r.line(1, 3, 1, 1);          // ...cancelled by its reverse
  for (float v : std::move(r).accumulate()) EXPECT_EQ(v, 0.0f);
}

struct CountingSink : SegmentSink {
  void segment(double x0, double y0, double x1, double y1) override {
    segs.push_back({x0, y0, x1, y1});
  }
  std::vector<std::array<double, 4>> segs;
};

TEST(GlyphPen, FlatteningCountsAndClosing) {
  const Matrix id{1, 0, 0, 1, 0, 0};
  {
    CountingSink s;
    GlyphPen pen(s, id, 0.03);
    pen.move_to(0, 0);
    pen.quad_to(5, 5, 10, 10);  // control point on the chord
    EXPECT_EQ(s.segs.size(), 1u);
    pen.curve_to(1e6f, 0, -1e6f, 1e6f, 0, 0);
    EXPECT_EQ(s.segs.size(), 101u);  // at most 100 pieces
    pen.close();                      // back at the start already
    EXPECT_EQ(s.segs.size(), 101u);
  }
  {
    CountingSink s;
    GlyphPen pen(s, {2, 0, 0, -2, 1, 1}, 0.03);
    pen.move_to(0, 0);
    pen.line_to(1, 0);
    pen.line_to(1, 1);
    pen.move_to(5, 5);  // closes the open contour first
    ASSERT_EQ(s.segs.size(), 3u);
    EXPECT_EQ(s.segs[2], (std::array<double, 4>{3, -1, 1, 1}));
    EXPECT_EQ(s.segs[1], (std::array<double, 4>{3, 1, 3, -1}));  // y flipped by the matrix
  }
}

TEST(BoundsAccumulator, OnlyFinitePointsCount) {
  BoundsAccumulator b;
  b.extend(std::nan(""), 1);
  EXPECT_FALSE(b.has);
  b.segment(3, 4, -1, 2);
  b.extend(INFINITY, 100);
  EXPECT_TRUE(b.has);
  EXPECT_EQ(b.min_x, -1);
  EXPECT_EQ(b.max_x, 3);
  EXPECT_EQ(b.min_y, 2);
  EXPECT_EQ(b.max_y, 4);
}

TEST(WarpSinks, SubdivideBendAndMap) {
  TextWarpParams w;
  w.centre = {50, 10};
  w.half_size = {50, 10};
  w.bend = 0.5;
  w.style = 2;  // arc
  const Matrix shift{1, 0, 0, 1, 100, 0};
  BoundsAccumulator b;
  WarpBoundsSink sink(b, w, shift);
  sink.segment(0, 0, 100, 0);
  ASSERT_TRUE(b.has);
  EXPECT_LT(b.min_x, 110.0);  // mapped by the transform after the warp
  EXPECT_GT(b.max_x, 190.0);
  EXPECT_GT(b.max_y - b.min_y, 1.0);  // the straight top edge is bent
  // A zero-length segment warps one pair of points and draws nothing.
  CoverageRaster r(8, 8);
  WarpRasterSink rs(r, w, {1, 0, 0, 1, 0, 0});
  rs.segment(3, 3, 3, 3);
  for (float v : std::move(r).accumulate()) EXPECT_EQ(v, 0.0f);
}

}  // namespace
}  // namespace av::text
