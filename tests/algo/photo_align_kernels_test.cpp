// Panorama cameras and residuals, the wide-angle grid stencil, the sparse
// transpose product and keypoint spacing.

#include "algo/photo_align_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace av::algo {
namespace {

PanoSetup two_images(std::uint8_t model, std::uint8_t projection) {
  PanoSetup s;
  s.model = model;
  s.reference = 0;
  s.reference_fixed = true;
  s.solved = {1};
  s.sizes = {{100, 80}, {100, 80}};
  s.projection = projection;
  s.focal = 120;
  s.matches.push_back({0, 1, {{10, 20}, {50, 40}}, {{10, 20}, {50, 40}}});
  return s;
}

TEST(PanoResiduals, IdentityTranslationGivesZerosAndShiftsShow) {
  PanoSetup s = two_images(0, 0);
  const std::vector<double> zero{0, 0};
  EXPECT_EQ(pano_residuals(s, zero), std::vector<double>(4, 0.0));
  const std::vector<double> shift{3, -2};
  EXPECT_EQ(pano_residuals(s, shift), (std::vector<double>{-3, 2, -3, 2}));
  // Similarity with scale 1 and no turn is the identity too.
  s.model = 2;
  EXPECT_EQ(pano_residuals(s, std::vector<double>{1, 0, 0, 0}), std::vector<double>(4, 0.0));
}

TEST(PanoResiduals, PriorsAndUnusedImages) {
  PanoSetup s = two_images(0, 0);
  s.focal_solved = true;
  s.f0 = 150;
  s.k_index = 2;
  const std::vector<double> p{0, 0, 0.05, std::log(150.0)};
  const auto r = pano_residuals(s, p);
  ASSERT_EQ(r.size(), 6u);
  EXPECT_NEAR(r[4], 1.0, 1e-12);
  EXPECT_EQ(r[5], 0.0);
  s.solved.clear();  // image 1 takes no part
  EXPECT_EQ(pano_residuals(s, p).size(), 2u);
  s = two_images(0, 0);
  s.reference_fixed = false;
  EXPECT_TRUE(pano_residuals(s, std::vector<double>{0, 0}).empty());
  EXPECT_TRUE(pano_residuals(s, std::vector<double>{}).empty());  // short vector: no crash
}

TEST(PanoCamera, SphericalAndCylindricalProjections) {
  PanoCamera c;
  c.f = 100;
  c.cx = 50;
  c.cy = 40;
  c.projection = 2;
  const auto centre = pano_map_point(c, 50, 40);
  EXPECT_EQ(centre[0], 0.0);
  EXPECT_EQ(centre[1], 0.0);
  const auto edge = pano_map_point(c, 150, 40);
  EXPECT_NEAR(edge[0], 100 * std::numbers::pi / 4, 1e-12);
  EXPECT_NEAR(edge[1], 0.0, 1e-12);
  c.projection = 1;
  const auto cyl = pano_map_point(c, 150, 140);
  EXPECT_NEAR(cyl[1], 100 * 100 / std::hypot(100.0, 100.0), 1e-9);
}

TEST(SparseTransposeTimes, SumsColumnsAndRejectsBadIndex) {
  const std::vector<SparseRow> rows{{{0, 1.0}, {2, 2.0}}, {{2, -1.0}}, {{1, 5.0}}};
  const std::vector<double> v{3, 4};  // the third row takes no part
  EXPECT_EQ(*sparse_transpose_times(rows, v, 3), (std::vector<double>{3, 0, 2}));
  EXPECT_FALSE(sparse_transpose_times(rows, v, 2));
}

TEST(GridStencil, NodesAndClampedEdges) {
  const WideAngleGrid g{10, 20, 5.0, 5.0, 3.0, 2.0, 4};
  const auto at_node = grid_bilinear_stencil(g, 15, 25);
  EXPECT_EQ(at_node[0].first, 1u + 4u);
  EXPECT_NEAR(at_node[0].second, 1.0, 1e-12);
  for (int k = 1; k < 4; ++k) EXPECT_NEAR(at_node[k].second, 0.0, 1e-12);
  const auto beyond = grid_bilinear_stencil(g, 1000, 1000);
  EXPECT_EQ(beyond[3].first, 3u + 2u * 4u);
  EXPECT_NEAR(beyond[3].second, 1.0, 1e-8);
  const auto before = grid_bilinear_stencil(g, -1e9, std::nan(""));
  EXPECT_EQ(before[0].first, 0u);
  std::vector<std::array<double, 2>> vec(12, {0, 0});
  vec[5] = {2, 4};
  vec[6] = {4, 8};
  const auto v = grid_bilinear_vector(g, vec, 17.5, 25);
  EXPECT_NEAR(v[0], 3.0, 1e-12);
  EXPECT_NEAR(v[1], 6.0, 1e-12);
}

TEST(KeypointSpacing, StrictDistanceInNeighbouringColumns) {
  KeypointGrid g{3, std::vector<std::vector<std::array<float, 2>>>(6)};
  g.cells[4].push_back({10.0f, 10.0f});  // row 1, column 1
  EXPECT_TRUE(keypoint_near_in_row(g, 1, 0, 12.0f, 10.0f, 2.5f));
  EXPECT_FALSE(keypoint_near_in_row(g, 1, 0, 12.0f, 10.0f, 2.0f));  // exactly d: not near
  EXPECT_FALSE(keypoint_near_in_row(g, 0, 1, 10.0f, 10.0f, 5.0f));
  EXPECT_FALSE(keypoint_near_in_row(g, 7, 1, 10.0f, 10.0f, 5.0f));
}

}  // namespace
}  // namespace av::algo
