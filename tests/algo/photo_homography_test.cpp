// Homographies, inverses, plane back-projection and the perspective warp map.

#include "algo/photo_homography.h"

#include <gtest/gtest.h>

#include <cmath>

namespace av::algo {
namespace {

void expect_point(const PointXY& p, double x, double y, double tol = 1e-9) {
  EXPECT_NEAR(p[0], x, tol);
  EXPECT_NEAR(p[1], y, tol);
}

TEST(Homography, ReproducesItsCorrespondences) {
  struct Case {
    RectD rect;
    Quad quad;
  };
  const Case cases[] = {
      {{0, 0, 1, 1}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}},
      {{10, 20, 30, 60}, {{{10, 20}, {30, 20}, {30, 60}, {10, 60}}}},
      {{0, 0, 4, 3}, {{{5, 7}, {40, 2}, {48, 33}, {1, 29}}}},
      {{-2, 1, 3, 9}, {{{0, 0}, {10, 1}, {12, 8}, {-1, 11}}}},
  };
  for (const Case& c : cases) {
    const auto m = homography_rect_to_quad(c.rect, c.quad);
    ASSERT_TRUE(m);
    const PointXY corners[4] = {{c.rect.x0, c.rect.y0}, {c.rect.x1, c.rect.y0},
                                {c.rect.x1, c.rect.y1}, {c.rect.x0, c.rect.y1}};
    for (int k = 0; k < 4; ++k)
      expect_point(mat3_apply(*m, corners[k][0], corners[k][1]), c.quad[k][0], c.quad[k][1], 1e-9);
  }
  const auto id = homography_rect_to_quad({0, 0, 1, 1}, cases[0].quad);
  EXPECT_EQ(*id, (Mat3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  const auto same = homography_rect_to_quad({10, 20, 30, 60}, cases[1].quad);
  expect_point(mat3_apply(*same, 17.5, 33.25), 17.5, 33.25);
}

TEST(Homography, ParallelogramIsAffineAndDegenerateInputsGiveNone) {
  Quad para{{{0, 0}, {4, 1}, {6, 5}, {2, 4}}};
  auto m = homography_rect_to_quad({0, 0, 1, 1}, para);
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)[6], 0.0);
  EXPECT_EQ((*m)[7], 0.0);
  EXPECT_EQ((*m)[8], 1.0);
  para[2][0] += 1e-13;
  m = homography_rect_to_quad({0, 0, 1, 1}, para);
  EXPECT_EQ((*m)[6], 0.0);
  EXPECT_FALSE(homography_rect_to_quad({0, 0, 0, 1}, para));
  EXPECT_FALSE(homography_rect_to_quad({0, 0, 1, std::nan("")}, para));
  // Corners 1, 2, 3 collinear, not a parallelogram.
  EXPECT_FALSE(homography_rect_to_quad({0, 0, 1, 1}, {{{0, 0}, {2, 0}, {1, 1}, {0, 2}}}));
}

TEST(Mat3, InverseThresholdAndProduct) {
  EXPECT_FALSE(mat3_inverse({1e-13, 0, 0, 0, 1, 0, 0, 0, 1}));
  const auto inv = mat3_inverse({1e-11, 0, 0, 0, 1, 0, 0, 0, 1});
  ASSERT_TRUE(inv);
  EXPECT_NEAR((*inv)[0], 1e11, 1e-1);
  const Mat3 m{2, 1, 3, 0, 1, 4, 1, 0, 2};
  const Mat3 p = mat3_mul(m, *mat3_inverse(m));
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(p[i], i % 4 == 0 ? 1.0 : 0.0, 1e-12);
  EXPECT_FALSE(mat3_inverse({1, 2, 3, 2, 4, 6, 0, 0, 1}));
}

TEST(QuadPlane, FrontoParallelSquareLiesAtDepthOne) {
  const Quad sq{{{90, 90}, {110, 90}, {110, 110}, {90, 110}}};
  const auto pc = quad_plane_corners(sq, 500, 100, 100);
  for (const auto& c : pc.corners) EXPECT_NEAR(c[2], 1.0, 1e-12);
  EXPECT_NEAR(pc.corners[0][0], -10.0 / 500, 1e-12);
  EXPECT_EQ(pc.f, 500);
  // A quad narrowing upward: a floor seen in perspective; corners further
  // up lie deeper.
  const Quad floor{{{80, 60}, {120, 60}, {160, 140}, {40, 140}}};
  const auto fc = quad_plane_corners(floor, 200, 100, 100);
  EXPECT_GT(fc.corners[0][2], fc.corners[3][2]);
}

engine::Plane plane(Quad src, Quad dst) { return engine::Plane{src, dst}; }

TEST(PerspectiveWarp, WeldsAndLinksPlanesSharingAnEdge) {
  for (double gap : {0.4, 0.6}) {
    const std::vector<engine::Plane> planes{
        plane({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{0, 0}, {12, 0}, {12, 10}, {0, 10}}}),
        plane({{{10 + gap, 0}, {20, 0}, {20, 10}, {10 + gap, 10}}},
              {{{12, 0}, {20, 0}, {20, 10}, {12, 10}}})};
    const auto maps = perspective_warp_prepare(planes);
    ASSERT_TRUE(maps);
    const bool welded = gap < 0.5;
    EXPECT_EQ((*maps)[0].edges[1].has_neighbour, welded ? 1u : 0u) << gap;
    EXPECT_EQ((*maps)[1].edges[3].has_neighbour, welded ? 1u : 0u) << gap;
    if (welded) {
      EXPECT_EQ((*maps)[0].src_corners[1], (*maps)[1].src_corners[0]);
      EXPECT_EQ((*maps)[0].edges[1].neighbour, 1u);
      // A point on the shared edge maps to the same place through either plane.
      const PointXY seam = (*maps)[0].src_corners[1];
      const PointXY a = perspective_map_point(*maps, seam[0], 5.0);
      std::vector<PlaneMap> reversed{(*maps)[1], (*maps)[0]};
      reversed[0].edges[3].neighbour = 1;
      reversed[1].edges[1].neighbour = 0;
      const PointXY b = perspective_map_point(reversed, seam[0], 5.0);
      expect_point(a, b[0], b[1], 1e-9);
      EXPECT_NEAR(a[0], 12.0, 1e-9);
    }
  }
}

