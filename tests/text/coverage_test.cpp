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

// Coverage handed out row by row, rebuilt into one array.
struct RowRecorder final : CoverageRowSink {
  RowRecorder(std::uint32_t w, std::uint32_t h) : w(w), cov(static_cast<std::size_t>(w) * h, 0.0f), calls(h, 0) {}
  void span(std::uint32_t y, std::uint32_t x0, const float* values, std::uint32_t count) override {
    std::copy(values, values + count, cov.begin() + y * w + x0);
    ++calls[y];
    span_pixels += count;
  }
  void fill(std::uint32_t y, std::uint32_t x0, std::uint32_t x1, float value) override {
    std::fill(cov.begin() + y * w + x0, cov.begin() + y * w + x1, value);
    ++calls[y];
  }
  std::uint32_t w;
  std::vector<float> cov;
  std::vector<int> calls;
  std::size_t span_pixels = 0;
};

TEST(CoverageRaster, RowsSkipWhatNoSegmentReached) {
  CoverageRaster r(64, 4);
  rect(r, 10, 1, 50, 3);
  RowRecorder rows(64, 4);
  std::move(r).accumulate_rows(rows);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 64; ++x) {
      EXPECT_EQ(rows.cov[y * 64 + x], (y == 1 || y == 2) && x >= 10 && x < 50 ? 1.0f : 0.0f) << x << "," << y;
    }
  }
  EXPECT_EQ(rows.calls[0], 0);  // nothing reached, nothing covered
  EXPECT_EQ(rows.calls[3], 0);
  EXPECT_LT(rows.span_pixels, 10u);  // the inside comes as a fill, not pixel by pixel
}

TEST(CoverageRaster, AreaRightOfANarrowRasterStaysInItsRow) {
  // One column: the area right of it lands two cells on, in a later row.
  CoverageRaster r(1, 3);
  rect(r, 0.5, 0, 5, 3);
  expect_cov(std::move(r).accumulate(), {0.5f, 0.5f, 0.5f});
  CoverageRaster inside(1, 3);
  rect(inside, 0.25, 1, 0.75, 2);
  expect_cov(std::move(inside).accumulate(), {0, 0.5f, 0});
}

TEST(CoverageRaster, EmptyStretchesAmongManyContoursStayEmpty) {
  // The running sum's rounding must not show between and below contours.
  CoverageRaster r(400, 4);
  for (int i = 0; i < 100; ++i) rect(r, i * 4 + 0.37, 0.3, i * 4 + 2.11, 2.7);
  const auto cov = std::move(r).accumulate();
  for (int y = 0; y < 4; ++y) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(cov[static_cast<std::size_t>(y * 400 + i * 4 + 3)], 0.0f) << i;
  }
  for (int x = 0; x < 400; ++x) EXPECT_EQ(cov[static_cast<std::size_t>(3 * 400 + x)], 0.0f);
}

TEST(CoverageRaster, EveryRasterStartsEmpty) {
  // Rasters reuse the cells of earlier ones, whether these were accumulated
  // or dropped with their contours still in them.
  {
    CoverageRaster dropped(16, 8);
    rect(dropped, 1, 1, 7, 7);
    dropped.line(15.5, 0, 15.5, 8);  // reaches the spare cells
  }
  {
    CoverageRaster used(16, 8);
    rect(used, 2.5, 0.5, 9, 3);
    (void)std::move(used).accumulate();
  }
  for (auto [w, h] : {std::pair{16u, 8u}, std::pair{8u, 16u}, std::pair{3u, 5u}}) {
    CoverageRaster fresh(w, h);
    for (float v : std::move(fresh).accumulate()) EXPECT_EQ(v, 0.0f);
  }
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
