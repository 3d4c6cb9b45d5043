// Polygon coverage (even-odd, anti-aliased spans) and the colour range and
// hue band masks.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "algo/selection_shape.h"

namespace av::algo {
namespace {

using color::Rect;

TEST(PolygonCoverage, TooFewPoints) {
  const std::vector<PointF> two{{0, 0}, {10, 10}};
  EXPECT_EQ(polygon_coverage(two, Rect{0, 0, 4, 4}, true), std::vector<float>(16, 0.0f));
  EXPECT_TRUE(polygon_coverage(two, Rect{}, true).empty());
}

TEST(PolygonCoverage, PixelAlignedSquareIsExactBothWays) {
  const std::vector<PointF> sq{{10, 10}, {20, 10}, {20, 20}, {10, 20}};
  const Rect r{5, 5, 25, 25};
  for (bool aa : {false, true}) {
    const std::vector<float> c = polygon_coverage(sq, r, aa);
    for (int y = 5; y < 25; ++y)
      for (int x = 5; x < 25; ++x) {
        const bool in = x >= 10 && x < 20 && y >= 10 && y < 20;
        EXPECT_EQ(c[(y - 5) * 20 + (x - 5)], in ? 1.0f : 0.0f) << x << "," << y << " " << aa;
      }
  }
}

TEST(PolygonCoverage, FractionalEdges) {
  // Left edge at x = 10.25: column 10 is 0.75 covered. Top edge at y = 10.5:
  // row 10 gets two of four sub-scanlines.
  const std::vector<PointF> p{{10.25f, 10.5f}, {20, 10.5f}, {20, 20}, {10.25f, 20}};
  const Rect r{0, 0, 30, 30};
  const std::vector<float> c = polygon_coverage(p, r, true);
  EXPECT_FLOAT_EQ(c[15 * 30 + 10], 0.75f);
  EXPECT_FLOAT_EQ(c[10 * 30 + 15], 0.5f);
  EXPECT_FLOAT_EQ(c[15 * 30 + 15], 1.0f);
  EXPECT_FLOAT_EQ(c[15 * 30 + 9], 0.0f);
  // Without anti-aliasing the pixel centres decide.
  const std::vector<float> hard = polygon_coverage(p, r, false);
  EXPECT_EQ(hard[15 * 30 + 10], 1.0f);
  EXPECT_EQ(hard[10 * 30 + 15], 1.0f);
}

TEST(PolygonCoverage, StarIsEvenOdd) {
  // A five-pointed star drawn as one self-crossing outline.
  std::vector<PointF> star;
  for (int i = 0; i < 5; ++i) {
    const double a = -std::numbers::pi / 2 + i * 4 * std::numbers::pi / 5;
    star.push_back({static_cast<float>(50 + 45 * std::cos(a)), static_cast<float>(50 + 45 * std::sin(a))});
  }
  const std::vector<float> c = polygon_coverage(star, Rect{0, 0, 100, 100}, false);
  EXPECT_EQ(c[50 * 100 + 50], 0.0f);  // the central pentagon
  EXPECT_EQ(c[12 * 100 + 50], 1.0f);  // the top point
  EXPECT_EQ(c[2 * 100 + 2], 0.0f);
}

TEST(PolygonCoverage, ClippedToTheRect) {
  const std::vector<PointF> big{{-100, -100}, {100, -100}, {100, 100}, {-100, 100}};
  EXPECT_EQ(polygon_coverage(big, Rect{-2, -2, 2, 2}, true), std::vector<float>(16, 1.0f));
  const std::vector<PointF> half{{-100, -100}, {0.5f, -100}, {0.5f, 100}, {-100, 100}};
  const std::vector<float> c = polygon_coverage(half, Rect{0, 0, 2, 1}, true);
  EXPECT_FLOAT_EQ(c[0], 0.5f);
  EXPECT_EQ(c[1], 0.0f);
}

LabRange range_of(float l0, float a0, float b0, float l1, float a1, float b1) {
  return LabRange{l0, a0, b0, l1, a1, b1};
}

TEST(ColorRangeMask, FalloffAndExactness) {
  const LabRange r = range_of(40, -10, -10, 60, 10, 10);
  struct Case {
    LabPixel px;
    float fuzz;
    bool quantized;
    float want;
  };
  const Case cases[] = {
      {{50, 0, 0, 1}, 40, false, 1.0f},
      {{65, 0, 0, 1}, 40, false, 204.0f / 255.0f},  // dL 12.75: d 0.3175
      {{50, 0, 0, 0}, 40, false, 0.0f},             // transparent
      {{60.4f, 0, 0, 1}, 0, false, 0.0f},
      {{60.1f, 0, 0, 1}, 0, false, 1.0f},
      {{50, 0, 0, 1}, 0, false, 1.0f},
      {{50, 200, 0, 1}, 40, false, 0.0f},
  };
  for (const Case& c : cases) {
    const std::vector<float> v = color_range_mask(std::span(&c.px, 1), 1, r, c.fuzz, c.quantized, nullptr);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0], c.want) << c.px[0] << " " << c.px[1] << " " << c.fuzz;
  }
  // Quantized: one level above the range counts 1.5, one below 0.5.
  const std::vector<LabPixel> q{{50, 11, 0, 1}, {50, -11, 0, 1}};
  const std::vector<float> v = color_range_mask(q, 2, r, 10, true, nullptr);
  auto expect = [](float da) {
    const float d = 3 * da / (10 * 256.0f / 255.0f);
    const float w = d <= 0.5f ? 1 - 2 * d * d : 2 * (1 - d) * (1 - d);
    return std::floor(w * 256) / 255;
  };
  EXPECT_FLOAT_EQ(v[0], expect(1.5f));
  EXPECT_FLOAT_EQ(v[1], expect(0.5f));
}

TEST(ColorRangeMask, LocalizedWeighting) {
  const std::vector<LabPixel> px(30 * 3, LabPixel{50, 0, 0, 1});
  const LocalizedWeighting local{10.0f, {{0, 1}}};
  const std::vector<float> v =
      color_range_mask(px, 30, range_of(0, -128, -128, 100, 127, 127), 40, false, &local);
  EXPECT_FLOAT_EQ(v[1 * 30 + 0], 1.0f);
  EXPECT_FLOAT_EQ(v[1 * 30 + 5], 0.5f);
  EXPECT_EQ(v[1 * 30 + 10], 0.0f);
  EXPECT_EQ(v[1 * 30 + 29], 0.0f);
}

TEST(HueBandMask, Reds) {
  const std::vector<std::array<float, 4>> px{
      {1, 0, 0, 1}, {1, 1, 0, 1}, {1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {1, 0, 0, 0}, {1, 0, 0.5f, 1}};
  const std::vector<float> v = hue_band_mask(px, 0.0f);
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(v[1], 0.0f);
  EXPECT_FLOAT_EQ(v[2], 0.5f);
  EXPECT_FLOAT_EQ(v[3], 0.0f);
  EXPECT_FLOAT_EQ(v[4], 0.0f);
  EXPECT_FLOAT_EQ(v[5], 0.5f);  // 330 degrees: 30 away across 0
  EXPECT_FLOAT_EQ(hue_band_mask(px, 240.0f)[0], 0.0f);
}

}  // namespace
}  // namespace av::algo
