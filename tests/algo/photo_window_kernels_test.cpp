// One-axis window passes, the 2-D minimum, mask morphology and block means.

#include "algo/photo_window_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace av::algo {
namespace {

TEST(BoxBlurAxis, EdgesRepeatAndAxesAgree) {
  EXPECT_EQ(box_blur_axis(std::vector<float>{0, 0, 3}, 1, 3, 1, true),
            (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(box_blur_axis(std::vector<float>{0, 0, 3}, 3, 1, 1, false),
            (std::vector<float>{0, 1, 2}));
  EXPECT_NEAR(box_blur_axis(std::vector<float>{0.7f}, 1, 1, 5, true)[0], 0.7f, 1e-6f);
  const std::vector<float> v{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(box_blur_axis(v, 2, 3, 0, true), v);
  // A radius far beyond the line averages towards the two edge values.
  const auto wide = box_blur_axis(std::vector<float>{0, 0, 3}, 1, 3, 1000000, true);
  EXPECT_NEAR(wide[1], 1.5f, 1e-3f);
}

TEST(BoxBlurAxis, ChannelsAreIndependent) {
  // Two channels: the first is [0, 0, 3], the second constant 5.
  const std::vector<float> v{0, 5, 0, 5, 3, 5};
  const auto out = box_blur_axis_channels(v, 1, 3, 1, 2, true);
  EXPECT_NEAR(out[2], 1.0f, 1e-6f);
  EXPECT_NEAR(out[4], 2.0f, 1e-6f);
  for (std::size_t i = 1; i < 6; i += 2) EXPECT_NEAR(out[i], 5.0f, 1e-6f);
  const auto col = box_blur_axis_channels(v, 3, 1, 1, 2, false);
  EXPECT_NEAR(col[2], 1.0f, 1e-6f);
}

TEST(MinFilter2d, WindowMinimumAndNan) {
  const float nan = std::nanf("");
  const std::vector<float> v{5, 4, 3, 9, nan, 8, 7, 6, 1};
  EXPECT_EQ(min_filter_2d(v, 3, 3, 1), (std::vector<float>{4, 3, 3, 4, 1, 1, 6, 1, 1}));
  const auto copy = min_filter_2d(v, 3, 3, 0);
  EXPECT_EQ(copy[0], 5.0f);
  EXPECT_EQ(copy[4], std::numeric_limits<float>::max());
}

TEST(MaskMorphAxis, ErosionEatsBordersAndDilationSpreads) {
  const std::vector<std::uint8_t> full(5, 1);
  EXPECT_EQ(mask_morph_axis(full, 5, 1, 1, false, true),
            (std::vector<std::uint8_t>{0, 1, 1, 1, 0}));
  const std::vector<std::uint8_t> dot{0, 0, 4, 0, 0, 0};
  EXPECT_EQ(mask_morph_axis(dot, 6, 1, 1, true, true),
            (std::vector<std::uint8_t>{0, 4, 4, 4, 0, 0}));
  EXPECT_EQ(mask_morph_axis(dot, 1, 6, 2, true, false),
            (std::vector<std::uint8_t>{4, 4, 4, 4, 4, 0}));
  EXPECT_EQ(mask_morph_axis(dot, 6, 1, -1, true, true), std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(mask_morph_axis(dot, 6, 1, -1, false, true), std::vector<std::uint8_t>(6, 1));
}

TEST(BlockAverage, PartialBlocksAverageWhatTheyHold) {
  const std::vector<float> v{1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(block_average(v, 3, 3, 2, 2, 2), (std::vector<float>{3, 4.5f, 7.5f, 9}));
  EXPECT_EQ(block_average(v, 3, 3, 2, 3, 3)[8], 0.0f);
}

}  // namespace
}  // namespace av::algo