TEST(PerspectiveWarp, InsideOutsideAndDegenerate) {
  const std::vector<engine::Plane> one{
      plane({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}})};
  const auto maps = perspective_warp_prepare(one);
  ASSERT_TRUE(maps);
  expect_point(perspective_map_point(*maps, 5, 5), 10, 10);
  expect_point(perspective_map_point(*maps, 15, 5), 30, 10);  // extrapolated
  EXPECT_FALSE(perspective_warp_prepare({}));
  std::vector<engine::Plane> bad = one;
  bad.push_back(plane({{{0, 0}, {2, 0}, {1, 1}, {0, 2}}}, one[0].dst));
  EXPECT_FALSE(perspective_warp_prepare(bad));
  EXPECT_EQ(perspective_map_point({}, 3, 4), (PointXY{3, 4}));
}

TEST(PerspectiveWarp, WeldTakesGroupMeans) {
  std::vector<engine::Plane> planes{
      plane({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}),
      plane({{{10.4, 0.2}, {20, 0}, {20, 10}, {10.2, 10}}},
            {{{11, 1}, {20, 0}, {20, 10}, {10, 10}}})};
  weld_plane_corners(planes);
  expect_point(planes[0].src[1], 10.2, 0.1);
  expect_point(planes[1].src[0], 10.2, 0.1);
  expect_point(planes[1].dst[0], 10.5, 0.5);
  expect_point(planes[0].src[0], 0, 0);  // single corner untouched
}

}  // namespace
}  // namespace av::algo
