// Lens Blur iris runs and the descriptor sampling table.

#include "algo/photo_aperture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace av::algo {
namespace {

std::set<std::pair<int, int>> cells(const Aperture& a) {
  std::set<std::pair<int, int>> out;
  for (const auto& r : a.runs)
    for (int x = r.x_start; x <= r.x_end; ++x) out.insert({x, r.dy});
  return out;
}

TEST(LensBlurAperture, LevelZeroAndZeroRadiusAreOnePixel) {
  const Aperture single = lens_blur_aperture_runs(0, {40, 6, 0.3, 0.5});
  ASSERT_EQ(single.runs.size(), 1u);
  EXPECT_EQ(single.runs[0], (ApertureRun{0, 0, 0}));
  EXPECT_EQ(single.pixel_count, 1.0);
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(lens_blur_aperture_runs(k, {0, 5, 0, 0}).pixel_count, 1.0);
}

TEST(LensBlurAperture, FullCurvatureIsTheSameDiscForEveryBladeCount) {
  const auto disc = cells(lens_blur_aperture_runs(8, {6, 3, 0.7, 1.0}));
  for (int blades : {4, 5, 8, 12})
    EXPECT_EQ(cells(lens_blur_aperture_runs(8, {6, blades, 0.1, 1.0})), disc) << blades;
  for (const auto& [x, y] : disc) EXPECT_LE(x * x + y * y, 36);
  EXPECT_TRUE(disc.count({6, 0}) && disc.count({0, -6}));
}

TEST(LensBlurAperture, TriangleCornersOnTheCircleAndSidesAtHalfRadius) {
  const Aperture tri = lens_blur_aperture_runs(8, {20, 3, 0.0, 0.0});
  const auto c = cells(tri);
  // Rotation 0 puts a corner at dy = -radius and the middle of the
  // opposite side at half the radius the other way.
  EXPECT_TRUE(c.count({0, -20}));
  EXPECT_TRUE(c.count({0, 10}));
  EXPECT_FALSE(c.count({0, 12}));
  double count = 0;
  for (const auto& r : tri.runs) count += r.x_end - r.x_start + 1;
  EXPECT_EQ(count, tri.pixel_count);
  const double area = 3.0 * std::sqrt(3.0) / 4.0 * 400.0;  // inscribed triangle
  EXPECT_NEAR(tri.pixel_count, area, area * 0.1);
}

TEST(DescriptorPattern, FixedBoundedAndSpread) {
  const DescriptorPattern& p = descriptor_sampling_pattern();
  EXPECT_EQ(&p, &descriptor_sampling_pattern());
  double sum = 0, sq = 0;
  for (const auto& e : p)
    for (float v : e) {
      EXPECT_LE(std::fabs(v), 13.0f);
      sum += v;
      sq += double(v) * v;
    }
  const double mean = sum / 1024.0, sd = std::sqrt(sq / 1024.0 - mean * mean);
  EXPECT_NEAR(mean, 0.0, 0.6);
  EXPECT_GT(sd, 5.0);
  EXPECT_LT(sd, 6.6);
}

}  // namespace
}  // namespace av::algo
