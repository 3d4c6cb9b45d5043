// The distance transform and the selection modify operations built on it:
// expand, contract, border and smooth.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "algo/selection_distance.h"

namespace av::algo {
namespace {

std::vector<float> square(std::size_t w, std::size_t h, std::size_t x0, std::size_t y0,
                          std::size_t x1, std::size_t y1, float v = 1.0f) {
  std::vector<float> m(w * h, 0.0f);
  for (std::size_t y = y0; y < y1; ++y)
    for (std::size_t x = x0; x < x1; ++x) m[y * w + x] = v;
  return m;
}

TEST(MaskDistance, APointIsExact) {
  const std::size_t w = 37, h = 23;
  std::vector<std::uint8_t> m(w * h, 0);
  m[5 * w + 30] = 1;
  const std::vector<float> d = mask_distance_transform(m, w, h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      const double dx = double(x) - 30, dy = double(y) - 5;
      EXPECT_FLOAT_EQ(d[y * w + x], static_cast<float>(std::sqrt(dx * dx + dy * dy)));
    }
}

TEST(MaskDistance, RandomSitesMatchABruteForceSearch) {
  const std::size_t w = 29, h = 31;
  std::mt19937 rng(11);
  std::vector<std::uint8_t> m(w * h, 0);
  for (int i = 0; i < 12; ++i) m[rng() % m.size()] = 255;
  const std::vector<float> d = mask_distance_transform(m, w, h);
  for (std::size_t i = 0; i < m.size(); ++i) {
    double best = 1e30;
    for (std::size_t j = 0; j < m.size(); ++j) {
      if (!m[j]) continue;
      const double dx = double(i % w) - double(j % w), dy = double(i / w) - double(j / w);
      best = std::min(best, dx * dx + dy * dy);
    }
    EXPECT_FLOAT_EQ(d[i], static_cast<float>(std::sqrt(best))) << i;
  }
}

TEST(MaskDistance, NoSiteIsFarAway) {
  const std::vector<float> d = mask_distance_transform(std::vector<std::uint8_t>(12, 0), 4, 3);
  for (float v : d) EXPECT_NEAR(v, 1e10f, 1e5f);
  const std::vector<float> c(12, 0.3f);
  EXPECT_EQ(mask_expand(c, 4, 3, 5.0f), c);
}

TEST(MaskModify, ExpandBySingleSite) {
  const std::size_t w = 9, h = 9;
  std::vector<float> c(w * h, 0.0f);
  c[4 * w + 4] = 1.0f;
  c[0] = 0.3f;  // far away: keeps its coverage
  const std::vector<float> e = mask_expand(c, w, h, 2.0f);
  EXPECT_EQ(e[4 * w + 6], 1.0f);                 // distance 2
  EXPECT_NEAR(e[6 * w + 6], 3.0f - std::sqrt(8.0f), 1e-6);  // (2, 2) away
  EXPECT_NEAR(e[5 * w + 6], 3.0f - std::sqrt(5.0f), 1e-6);  // (2, 1) away: 0.764
  EXPECT_EQ(e[4 * w + 7], 0.0f);                 // distance 3
  EXPECT_FLOAT_EQ(e[0], 0.3f);
  // Expand by 0 rounds coverage >= 0.5 up and leaves the rest.
  const std::vector<float> half{0.5f, 0.49f, 0.0f, 0.9f};
  const std::vector<float> z = mask_expand(half, 4, 1, 0.0f);
  EXPECT_EQ(z, (std::vector<float>{1.0f, 0.49f, 0.0f, 1.0f}));
}

TEST(MaskModify, ContractLeavesTheCentreOfASmallSquare) {
  const std::size_t w = 11, h = 11;
  const std::vector<float> c = mask_contract(square(w, h, 3, 3, 8, 8), w, h, 2.0f);
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i], i == 5 * w + 5 ? 1.0f : 0.0f) << i;
}

