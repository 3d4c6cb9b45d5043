#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "compose/fx_distance.h"
#include "core/contract.h"

namespace av::compose {
namespace {

Map single_pixel(std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y, float v) {
  Map m(w, h, 0.0f);
  m.values[y * w + x] = v;
  return m;
}

float at(const std::vector<float>& d, std::uint32_t w, std::uint32_t x, std::uint32_t y) {
  return d[y * w + x];
}

// Brute-force Euclidean distance from every pixel to the nearest seed.
std::vector<float> brute_exact(const std::vector<std::uint8_t>& seeds, std::uint32_t w,
                               std::uint32_t h) {
  std::vector<float> out(seeds.size(), std::numeric_limits<float>::infinity());
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t sy = 0; sy < h; ++sy)
        for (std::uint32_t sx = 0; sx < w; ++sx) {
          if (!seeds[sy * w + sx]) continue;
          const float dx = float(x) - float(sx), dy = float(y) - float(sy);
          out[y * w + x] = std::min(out[y * w + x], std::sqrt(dx * dx + dy * dy));
        }
  return out;
}

TEST(FxDistance, SinglePixelExactAndChamferNeighbours) {
  const Map m = single_pixel(7, 7, 3, 3, 1.0f);
  const auto exact = outside_distance(m, false);
  const auto chamfer = outside_distance(m, true);
  EXPECT_FLOAT_EQ(at(exact, 7, 3, 3), -0.5f);
  for (auto [x, y] : {std::pair{2u, 3u}, {4u, 3u}, {3u, 2u}, {3u, 4u}}) {
    EXPECT_FLOAT_EQ(at(exact, 7, x, y), 0.5f);
    EXPECT_FLOAT_EQ(at(chamfer, 7, x, y), 0.5f);
  }
  EXPECT_FLOAT_EQ(at(exact, 7, 2, 2), 1.4142135f - 0.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 7, 4, 4), 1.4142135f - 0.5f);
  // A knight's move is one step of 2.236068, not 2 + 1.
  EXPECT_FLOAT_EQ(at(chamfer, 7, 5, 4), 2.236068f - 0.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 7, 2, 1), 2.236068f - 0.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 7, 6, 3), 2.5f);
}

TEST(FxDistance, PartialCoverageMovesTheEdge) {
  const Map m = single_pixel(5, 5, 2, 2, 0.25f);
  EXPECT_FLOAT_EQ(at(outside_distance(m, false), 5, 3, 2), 1.25f);
  EXPECT_FLOAT_EQ(at(outside_distance(m, true), 5, 3, 2), 1.25f);
  EXPECT_FLOAT_EQ(at(outside_distance(m, false), 5, 2, 2), -0.5f);
}

TEST(FxDistance, CoverageThreshold) {
  // Exactly 0.5/255 is uncovered; the next float up is covered.
  EXPECT_EQ(1.0f - INSIDE_EPS, 0.9980392f);
  Map m(3, 1, 0.0f);
  m.values[0] = INSIDE_EPS;
  m.values[2] = std::nextafter(INSIDE_EPS, 1.0f);
  const auto d = outside_distance(m, false);
  EXPECT_GT(d[0], 0.0f);
  EXPECT_FLOAT_EQ(d[2], -0.5f);
  EXPECT_FLOAT_EQ(d[1], 0.5f + (1.0f - m.values[2]));
}

TEST(FxDistance, FullyCoveredMapHasNoInsideSeeds) {
  const Map m(4, 3, 1.0f);
  for (float v : outside_distance(m, false)) EXPECT_FLOAT_EQ(v, -0.5f);
  for (float v : outside_distance(m, true)) EXPECT_FLOAT_EQ(v, -0.5f);
  for (float v : inside_distance(m, false)) EXPECT_GT(v, 1e9f);
  for (float v : inside_distance(m, true)) EXPECT_GT(v, 1e19f);
  // And an empty map leaves the outside far.
  for (float v : outside_distance(Map(4, 3, 0.0f), false)) EXPECT_GT(v, 1e9f);
}

TEST(FxDistance, ExactTransformMatchesBruteForce) {
  std::mt19937 rng(7);
  for (auto [w, h] : {std::pair{1u, 1u}, {1u, 9u}, {13u, 1u}, {17u, 11u}, {40u, 23u}}) {
    for (int density : {2, 10, 50}) {
      std::vector<std::uint8_t> seeds(w * h);
      for (auto& s : seeds) s = (rng() % 100) < unsigned(density) ? 1 : 0;
      seeds[rng() % seeds.size()] = 1;
      const auto t = exact_distance_transform(seeds, w, h);
      const auto ref = brute_exact(seeds, w, h);
      for (std::size_t i = 0; i < seeds.size(); ++i) {
        ASSERT_FLOAT_EQ(t.distance[i], ref[i]) << w << "x" << h << " at " << i;
        const std::uint32_t n = t.nearest[i];
        ASSERT_LT(n, seeds.size());
        ASSERT_TRUE(seeds[n]);
        const float dx = float(i % w) - float(n % w), dy = float(i / w) - float(n / w);
        ASSERT_FLOAT_EQ(std::sqrt(dx * dx + dy * dy), ref[i]);
      }
    }
  }
}

