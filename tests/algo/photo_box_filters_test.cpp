// Box means, the three-box Gaussian and the guided filters on planes.

#include "algo/photo_box_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parallel.h"

namespace av::algo {
namespace {

// The mean of the clamped-edge window, written out plainly.
std::vector<float> naive_box(const std::vector<float>& v, std::size_t w, std::size_t h,
                             std::ptrdiff_t r) {
  std::vector<float> out(w * h);
  const auto W = static_cast<std::ptrdiff_t>(w), H = static_cast<std::ptrdiff_t>(h);
  for (std::ptrdiff_t y = 0; y < H; ++y)
    for (std::ptrdiff_t x = 0; x < W; ++x) {
      double s = 0;
      for (std::ptrdiff_t dy = -r; dy <= r; ++dy)
        for (std::ptrdiff_t dx = -r; dx <= r; ++dx)
          s += v[static_cast<std::size_t>(std::clamp(y + dy, std::ptrdiff_t{0}, H - 1) * W +
                                          std::clamp(x + dx, std::ptrdiff_t{0}, W - 1))];
      out[static_cast<std::size_t>(y * W + x)] = static_cast<float>(s / double((2 * r + 1) * (2 * r + 1)));
    }
  return out;
}

std::vector<float> pattern(std::size_t w, std::size_t h) {
  std::vector<float> v(w * h);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>((i * 37) % 101) / 100.0f;
  return v;
}

TEST(BoxMean, MatchesThePlainDefinitionIncludingRadiiBeyondThePlane) {
  for (std::size_t r : {1u, 2u, 7u, 40u}) {
    const std::size_t w = 13, h = 9;
    const auto v = pattern(w, h);
    const auto got = box_mean_plane(v, w, h, r);
    const auto want = naive_box(v, w, h, static_cast<std::ptrdiff_t>(r));
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(got[i], want[i], 1e-5f) << r;
  }
  const std::vector<float> one{0.3f};
  std::vector<float> out(1);
  box_mean_rows(one, 1, 3, 7.0, out);
  EXPECT_FLOAT_EQ(out[0], 0.3f);
  EXPECT_EQ(box_mean_plane(one, 1, 1, 0), one);
  EXPECT_TRUE(box_mean_plane({}, 0, 0, 3).empty());
}

TEST(BoxMean, WideImagesCrossColumnStripsAndMatchOneThread) {
  const std::size_t w = 600, h = 5;
  const auto v = pattern(w, h);
  const auto many = box_mean_plane(v, w, h, 2);
  const auto want = naive_box(v, w, h, 2);
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(many[i], want[i], 1e-5f);
  core::PoolLimit limit(1);
  EXPECT_EQ(box_mean_plane(v, w, h, 2), many);
}

TEST(GaussianBlur, BoxRadiiMatchTheVarianceAndSmallSigmaCopies) {
  for (float sigma : {1.0f, 1.5f, 3.0f, 10.0f}) {
    double var = 0;
    for (std::size_t r : gaussian_box_radii(sigma)) {
      const double size = 2.0 * double(r) + 1.0;
      var += (size * size - 1.0) / 12.0;
    }
    EXPECT_NEAR(std::sqrt(var), sigma, 0.35 + 0.05 * sigma) << sigma;
  }
  EXPECT_EQ(gaussian_box_radii(0.3f), (std::vector<std::size_t>{1, 0, 0}));
  const auto v = pattern(8, 8);
  EXPECT_EQ(gaussian_blur_plane(v, 8, 8, 0.29f), v);
  EXPECT_EQ(gaussian_blur_plane(v, 8, 8, std::nanf("")), v);
  const std::vector<float> flat(64, 0.4f);
  for (float x : gaussian_blur_plane(flat, 8, 8, 2.0f)) EXPECT_NEAR(x, 0.4f, 1e-6f);
}

TEST(GuidedFilter, SmoothsFlatAreasAndKeepsAStepEdge) {
  const std::size_t w = 64, h = 48;
  std::vector<float> step(w * h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) step[y * w + x] = x < 32 ? 0.1f : 0.9f;
  for (std::size_t r : {4u, 20u}) {
    const auto out = r < 16 ? guided_filter_full(step, step, w, h, r, 1e-4f)
                            : guided_filter_fast(step, step, w, h, r, 1e-4f);
    EXPECT_NEAR(out[10 * w + 5], 0.1f, 1e-3f) << r;
    EXPECT_NEAR(out[10 * w + 60], 0.9f, 1e-3f) << r;
    EXPECT_LT(out[10 * w + 30], 0.15f) << r;  // the edge stays sharp
    EXPECT_GT(out[10 * w + 33], 0.85f) << r;
  }
  // A huge regularisation turns it into the box mean of the input.
  const auto v = pattern(20, 10);
  const auto out = guided_filter_full(v, v, 20, 10, 2, 1e6f);
  const auto mean = naive_box(naive_box(v, 20, 10, 2), 20, 10, 2);
  for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(out[i], mean[i], 1e-4f);
}

TEST(GuidedFilter, FastMatchesFullBelowSixteenAndEdgeMask) {
  const auto v = pattern(40, 30);
  EXPECT_EQ(guided_filter_fast(v, v, 40, 30, 15, 0.01f), guided_filter_full(v, v, 40, 30, 15, 0.01f));
  const std::vector<float> flat(40 * 30, 0.5f);
  for (float m : sharpen_edge_mask(flat, 40, 30, 0.1f)) EXPECT_EQ(m, 0.0f);
  std::vector<float> step(4 * 3, 0.0f);
  for (std::size_t y = 0; y < 3; ++y) step[y * 4 + 3] = 1.0f;  // a step at the last column
  const auto mask = sharpen_edge_mask(step, 4, 3, 0.1f);
  EXPECT_EQ(mask[3], 1.0f);
  EXPECT_EQ(mask[0], 0.0f);
}

TEST(GuidedFilter, UpsampleSamplesGridCentres) {
  // Scale 2: pixel (0, 0) samples the grid at (-0.25, -0.25) -> (0, 0);
  // pixel (1, 0) at 0.25 between the first two cells.
  const std::vector<float> a{1.0f, 3.0f}, b{0.5f, 1.5f}, guide{2.0f, 2.0f, 2.0f, 2.0f};
  std::vector<float> out(4);
  guided_filter_upsample_rows(a, b, 2, 1, 2.0f, guide, 4, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f * 2.0f + 0.5f);
  EXPECT_FLOAT_EQ(out[1], 1.5f * 2.0f + 0.75f);
  EXPECT_FLOAT_EQ(out[3], 3.0f * 2.0f + 1.5f);
}

TEST(MaskBoxMean, WindowCopyMeansAndOutOfRangeRows) {
  // A 6 x 3 plane; a window of 4 columns from column 1, row 1.
  std::vector<float> plane(18);
  for (std::size_t i = 0; i < 18; ++i) plane[i] = float(i);
  std::vector<float> out(4 * 3, -1.0f);
  std::fill(out.begin(), out.end(), 0.0f);
  mask_box_mean_rows(plane, {6, 1, 1, 4, 0, 4, 0}, out);
  EXPECT_EQ(out[0], 7.0f);
  EXPECT_EQ(out[3], 10.0f);
  EXPECT_EQ(out[4], 13.0f);
  EXPECT_EQ(out[8], 0.0f);  // window row 2 runs past the plane
  std::vector<float> mean(4);
  mask_box_mean_rows(plane, {6, 1, 1, 4, 1, 4, 0}, mean);
  EXPECT_FLOAT_EQ(mean[0], (7 + 7 + 8) / 3.0f);
  EXPECT_FLOAT_EQ(mean[3], (9 + 10 + 10) / 3.0f);
  std::vector<float> wide(4);
  mask_box_mean_rows(plane, {6, 1, 1, 4, 100, 4, 0}, wide);  // radius beyond the row
  EXPECT_NEAR(wide[0], (100 * 7 + 7 + 8 + 9 + 10 + 97 * 10) / 201.0f, 1e-4f);
  std::vector<float> huge(4, 0.0f);
  mask_box_mean_rows(plane, {~std::size_t{0}, 1, 1, 4, 1, 4, 0}, huge);  // overflowing start
  EXPECT_EQ(huge, std::vector<float>(4, 0.0f));
}

}  // namespace
}  // namespace av::algo
