// Pyramid halving and doubling, and the push-pull fill.

#include "algo/photo_pyramid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace av::algo {
namespace {

TEST(Pyramid, SizesConstantsAndEdges) {
  const auto r = pyramid_reduce(5, 1, 1, std::vector<float>{1, 2, 3, 4, 5});
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.height, 1u);
  EXPECT_FLOAT_EQ(r.samples[0], (1 * 1 + 4 * 1 + 6 * 1 + 4 * 2 + 1 * 3) / 16.0f);
  const auto one = pyramid_reduce(1, 1, 2, std::vector<float>{0.3f, 0.7f});
  EXPECT_EQ(one.samples, (std::vector<float>{0.3f, 0.7f}));
  const std::vector<float> flat(7 * 5 * 3, 0.25f);
  const auto down = pyramid_reduce(7, 5, 3, flat);
  for (float v : down.samples) EXPECT_FLOAT_EQ(v, 0.25f);
  for (float v : pyramid_expand(down.width, down.height, 3, down.samples, 7, 5)) EXPECT_FLOAT_EQ(v, 0.25f);
  const auto up = pyramid_expand(2, 2, 1, std::vector<float>{0, 4, 8, 12}, 4, 4);
  EXPECT_FLOAT_EQ(up[0], 0.0f);
  EXPECT_FLOAT_EQ(up[1], 1.0f);  // x = 0.25
  EXPECT_FLOAT_EQ(up[15], 12.0f);
}

TEST(Pyramid, SmoothImageSurvivesAReduceExpandRoundTrip) {
  const std::size_t w = 64, h = 48;
  std::vector<float> img(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x)
      img[y * w + x] = 0.5f + 0.3f * std::sin(float(x) * 0.04f) * std::cos(float(y) * 0.035f);
  const auto down = pyramid_reduce(w, h, 1, img);
  const auto back = pyramid_expand(down.width, down.height, 1, down.samples, w, h);
  for (std::size_t y = 4; y + 4 < h; ++y)
    for (std::size_t x = 4; x + 4 < w; ++x) ASSERT_NEAR(back[y * w + x], img[y * w + x], 0.01f);
}

TEST(PushPull, FillsFromCoveredPixelsOnly) {
  std::vector<float> colour(16, 0.0f), mask(16, 0.0f);
  colour[5] = 0.8f;
  mask[5] = 1.0f;
  push_pull_fill(4, 4, 1, colour, mask);
  for (float v : colour) EXPECT_FLOAT_EQ(v, 0.8f);
  std::vector<float> all(9, 0.4f);
  push_pull_fill(3, 3, 1, all, std::vector<float>(9, 1.0f));
  EXPECT_EQ(all, std::vector<float>(9, 0.4f));
  std::vector<float> none(9, 0.4f);
  push_pull_fill(3, 3, 1, none, std::vector<float>(9, 0.0f));
  EXPECT_EQ(none, std::vector<float>(9, 0.0f));
  // A partly covered pixel mixes its parent in by 1 - m.
  std::vector<float> two{1.0f, 0.2f}, m2{1.0f, 0.25f};
  push_pull_fill(2, 1, 1, two, m2);
  const float parent = (1.0f * 1.0f + 0.2f * 0.25f) / 1.25f;
  EXPECT_FLOAT_EQ(two[1], parent * 0.75f + 0.2f * 0.25f);
}

}  // namespace
}  // namespace av::algo