TEST(MaskModify, BorderIsABandAroundTheEdge) {
  const std::size_t w = 40, h = 40;
  const std::vector<float> b = mask_border(square(w, h, 10, 10, 30, 30), w, h, 4.0f);
  const std::size_t y = 20;
  // Inside pixel x = 10 + k is at distance k + 1 from the nearest outside
  // pixel; outside pixel x = 9 - k is at distance k + 1 from the square.
  EXPECT_EQ(b[y * w + 10], 1.0f);
  EXPECT_EQ(b[y * w + 11], 1.0f);
  EXPECT_EQ(b[y * w + 9], 1.0f);
  EXPECT_EQ(b[y * w + 8], 1.0f);
  EXPECT_EQ(b[y * w + 12], 0.0f);
  EXPECT_EQ(b[y * w + 20], 0.0f);
  EXPECT_EQ(b[y * w + 7], 0.0f);
  EXPECT_EQ(b[y * w + 0], 0.0f);
}

TEST(MaskModify, SmoothRoundsTheRadiusAndSharpens) {
  const std::vector<float> c{0.0f, 0.6f, 0.4f, 0.0f, 0.0f, 0.0f, 0.0f};
  const std::vector<float> s = mask_smooth(c, 7, 1, 0.4f);
  EXPECT_FLOAT_EQ(s[1], 0.9f);
  EXPECT_FLOAT_EQ(s[2], 0.1f);
  EXPECT_EQ(s[0], 0.0f);
  EXPECT_EQ(s[6], 0.0f);  // outside the window
  EXPECT_EQ(mask_smooth(std::vector<float>(20, 0.0f), 5, 4, 3.0f), std::vector<float>(20, 0.0f));
  // A size mismatch only sharpens.
  const std::vector<float> mismatch = mask_smooth(std::vector<float>{0.6f}, 2, 2, 3.0f);
  ASSERT_EQ(mismatch.size(), 1u);
  EXPECT_FLOAT_EQ(mismatch[0], 0.9f);
}

TEST(MaskModify, SmoothRemovesSpecksAndKeepsLargeAreas) {
  const std::size_t w = 40, h = 30;
  std::vector<float> c = square(w, h, 5, 5, 30, 25);
  c[2 * w + 37] = 1.0f;  // a lone speck
  c[15 * w + 17] = 0.0f; // a lone hole
  const std::vector<float> s = mask_smooth(c, w, h, 2.0f);
  EXPECT_EQ(s[2 * w + 37], 0.0f);
  EXPECT_EQ(s[15 * w + 17], 1.0f);
  EXPECT_EQ(s[15 * w + 20], 1.0f);
  EXPECT_EQ(s[15 * w + 2], 0.0f);
  // A huge radius stays bounded and finite.
  for (float v : mask_smooth(c, w, h, std::numeric_limits<float>::infinity()))
    ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace av::algo

namespace av::algo {
namespace {

TEST(MaskDistance, ExactOnLongLines) {
  // Squared positions beyond 2^24 need more than single precision in the
  // envelope; sites far along a long row must still read 0.
  const std::size_t w = 9000, h = 3;
  std::vector<std::uint8_t> m(w * h, 0);
  for (std::size_t x : {10u, 6001u, 8998u}) m[1 * w + x] = 1;
  for (std::size_t x = 7000; x < 7010; ++x) m[0 * w + x] = 1;
  std::vector<std::size_t> sites;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (m[i]) sites.push_back(i);
  const std::vector<float> d = mask_distance_transform(m, w, h);
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) {
      double best = 1e30;
      for (std::size_t i : sites) {
        const double dx = double(x) - double(i % w), dy = double(y) - double(i / w);
        best = std::min(best, dx * dx + dy * dy);
      }
      ASSERT_NEAR(d[y * w + x], std::sqrt(best), 1e-3) << x << "," << y;
    }
}

}  // namespace
}  // namespace av::algo