TEST(FxDistance, OneDimensionalTransformMatchesBruteForce) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::vector<float> f(1 + rng() % 30);
    for (auto& v : f) v = (rng() % 3 == 0) ? 1e20f : float(rng() % 50);
    const auto r = distance_transform_1d(f);
    for (std::size_t q = 0; q < f.size(); ++q) {
      float best = std::numeric_limits<float>::infinity();
      for (std::size_t p = 0; p < f.size(); ++p) {
        const float d = float(q) - float(p);
        best = std::min(best, d * d + f[p]);
      }
      ASSERT_FLOAT_EQ(r.squared[q], best);
      const float d = float(q) - float(r.nearest[q]);
      ASSERT_FLOAT_EQ(d * d + f[r.nearest[q]], best);
    }
  }
}

TEST(FxDistance, InsideDistanceOfASquare) {
  Map m(9, 9, 0.0f);
  for (std::uint32_t y = 2; y < 7; ++y)
    for (std::uint32_t x = 2; x < 7; ++x) m.values[y * 9 + x] = 1.0f;
  const auto exact = inside_distance(m, false);
  const auto chamfer = inside_distance(m, true);
  EXPECT_FLOAT_EQ(at(exact, 9, 0, 0), -0.5f);
  EXPECT_FLOAT_EQ(at(exact, 9, 2, 4), 0.5f);
  EXPECT_FLOAT_EQ(at(exact, 9, 4, 4), 2.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 9, 4, 4), 2.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 9, 3, 3), 1.5f);
  EXPECT_FLOAT_EQ(at(chamfer, 9, 1, 1), -0.5f);
}

TEST(FxDistance, InsideChamferSeedsPartialEdgesWithTheirPeakValue) {
  // A line of coverage 0.5 next to a solid block: the faint line is
  // normalised against the block, so its initial distance is 0.5.
  Map m(5, 1, 0.0f);
  m.values[1] = 0.5f;
  m.values[2] = 1.0f;
  m.values[3] = 1.0f;
  const auto d = inside_distance(m, true);
  EXPECT_FLOAT_EQ(d[0], -0.5f);
  EXPECT_FLOAT_EQ(d[1], 0.0f);  // 0.5 - 0.5
  EXPECT_FLOAT_EQ(d[2], 1.0f);  // min(0.5 + 1, 0 + 2) - 0.5
  EXPECT_FLOAT_EQ(d[3], 0.5f);  // next to the uncovered pixel 4
}

TEST(FxDistance, LocalPeakNormalise) {
  Map m(5, 3, 0.0f);
  for (std::uint32_t x = 0; x < 5; ++x) m.values[5 + x] = 0.25f;  // a faint line
  m.values[0] = INSIDE_EPS;                                       // uncovered keeps its value
  const Map p = local_peak_normalise(m);
  for (std::uint32_t x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(p.values[5 + x], 1.0f);
  EXPECT_FLOAT_EQ(p.values[0], INSIDE_EPS);
  EXPECT_FLOAT_EQ(p.values[14], 0.0f);
}

TEST(FxDistance, DistanceFieldKinds) {
  std::vector<float> v(6 * 5, 0.0f);
  v[2 * 6 + 2] = 0.6f;
  v[2 * 6 + 3] = 0.3f;
  const Map m(v, 6, 5);
  EXPECT_EQ(distance_field(0, v, 6, 5), outside_distance(m, false));
  EXPECT_EQ(distance_field(7, v, 6, 5), outside_distance(m, false));
  EXPECT_EQ(distance_field(1, v, 6, 5), inside_distance(m, false));
  EXPECT_EQ(distance_field(2, v, 6, 5), outside_distance(m, true));
  EXPECT_EQ(distance_field(4, v, 6, 5), inside_distance(m, true));
  EXPECT_EQ(distance_field(5, v, 6, 5), outside_distance(local_peak_normalise(m), true));
  Map inv = m;
  for (float& x : inv.values) x = 1.0f - x;
  EXPECT_EQ(distance_field(3, v, 6, 5), outside_distance(inv, true));
  EXPECT_TRUE(distance_field(0, {}, 0, 0).empty());
}

TEST(FxDistance, MismatchedSizesAreRefused) {
  std::vector<float> v(5);
  EXPECT_THROW(distance_field(0, v, 2, 3), core::ContractViolation);
  EXPECT_THROW(exact_distance_transform(std::vector<std::uint8_t>(3), 2, 2),
               core::ContractViolation);
}

}  // namespace
}  // namespace av::compose
