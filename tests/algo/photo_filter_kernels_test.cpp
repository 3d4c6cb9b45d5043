// Filter shape, cell, shading and grout kernels; driver limits and the
// horizontal resampling pass.

#include "algo/photo_filter_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace av::algo {
namespace {

TEST(ShapeBlurShapes, KnownInsideAndOutsidePoints) {
  struct Case {
    std::size_t shape;
    float x, y;
    bool inside;
  };
  const float c30 = std::cos(0.5235988f), s30 = std::sin(0.5235988f);
  const Case cases[] = {
      {0, 0.7f, 0.7f, true},    {0, 0.8f, 0.7f, false},  {1, 0.5f, 0.0f, false},
      {1, 0.7f, 0.0f, true},    {2, 5.0f, 5.0f, true},   {3, 0.5f, 0.49f, true},
      {3, 0.5f, 0.51f, false},  {4, 0.0f, -0.99f, true}, {4, 0.0f, 0.8f, false},
      {4, 0.6f, -0.5f, false},  {5, 1.0f, 0.0f, true},   {5, 0.86f * c30, 0.86f * s30, true},
      {5, 0.87f * c30, 0.87f * s30, false},              {6, 0.0f, -0.9f, true},
      {6, 0.0f, 0.0f, true},    {6, 0.0f, 0.6f, false},  {7, 0.0f, 0.0f, true},
      {7, 0.0f, 1.2f, false},   {8, 0.9f, 0.2f, true},   {8, 0.5f, 0.5f, false},
      {9, 0.0f, 0.0f, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shape_inside(c.shape, c.x, c.y), c.inside) << c.shape << " " << c.x << "," << c.y;
}

TEST(Crystallize, DeterministicAndFeaturePointsStayInTheirCells) {
  const auto a = crystallize_nearest_cell(37, 12, 0, 0, 10, 7);
  EXPECT_EQ(a, crystallize_nearest_cell(37, 12, 0, 0, 10, 7));
  // A pixel centre deep inside a cell (away from the 10 % margins of its
  // neighbours' points) belongs to a cell of the 3 x 3 block.
  for (std::uint32_t seed = 0; seed < 20; ++seed) {
    const auto c = crystallize_nearest_cell(35, 15, 0, 0, 10, seed);
    EXPECT_GE(c.first, 2);
    EXPECT_LE(c.first, 4);
    EXPECT_GE(c.second, 0);
    EXPECT_LE(c.second, 2);
  }
  std::set<std::pair<int, int>> seen;
  for (std::uint32_t seed = 0; seed < 20; ++seed)
    seen.insert(crystallize_nearest_cell(30, 10, 0, 0, 10, seed));  // on a cell corner
  EXPECT_GT(seen.size(), 1u);
  (void)crystallize_nearest_cell(0, 0, 0, 0, std::nanf(""), 1);  // total
}

TEST(Extrude, ShadeByModeAndRandomDepth) {
  std::vector<float> dst(4);
  const std::vector<float> colour{0.5f, 0.8f, 1.0f, 0.4f};
  extrude_shade_color(3, true, 4, dst, colour, 0.5f);
  EXPECT_EQ(dst, (std::vector<float>{0.25f, 0.4f, 0.5f, 0.4f}));
  extrude_shade_color(4, false, 4, dst, colour, 0.5f);
  EXPECT_FLOAT_EQ(dst[0], 0.75f);
  EXPECT_FLOAT_EQ(dst[3], 0.7f);
  extrude_shade_color(3, false, 3, dst, colour, 3.0f);
  EXPECT_EQ(dst[1], 1.0f);
  std::set<float> depths;
  for (int a = 0; a < 8; ++a) {
    const float d = extrude_random_depth(a, 1, 0);
    EXPECT_GE(d, 0.0f);
    EXPECT_LT(d, 1.0f);
    depths.insert(d);
  }
  EXPECT_GT(depths.size(), 4u);
}

TEST(MosaicGrout, DistanceWithinHalfPitch) {
  for (float s : {4.0f, 17.0f})
    for (float y = -40; y < 40; y += 3.7f)
      for (float x = -40; x < 40; x += 2.3f) {
        const float d = mosaic_grout_distance(s, x, y);
        ASSERT_GE(d, 0.0f);
        ASSERT_LE(d, s / 2.0f + 1e-4f);
      }
}

TEST(FilterDriver, TileSideAndLimits) {
  EXPECT_EQ(filter_tile_side(100, false), 256);
  EXPECT_EQ(filter_tile_side(130, false), 320);
  EXPECT_EQ(filter_tile_side(2000, false), 2048);
  EXPECT_EQ(filter_tile_side(1 << 30, true), 256);
  EXPECT_FALSE(rect_exceeds_limits({-16384, -16384, 0, 0}));
  EXPECT_TRUE(rect_exceeds_limits({0, 0, 16385, 1}));
  EXPECT_TRUE(rect_exceeds_limits({0, 0, 0, 5}));
  EXPECT_TRUE(rect_exceeds_limits({16000, 0, 16400, 5}));
}

TEST(ResampleLine, TapsInsideTheRowAndTheDefaultPixel) {
  // Two channels; the row starts at column 10.
  const std::vector<float> row{1, 10, 2, 20, 3, 30};
  const std::vector<ResampleWeights> taps{{{0.5f, 0.5f}, 10, 0.0f},
                                          {{0.25f, 0.5f, 0.25f}, 11, 0.0f},
                                          {{1.0f}, 9, 0.5f}};
  const std::vector<float> def{4.0f};
  const auto out = resample_line(row, taps, 2, def, 10);
  EXPECT_EQ(out, (std::vector<float>{1.5f, 15, 0.25f * 2 + 0.5f * 3, 0.25f * 20 + 0.5f * 30, 2, 0}));
  EXPECT_EQ(channel_mean(std::vector<double>{2, 8}, std::vector<double>{4, 2}, 1, false, 1), 4);
  EXPECT_EQ(channel_mean(std::vector<double>{2, 8}, std::vector<double>{4, 2}, 0, true, 3), 1.5);
  EXPECT_EQ(channel_mean(std::vector<double>{2, 8}, std::vector<double>{4, 2}, 1, true, 3), 4);
  EXPECT_EQ(channel_mean(std::vector<double>{2, 8}, std::vector<double>{0, 2}, 0, false, 1), 0);
  EXPECT_EQ(channel_mean(std::vector<double>{2, 8}, std::vector<double>{4, 2}, 5, false, 1), 0);
}

}  // namespace
}  // namespace av::algo
