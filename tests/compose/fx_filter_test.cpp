#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>

#include "compose/fx_distance.h"
#include "compose/fx_filter.h"
#include "core/parallel.h"

namespace av::compose {
namespace {

Map random_map(std::uint32_t w, std::uint32_t h, unsigned seed) {
  std::mt19937 rng(seed);
  Map m(w, h);
  for (float& v : m.values) v = float(rng() % 1000) / 999.0f;
  return m;
}

// Direct 2-D convolution with the separable kernel, zero outside.
Map convolve(const Map& m, const BlurKernel& k) {
  const std::int64_t r = k.radius;
  Map tmp(m.width, m.height), out(m.width, m.height);
  for (std::int64_t y = 0; y < m.height; ++y)
    for (std::int64_t x = 0; x < m.width; ++x) {
      double s = 0;
      for (std::int64_t i = -r; i <= r; ++i) s += double(k.kernel[i + r]) * m.get(x + i, y);
      tmp.values[y * m.width + x] = float(s);
    }
  for (std::int64_t y = 0; y < m.height; ++y)
    for (std::int64_t x = 0; x < m.width; ++x) {
      double s = 0;
      for (std::int64_t i = -r; i <= r; ++i) s += double(k.kernel[i + r]) * tmp.get(x, y + i);
      out.values[y * m.width + x] = float(s);
    }
  return out;
}

TEST(FxFilter, BlurSizesUpToOneLeaveTheMap) {
  const Map m = random_map(9, 7, 1);
  for (float size : {1.0f, 0.5f, 0.0f, -3.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Map b = m;
    blur(b, size);
    EXPECT_EQ(b.values, m.values) << size;
  }
}

TEST(FxFilter, BlurKernelShapes) {
  const BlurKernel k1 = blur_kernel(1.2f);  // n = 1, end taps 0.1
  EXPECT_EQ(k1.radius, 2);
  ASSERT_EQ(k1.kernel.size(), 5u);
  const float e = 0.1f / 1.2f, c = 1.0f / 1.2f;
  EXPECT_NEAR(k1.kernel[0], e * e, 1e-7);
  EXPECT_NEAR(k1.kernel[1], 2 * e * c, 1e-7);
  EXPECT_NEAR(k1.kernel[2], c * c + 2 * e * e, 1e-7);
  EXPECT_EQ(blur_kernel(4.0f).radius, 4);
  EXPECT_EQ(blur_kernel(1.0f).radius, 0);
  EXPECT_EQ(blur_kernel(1e9f).radius, 512);  // sizes act as 512 at most
  for (float size : {1.2f, 3.0f, 4.0f, 7.3f}) {
    const BlurKernel k = blur_kernel(size);
    EXPECT_NEAR(std::accumulate(k.kernel.begin(), k.kernel.end(), 0.0), 1.0, 1e-6);
  }
}

TEST(FxFilter, BlurRowSpreadsAnImpulse) {
  std::vector<float> row(21, 0.0f), out(21, -1.0f);
  row[10] = 1.0f;
  blur_row(4.0f, out, row);
  double sum = 0;
  int nonzero = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    sum += out[i];
    if (out[i] != 0.0f) ++nonzero;
    if (i < 6 || i > 14) {
      EXPECT_EQ(out[i], 0.0f) << i;
    }
  }
  EXPECT_EQ(nonzero, 9);
  EXPECT_NEAR(sum, 1.0, 1e-6);
  const BlurKernel k = blur_kernel(4.0f);
  for (int i = -4; i <= 4; ++i) EXPECT_NEAR(out[10 + i], k.kernel[i + 4], 1e-7);
}

TEST(FxFilter, BoxPassWithEndTaps) {
  const double in[5] = {0, 0, 1, 0, 0};
  double out[5];
  box_blur_pass(in, 5, 0, out, 5, 1.2f);
  EXPECT_NEAR(out[1], 0.1 / 1.2, 1e-6);
  EXPECT_NEAR(out[2], 1.0 / 1.2, 1e-6);
  EXPECT_NEAR(out[3], 0.1 / 1.2, 1e-6);
  EXPECT_EQ(out[0], 0.0);
  // Starting before the row reads zeros there.
  double wide[3];
  box_blur_pass(in, 5, -1, wide, 3, 3.0f);
  EXPECT_NEAR(wide[0], 0.0, 1e-12);
  EXPECT_NEAR(wide[2], 1.0 / 3.0, 1e-12);
}

TEST(FxFilter, BlurEqualsSeparableKernelConvolution) {
  for (float size : {1.2f, 2.0f, 3.5f, 9.0f}) {
    Map m = random_map(23, 17, 5);
    const Map ref = convolve(m, blur_kernel(size));
    blur(m, size);
    for (std::size_t i = 0; i < m.size(); ++i)
      ASSERT_NEAR(m.values[i], ref.values[i], 2e-6) << size << " " << i;
  }
}

TEST(FxFilter, LargeBlurIsIndependentOfThreadCount) {
  const Map src = random_map(300, 260, 9);  // more than 65,535 values: parallel rows
  Map many = src, one = src;
  blur(many, 6.5f);
  {
    core::PoolLimit limit(1);
    blur(one, 6.5f);
  }
  EXPECT_EQ(many.values, one.values);
  const Map ref = convolve(src, blur_kernel(6.5f));
  for (std::size_t i = 0; i < src.size(); i += 997)
    EXPECT_NEAR(many.values[i], ref.values[i], 2e-6);
}

TEST(FxFilter, TransposeAcrossBlocks) {
  const Map m = random_map(45, 33, 2);
  const auto t = transpose_map(m.values, 45, 33);
  for (std::uint32_t y = 0; y < 33; ++y)
    for (std::uint32_t x = 0; x < 45; ++x) ASSERT_EQ(t[x * 33 + y], m.values[y * 45 + x]);
  EXPECT_EQ(transpose_map(t, 33, 45), m.values);
}

TEST(FxFilter, DilateGrowsCoveredAndBandsTheOutside) {
  Map m(7, 1, 0.0f);
  m.values[3] = 0.5f;
  m.values[4] = 1.0f;
  const Map d = dilate(m, 0.4f);
  EXPECT_FLOAT_EQ(d.values[3], 0.9f);
  EXPECT_FLOAT_EQ(d.values[4], 1.0f);
  // Pixel 5: outside distance 0.5 gives 0.4; pixel 2 sits next to coverage 0.5
  // (distance 1.0) and gets nothing.
  EXPECT_FLOAT_EQ(d.values[5], 0.4f);
  EXPECT_FLOAT_EQ(d.values[2], 0.0f);
  const Map g = dilate(m, 2.0f);
  EXPECT_FLOAT_EQ(g.values[5], 1.0f);
  EXPECT_FLOAT_EQ(g.values[6], 1.0f);
  EXPECT_FLOAT_EQ(g.values[2], 1.0f);  // 2.5 - 1.0
  EXPECT_FLOAT_EQ(g.values[1], 0.5f);  // 2.5 - 2.0
  EXPECT_EQ(dilate(m, 0.0f).values, m.values);
  EXPECT_EQ(dilate(m, -2.0f).values, m.values);
}

TEST(FxFilter, NoiseFollowsDocumentPositions) {
  Map a(8, 6, 0.5f), b(8, 6, 0.5f);
  a.values[0] = 0.0f;
  effect_noise(a, 100, 200, 0.3f);
  effect_noise(b, 103, 202, 0.3f);
  EXPECT_EQ(a.values[0], 0.0f);  // zero stays zero
  bool moved = false;
  for (std::uint32_t y = 0; y < 4; ++y)
    for (std::uint32_t x = 0; x < 5; ++x) {
      // Document pixel (103 + x, 202 + y) in both maps.
      EXPECT_EQ(a.values[(y + 2) * 8 + x + 3], b.values[y * 8 + x]);
      EXPECT_GE(b.values[y * 8 + x], 0.5f - 0.3f);
      EXPECT_LE(b.values[y * 8 + x], 0.5f + 0.3f);
      moved |= b.values[y * 8 + x] != 0.5f;
    }
  EXPECT_TRUE(moved);
  for (float amount : {0.0f, -0.5f, std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
    Map c(4, 4, 0.5f);
    effect_noise(c, 0, 0, amount);
    for (float v : c.values) EXPECT_EQ(v, 0.5f);
  }
  // Clamped to 0..1 and wrapping coordinates do not matter.
  Map big(3, 3, 1.0f);
  effect_noise(big, std::numeric_limits<std::int32_t>::max(),
               std::numeric_limits<std::int32_t>::min(), 5.0f);
  for (float v : big.values) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace av::compose
