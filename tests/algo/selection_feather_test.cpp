// The selection blur operators (direct and cosine forms, strips, box mean)
// and feathering built on them.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "algo/selection_blur.h"
#include "algo/selection_feather.h"
#include "core/parallel.h"

namespace av::algo {
namespace {

// The truncated Gaussian weight at offset k, normalised over the radius.
double gauss_weight(double sigma, std::int64_t radius, std::int64_t k) {
  double v = 1.0;
  for (std::int64_t i = 1; i <= radius; ++i) v += 2.0 * std::exp(-double(i * i) / (2 * sigma * sigma));
  if (std::abs(k) > radius) return 0.0;
  return std::exp(-double(k * k) / (2 * sigma * sigma)) / v;
}

// Direct convolution of a line, zero beyond its ends, in f64.
std::vector<double> reference_blur(const std::vector<float>& x, double sigma, std::int64_t radius) {
  const auto L = static_cast<std::int64_t>(x.size());
  const std::int64_t n = std::min(radius, L - 1);
  std::vector<double> w(static_cast<std::size_t>(n + 1));
  for (std::int64_t k = 0; k <= n; ++k) w[k] = gauss_weight(sigma, radius, k);
  std::vector<double> y(x.size(), 0.0);
  for (std::int64_t j = 0; j < L; ++j)
    for (std::int64_t k = -n; k <= n; ++k)
      if (j + k >= 0 && j + k < L) y[j] += w[std::abs(k)] * x[j + k];
  return y;
}

std::vector<float> blur(const SelectionBlurKernel& k, const std::vector<float>& x) {
  std::vector<float> y(x.size());
  selection_blur_row(k, x, y);
  return y;
}

TEST(SelectionBlur, KernelForms) {
  const SelectionBlurKernel zero = selection_blur_kernel(1.0, 0, 10);
  ASSERT_FALSE(zero.is_cosine());
  EXPECT_EQ(zero.weights, std::vector<float>{1.0f});
  const SelectionBlurKernel single = selection_blur_kernel(1.0, 3, 1);
  ASSERT_EQ(single.weights.size(), 1u);
  EXPECT_NEAR(single.weights[0], 1.0 / 2.50595, 1e-5);
  EXPECT_FALSE(selection_blur_kernel(4.0, 12, 100).is_cosine());
  EXPECT_TRUE(selection_blur_kernel(5.0, 15, 100).is_cosine());
  EXPECT_TRUE(selection_blur_kernel(100.0, 300, 1000).is_cosine());
  // Truncated by a short line, the fit is too poor: the direct form.
  const SelectionBlurKernel shortline = selection_blur_kernel(20.0, 60, 30);
  EXPECT_FALSE(shortline.is_cosine());
  EXPECT_EQ(shortline.weights.size(), 59u);
}

TEST(SelectionBlur, BothFormsFollowTheGaussian) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  std::vector<float> x(700);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = i % 97 < 40 ? 1.0f : (i % 13 ? 0.0f : u(rng));
  for (double sigma : {3.0, 5.0, 40.0, 100.0}) {
    const auto radius = static_cast<std::int64_t>(std::ceil(3 * sigma));
    const SelectionBlurKernel k = selection_blur_kernel(sigma, radius, x.size());
    const std::vector<float> y = blur(k, x);
    const std::vector<double> ref = reference_blur(x, sigma, radius);
    for (std::size_t j = 0; j < x.size(); ++j) EXPECT_NEAR(y[j], ref[j], 2e-3) << sigma << " " << j;
  }
}

TEST(SelectionBlur, CosineFormIsExactOnFlatRuns) {
  const SelectionBlurKernel k = selection_blur_kernel(10.0, 30, 200);
  ASSERT_TRUE(k.is_cosine());
  const std::vector<float> y = blur(k, std::vector<float>(200, 1.0f));
  for (std::size_t j = 0; j < 200; ++j) {
    if (j >= 30 && j + 30 < 200) {
      EXPECT_EQ(y[j], 1.0f) << j;
    } else {
      EXPECT_LT(y[j], 1.0f) << j;
    }
  }
  EXPECT_EQ(blur(k, std::vector<float>(200, 0.0f)), std::vector<float>(200, 0.0f));
  // A NaN never takes part in a flat window: it spreads.
  std::vector<float> nan(200, 1.0f);
  nan[100] = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(std::isnan(blur(k, nan)[100]));
}

TEST(SelectionBlur, StripsEqualColumnByColumnBlurs) {
  // A 70-column plane of 5 rows standing at rows 20..24 of 60-value lines.
  const std::size_t width = 70, rows = 5, first = 20, L = 60;
  std::vector<float> plane(width * rows);
  for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<float>((i * 37) % 11) / 10.0f;
  const StripPlane p{plane, width, width, rows, first, L};
  ASSERT_EQ(selection_strip_count(width), 2u);
  for (double sigma : {2.0, 6.0}) {
    const SelectionBlurKernel k =
        selection_blur_kernel(sigma, static_cast<std::uint64_t>(std::ceil(3 * sigma)), L);
    for (std::size_t s = 0; s < 2; ++s) {
      const std::vector<float> strip = selection_blur_strip(k, p, s);
      const std::size_t sw = s == 0 ? 64 : 6;
      ASSERT_EQ(strip.size(), sw * L);
      for (std::size_t c = 0; c < sw; ++c) {
        std::vector<float> line(L, 0.0f);
        for (std::size_t r = 0; r < rows; ++r) line[first + r] = plane[r * width + s * 64 + c];
        const std::vector<float> y = blur(k, line);
        for (std::size_t j = 0; j < L; ++j)
          EXPECT_NEAR(strip[j * sw + c], y[j], 1e-6) << sigma << " " << c << " " << j;
      }
    }
  }
}

TEST(SelectionBlur, BoxStrip) {
  const std::vector<float> one{0.5f};
  EXPECT_EQ(selection_box_strip(2, StripPlane{one, 1, 1, 1, 0, 1}, 0), std::vector<float>{0.5f});
  const std::vector<float> spike{1.0f};
  const std::vector<float> y = selection_box_strip(2, StripPlane{spike, 1, 1, 1, 10, 30}, 0);
  for (std::size_t j = 0; j < 30; ++j) EXPECT_FLOAT_EQ(y[j], j >= 8 && j <= 12 ? 0.2f : 0.0f) << j;
  // End rows repeat: a plane of one row at row 0 counts g + 1 times at row 0.
  const std::vector<float> top = selection_box_strip(1, StripPlane{spike, 1, 1, 1, 0, 4}, 0);
  EXPECT_FLOAT_EQ(top[0], 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(top[1], 1.0f / 3.0f);
  EXPECT_TRUE(selection_box_strip(1, StripPlane{{}, 0, 0, 0, 0, 4}, 0).empty());
}

TEST(SelectionFeather, SmallRadiiAndBadSizesLeaveTheInputAlone) {
  std::vector<float> m(25, 0.0f);
  m[12] = 1.0f;
  EXPECT_EQ(selection_feather(m, 5, 5, 0.19f), m);
  EXPECT_EQ(selection_feather(m, 5, 4, 10.0f), m);
  EXPECT_EQ(selection_feather(m, 5, 5, std::numeric_limits<float>::quiet_NaN()), m);
  EXPECT_EQ(selection_feather(std::vector<float>(25, 0.0f), 5, 5, 9.0f), std::vector<float>(25, 0.0f));
  EXPECT_TRUE(selection_feather({}, 0, 0, 3.0f).empty());
  // Radius 0.2 blurs with sigma 0.1 and pad 1, too little to show.
  EXPECT_EQ(selection_feather_reach(0.2f), 1u);
  EXPECT_NE(selection_feather(m, 5, 5, 0.6f), m);
  EXPECT_EQ(selection_feather_reach(0.19f), 0u);
  EXPECT_EQ(selection_feather_reach(2.0f), 3u);
}

TEST(SelectionFeather, APointSpreadsOverItsWindowOnly) {
  const std::size_t w = 21, h = 21;
  std::vector<float> m(w * h, 0.0f);
  m[10 * w + 10] = 1.0f;
  const std::vector<float> f = selection_feather(m, w, h, 2.0f);  // sigma 1, pad 3
  double sum = 0.0;
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const float v = f[y * w + x];
      sum += v;
      if (x < 7 || x > 13 || y < 7 || y > 13) {
        EXPECT_EQ(v, 0.0f) << x << "," << y;
      } else {
        EXPECT_NEAR(v, gauss_weight(1.0, 3, int(x) - 10) * gauss_weight(1.0, 3, int(y) - 10), 1e-6);
      }
    }
  EXPECT_NEAR(sum, 1.0, 1e-5);
}

TEST(SelectionFeather, SquareMatchesTheKernelAtProbes) {
  // A 60 x 60 square in a 300 x 300 buffer, radius 40 (sigma 20, pad 60):
  // the cosine form; each probe is the product of the 1-D sums over the
  // square's columns and rows.
  const std::size_t w = 300, h = 300;
  std::vector<float> m(w * h, 0.0f);
  for (std::size_t y = 120; y < 180; ++y)
    for (std::size_t x = 120; x < 180; ++x) m[y * w + x] = 1.0f;
  const std::vector<float> f = selection_feather(m, w, h, 40.0f);
  auto axis = [](int p) {
    double s = 0.0;
    for (int q = 120; q < 180; ++q) s += gauss_weight(20.0, 60, q - p);
    return s;
  };
  const int probes[][2] = {{150, 150}, {120, 150}, {100, 100}, {179, 121}, {61, 150}, {60, 60}};
  for (const auto& p : probes)
    EXPECT_NEAR(f[p[1] * w + p[0]], axis(p[0]) * axis(p[1]), 2e-3) << p[0] << "," << p[1];
  EXPECT_EQ(f[150 * w + 59], 0.0f);  // beyond the window
}

TEST(SelectionFeather, TheSameForAnyThreadCount) {
  const std::size_t w = 333, h = 211;
  std::vector<float> m(w * h, 0.0f);
  std::mt19937 rng(3);
  for (std::size_t i = 0; i < 400; ++i) m[rng() % m.size()] = 1.0f;
  for (std::size_t y = 50; y < 150; ++y)
    for (std::size_t x = 10; x < 300; ++x) m[y * w + x] = 0.7f;
  std::vector<float> one;
  {
    core::PoolLimit limit(1);
    one = selection_feather(m, w, h, 33.0f);
  }
  EXPECT_EQ(selection_feather(m, w, h, 33.0f), one);
  // An infinite radius blurs the whole buffer and stays finite.
  const std::vector<float> inf = selection_feather(m, w, h, std::numeric_limits<float>::infinity());
  for (float v : inf) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace av::algo
