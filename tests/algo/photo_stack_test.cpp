// Stack-mode statistics and the multi-box column band.

#include "algo/photo_stack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace av::algo {
namespace {

std::vector<float> greys(std::initializer_list<float> values, float alpha = 1.0f) {
  std::vector<float> px;
  for (float v : values) px.insert(px.end(), {v, v, v, alpha});
  return px;
}

float combine_one(std::initializer_list<float> values, StackMode mode) {
  std::vector<std::vector<float>> layers;
  for (float v : values) layers.push_back(greys({v}));
  const std::vector<std::span<const float>> spans(layers.begin(), layers.end());
  return stack_mode_combine(spans, mode)[0];
}

TEST(StackMode, StatisticsOfKnownValues) {
  EXPECT_FLOAT_EQ(combine_one({0.2f, 0.4f, 0.9f}, StackMode::Median), 0.4f);
  EXPECT_NEAR(combine_one({0.2f, 0.4f, 0.9f}, StackMode::Range), 0.7f, 1e-6f);
  EXPECT_EQ(combine_one({0.2f, 0.4f, 0.9f}, StackMode::Summation), 1.0f);
  EXPECT_FLOAT_EQ(combine_one({0.25f, 0.75f}, StackMode::Median), 0.5f);
  EXPECT_FLOAT_EQ(combine_one({0, 0, 1, 1}, StackMode::Entropy), 0.5f);
  EXPECT_NEAR(combine_one({0.2f, 0.4f}, StackMode::Variance), 0.01f, 1e-6f);
  EXPECT_NEAR(combine_one({0.2f, 0.4f}, StackMode::StandardDeviation), 0.1f, 1e-6f);
  struct Single {
    StackMode mode;
    float want;
  };
  for (const Single& s : {Single{StackMode::Mean, 0.3f}, {StackMode::Maximum, 0.3f}, {StackMode::Minimum, 0.3f},
                          {StackMode::Entropy, 0}, {StackMode::Kurtosis, 0}, {StackMode::Skewness, 0.5f},
                          {StackMode::Range, 0}, {StackMode::Variance, 0}})
    EXPECT_FLOAT_EQ(combine_one({0.3f}, s.mode), s.want) << int(s.mode);
  EXPECT_FLOAT_EQ(combine_one({0.2f, 0.4f}, static_cast<StackMode>(77)), 0.3f);  // unknown: mean
}

TEST(StackMode, AlphaLengthsAndTransparency) {
  const auto a = greys({0.2f, 0.2f}, 0.3f);
  const auto b = greys({0.6f, 0.6f, 0.6f}, 0.8f);
  const auto clear = greys({0.9f, 0.9f, 0.9f}, 0.0f);
  const std::vector<std::span<const float>> spans{a, b, clear};
  const auto out = stack_mode_combine(spans, StackMode::Mean);
  ASSERT_EQ(out.size(), 12u);
  EXPECT_FLOAT_EQ(out[0], 0.4f);  // equal weights whatever the alpha
  EXPECT_FLOAT_EQ(out[3], 0.8f);
  EXPECT_FLOAT_EQ(out[8], 0.6f);  // only the longer buffer
  const std::vector<std::span<const float>> none{clear};
  EXPECT_EQ(stack_mode_combine(none, StackMode::Median), std::vector<float>(12, 0.0f));
}

TEST(MultiboxColumnBand, PassesPaddingCancelAndAlpha) {
  // One column of 2 channels (colour, alpha), 3 source rows.
  const std::vector<float> rows{0.2f, 0.5f, 0.4f, 0.5f, 0.0f, 0.0f};
  MultiboxColumnPass pass;
  pass.bands = {{10, 0, 11, 1}};
  pass.origin_x = 10;
  pass.channels = 2;
  pass.rows = rows;
  pass.stride = 2;
  pass.row_count = 3;
  pass.out_rows = 1;
  pass.radii = {1};
  auto band = multibox_blur_column_band(pass, 0);
  ASSERT_EQ(band.samples.size(), 2u);
  EXPECT_FLOAT_EQ(band.samples[1], 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(band.samples[0], 0.2f);  // the mean of the three rows
  pass.premultiplied = true;
  band = multibox_blur_column_band(pass, 0);
  EXPECT_FLOAT_EQ(band.samples[0], 0.6f);  // 0.2 divided by the alpha 1/3
  // Radii 2 and 1 with padding: strip of out_rows + 6.
  pass.premultiplied = false;
  pass.radii = {2, 1};
  pass.pad_top = 2;
  pass.pad_bottom = 2;
  EXPECT_EQ(multibox_blur_column_band(pass, 0).samples.size(), 2u);
  pass.cancelled = [] { return true; };
  band = multibox_blur_column_band(pass, 0);
  EXPECT_TRUE(band.samples.empty());
  EXPECT_EQ(band.rect, (color::Rect{10, 0, 11, 1}));
}

}  // namespace
}  // namespace av::algo
