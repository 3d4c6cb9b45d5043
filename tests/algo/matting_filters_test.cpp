// Box means, guided filters, running extremes, the matte Gaussian blur, the
// edge shift and the D65 Lab conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "algo/matting_filters.h"

namespace av::algo {
namespace {

std::vector<float> noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> v(n);
  for (float& x : v) x = u(rng);
  return v;
}

TEST(BoxMean, ClippedWindowsAndRadiusZero) {
  EXPECT_EQ(box_mean(std::vector<float>(35, 0.3f), 7, 5, 3), std::vector<float>(35, 0.3f));
  const std::vector<float> v = noise(35, 1);
  const std::vector<float> same = box_mean(v, 7, 5, 0);
  for (std::size_t i = 0; i < v.size(); ++i) EXPECT_FLOAT_EQ(same[i], v[i]);
  // The corner of a radius-1 mean averages its 2 x 2 clipped window.
  const std::vector<float> m = box_mean(v, 7, 5, 1);
  EXPECT_NEAR(m[0], (v[0] + v[1] + v[7] + v[8]) / 4.0f, 1e-6);
  // A radius larger than the image averages everything.
  double all = 0;
  for (float x : v) all += x;
  for (float x : box_mean(v, 7, 5, 100)) EXPECT_NEAR(x, all / 35.0, 1e-6);
}

TEST(GuidedFilter, ConstantGuidesGiveTheDoubleBoxMean) {
  const std::size_t w = 9, h = 6;
  const std::vector<float> p = noise(w * h, 2);
  const std::vector<float> twice = box_mean(box_mean(p, w, h, 2), w, h, 2);
  const std::vector<float> g = guided_filter_gray(std::vector<float>(w * h, 0.4f), p, w, h, 2, 1e-3f);
  for (std::size_t i = 0; i < p.size(); ++i) EXPECT_NEAR(g[i], twice[i], 1e-5);
  const FeatureImage flat{std::vector<std::array<float, 3>>(w * h, {0.2f, 0.5f, 0.7f}), w, h};
  EXPECT_EQ(guided_filter_rgb(flat, p, 2, 0.0f), twice);
}

TEST(GuidedFilter, EdgesFollowTheGuide) {
  // A step guide and a blurred step input: the output sharpens back.
  const std::size_t w = 20, h = 4;
  std::vector<float> guide(w * h), p(w * h);
  FeatureImage rgb{{}, w, h};
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      guide[y * w + x] = x < 10 ? 0.0f : 1.0f;
      p[y * w + x] = std::clamp((float(x) - 7.0f) / 6.0f, 0.0f, 1.0f);
      rgb.pixels.push_back({guide[y * w + x], 0.5f, 1.0f - guide[y * w + x]});
    }
  // The input rises 1/6 from column 9 to 10, where the guide steps.
  for (const std::vector<float>& q :
       {guided_filter_gray(guide, p, w, h, 3, 1e-4f), guided_filter_rgb(rgb, p, 3, 1e-4f)}) {
    EXPECT_GT(q[2 * w + 10] - q[2 * w + 9], 2.0f / 6.0f);
    EXPECT_LT(std::fabs(q[2 * w + 8] - q[2 * w + 9]), 1.0f / 12.0f);
  }
}

TEST(SrgbToLabD65, WhiteAndBlack) {
  const auto white = srgb_to_lab_d65(1, 1, 1);
  EXPECT_NEAR(white[0], 100.0f, 1e-3);
  EXPECT_NEAR(white[1], 0.0f, 1e-2);
  EXPECT_NEAR(white[2], 0.0f, 1e-2);
  EXPECT_NEAR(srgb_to_lab_d65(0, 0, 0)[0], 0.0f, 1e-5);
  EXPECT_GT(srgb_to_lab_d65(1, 0, 0)[1], 50.0f);
}

TEST(RunningMinMax, MatchesANaiveWindow) {
  MinMaxScratch s;
  const std::vector<float> v = noise(23, 3);
  for (std::size_t R : {0u, 1u, 2u, 5u, 30u}) {
    for (bool mx : {false, true}) {
      std::vector<float> out(v.size());
      running_min_max(v, out, R, mx, s);
      for (std::size_t i = 0; i < v.size(); ++i) {
        float want = v[i];
        for (std::size_t j = i > R ? i - R : 0; j <= std::min(i + R, v.size() - 1); ++j)
          want = mx ? std::max(want, v[j]) : std::min(want, v[j]);
        EXPECT_EQ(out[i], want) << R << " " << mx << " " << i;
      }
    }
  }
  std::vector<float> nan{1.0f, std::numeric_limits<float>::quiet_NaN(), 3.0f};
  std::vector<float> out(3);
  running_min_max(nan, out, 1, true, s);
  EXPECT_EQ(out, (std::vector<float>{1.0f, 3.0f, 3.0f}));
  const std::vector<float> m2 = min_max_filter_2d(std::vector<float>{0, 0, 0, 0, 5, 0, 0, 0, 0}, 3, 3, 1, true);
  EXPECT_EQ(m2, std::vector<float>(9, 5.0f));
}

TEST(MatteGaussian, SmallSigmaAndConstants) {
  const std::vector<float> v = noise(30, 4);
  EXPECT_EQ(gaussian_blur_mask(v, 6, 5, 0.05f), v);
  for (float x : gaussian_blur_mask(std::vector<float>(30, 0.7f), 6, 5, 2.0f)) EXPECT_NEAR(x, 0.7f, 1e-6);
  // A spike keeps the normalised centre weight (seven taps) squared.
  std::vector<float> spike(25, 0.0f);
  spike[12] = 1.0f;
  const std::vector<float> b = gaussian_blur_mask(spike, 5, 5, 1.0f);
  double sum = 0;
  for (int j = -3; j <= 3; ++j) sum += std::exp(-j * j / 2.0);
  EXPECT_NEAR(b[12], 1.0 / (sum * sum), 1e-6);
  EXPECT_NEAR(b[13], b[11], 1e-7);
}

TEST(ShiftEdge, OctagonalGrowAndShrink) {
  std::vector<float> one(49, 0.0f);
  one[24] = 1.0f;
  const std::vector<float> g1 = shift_edge_morph(one, 7, 7, 1, true);
  const std::vector<float> g2 = shift_edge_morph(one, 7, 7, 2, true);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) {
      const int dx = std::abs(x - 3), dy = std::abs(y - 3);
      EXPECT_EQ(g1[y * 7 + x], dx <= 1 && dy <= 1 ? 1.0f : 0.0f);
      EXPECT_EQ(g2[y * 7 + x], dx <= 2 && dy <= 2 && !(dx == 2 && dy == 2) ? 1.0f : 0.0f);
    }
  EXPECT_EQ(shift_edge_morph(g1, 7, 7, 1, false), one);
  EXPECT_EQ(shift_edge_morph(one, 7, 7, 0, true), one);
}

}  // namespace
}  // namespace av::algo
