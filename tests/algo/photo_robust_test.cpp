// Least-squares transform fits and the seeded RANSAC.

#include "algo/photo_robust.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace av::algo {
namespace {

std::vector<PointXY> grid_points() {
  std::vector<PointXY> p;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) p.push_back({x * 20.0 + 3, y * 15.0 - 7});
  return p;
}

std::vector<PointXY> mapped(const Mat3& m, const std::vector<PointXY>& pts) {
  std::vector<PointXY> out;
  for (const auto& p : pts) out.push_back(mat3_apply(m, p[0], p[1]));
  return out;
}

TEST(FitTransform, RecoversEachKindExactly) {
  const auto src = grid_points();
  const double c = std::cos(0.3), s = std::sin(0.3);
  const struct {
    TransformKind kind;
    Mat3 truth;
  } cases[] = {
      {TransformKind::Translation, {1, 0, 5, 0, 1, -3, 0, 0, 1}},
      {TransformKind::Rigid, {c, -s, 10, s, c, 4, 0, 0, 1}},
      {TransformKind::Similarity, {1.2 * c, -1.2 * s, -6, 1.2 * s, 1.2 * c, 2, 0, 0, 1}},
      {TransformKind::Homography, {1.1, 0.05, 4, -0.03, 0.95, 7, 1e-4, -2e-4, 1}},
  };
  for (const auto& cs : cases) {
    const auto m = fit_transform(cs.kind, src, mapped(cs.truth, src));
    ASSERT_TRUE(m) << int(cs.kind);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR((*m)[i], cs.truth[i], 1e-7) << int(cs.kind) << " " << i;
  }
  // Identical sets give the identity exactly for translation and rigid.
  EXPECT_EQ(*fit_transform(TransformKind::Rigid, src, src), (Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
}

TEST(FitTransform, TooFewOrDegeneratePoints) {
  const std::vector<PointXY> one{{1, 2}};
  EXPECT_FALSE(fit_transform(TransformKind::Rigid, one, one));
  EXPECT_FALSE(fit_transform(TransformKind::Homography, one, one));
  const std::vector<PointXY> same(4, PointXY{5, 5});
  EXPECT_FALSE(fit_transform(TransformKind::Homography, same, same));
  EXPECT_FALSE(ransac_fit_transform(TransformKind::Homography, same, same, 50, 1.0, 1));
  EXPECT_FALSE(fit_transform(TransformKind::Translation, {}, {}));
}

TEST(Ransac, FindsTheModelAmongOutliersDeterministically) {
  const auto src = grid_points();
  const Mat3 truth{1, 0, 12.5, 0, 1, -4, 0, 0, 1};
  auto dst = mapped(truth, src);
  for (std::size_t k = 0; k < dst.size(); k += 4) dst[k] = {dst[k][0] + 50 + double(k), dst[k][1] - 30};
  const auto a = ransac_fit_transform(TransformKind::Homography, src, dst, 300, 1.0, 42);
  const auto b = ransac_fit_transform(TransformKind::Homography, src, dst, 300, 1.0, 42);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->model, b->model);
  EXPECT_EQ(a->inliers, b->inliers);
  EXPECT_EQ(a->inliers.size(), src.size() - (src.size() + 3) / 4);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(a->model[i], truth[i], 1e-6);
  // Exactly the minimal sample: the one fit, iterations 0 acting as 1.
  const std::vector<PointXY> s2{{0, 0}, {10, 0}}, d2{{1, 1}, {11, 1}};
  const auto two = ransac_fit_transform(TransformKind::Similarity, s2, d2, 0, 0.5, 9);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->inliers, (std::vector<std::size_t>{0, 1}));
}

TEST(Ransac, InlierAtExactlyTheThreshold) {
  const std::vector<PointXY> src{{0, 0}, {10, 0}}, dst{{0, 0}, {10, 2}};
  const Mat3 id{1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(transform_inliers(id, src, dst, 2.0), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(transform_inliers(id, src, dst, 1.999), (std::vector<std::size_t>{0}));
}

}  // namespace
}  // namespace av::algo
