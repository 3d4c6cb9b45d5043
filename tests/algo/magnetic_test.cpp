// The magnetic lasso: the edge map through its tile cache, snapping and
// the path search on synthetic images with known edges.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "algo/magnetic.h"

namespace av::algo {
namespace {

using color::Rect;

// A renderer of a pixel function, counting its calls.
struct Image {
  std::function<std::array<std::uint8_t, 4>(int, int)> pixel;
  int calls = 0;
  TileRenderer renderer() {
    return [this](Rect r) {
      ++calls;
      std::vector<std::uint8_t> out;
      for (int y = r.y0; y < r.y1; ++y)
        for (int x = r.x0; x < r.x1; ++x) {
          const auto p = pixel(x, y);
          out.insert(out.end(), p.begin(), p.end());
        }
      return out;
    };
  }
};

// Black left of column 20, white from it on, opaque.
Image vertical_edge() {
  return Image{[](int x, int) {
    const std::uint8_t v = x >= 20 ? 255 : 0;
    return std::array<std::uint8_t, 4>{v, v, v, 255};
  }};
}

TEST(MagneticEdgeMap, UniformImageHasNoEdge) {
  Image img{[](int, int) { return std::array<std::uint8_t, 4>{90, 120, 30, 255}; }};
  MagneticTileCache cache{Rect{0, 0, 50, 40}, {}};
  const EdgeMap m = magnetic_edge_map(cache, img.renderer(), Rect{0, 0, 50, 40});
  ASSERT_EQ(m.magnitude.size(), 2000u);
  EXPECT_EQ(m.width, 50u);
  for (std::size_t i = 0; i < m.magnitude.size(); ++i) {
    EXPECT_EQ(m.magnitude[i], 0.0f);
    EXPECT_EQ(m.ridge[i], 0);
    EXPECT_EQ(m.direction[i][0], 0.0f);
  }
}

TEST(MagneticEdgeMap, StepEdgeRidgesAndOffsets) {
  Image img = vertical_edge();
  MagneticTileCache cache{Rect{0, 0, 40, 30}, {}};
  const Rect q{10, 5, 30, 25};
  const EdgeMap m = magnetic_edge_map(cache, img.renderer(), q);
  auto at = [&](int x, int y) { return (y - q.y0) * 20 + (x - q.x0); };
  for (int x : {19, 20}) {
    const int i = at(x, 12);
    EXPECT_EQ(m.magnitude[i], 1.0f);
    EXPECT_EQ(m.direction[i][0], 1.0f);
    EXPECT_EQ(m.direction[i][1], 0.0f);
    EXPECT_EQ(m.ridge[i], 1);
    // Both ridge pixels point at the step between them.
    EXPECT_FLOAT_EQ(float(x) + 0.5f + m.offset[i][0], 20.0f);
    EXPECT_EQ(m.offset[i][1], 0.0f);
  }
  EXPECT_EQ(m.magnitude[at(17, 12)], 0.0f);
  EXPECT_EQ(m.ridge[at(22, 12)], 0);
}

TEST(MagneticEdgeMap, AlphaEdgesAndShortTiles) {
  // An opaque white square on transparent: found through alpha.
  Image img{[](int x, int y) {
    const bool in = x >= 10 && x < 30 && y >= 10 && y < 30;
    return std::array<std::uint8_t, 4>{255, 255, 255, static_cast<std::uint8_t>(in ? 255 : 0)};
  }};
  MagneticTileCache cache{Rect{0, 0, 40, 40}, {}};
  const EdgeMap m = magnetic_edge_map(cache, img.renderer(), Rect{0, 0, 40, 40});
  EXPECT_EQ(m.magnitude[20 * 40 + 9], 1.0f);
  EXPECT_EQ(m.magnitude[20 * 40 + 20], 0.0f);
  // A renderer returning a short buffer gives a transparent tile.
  MagneticTileCache bad{Rect{0, 0, 200, 10}, {}};
  const TileRenderer r = [](Rect rect) {
    const std::size_t n = rect.x0 >= 128 ? 3 : rect.area() * 4;
    return std::vector<std::uint8_t>(n, 255);
  };
  const EdgeMap e = magnetic_edge_map(bad, r, Rect{120, 0, 136, 10});
  EXPECT_EQ(e.magnitude[5 * 16 + (127 - 120)], 1.0f);  // opaque beside transparent
  EXPECT_EQ(e.magnitude[5 * 16 + (122 - 120)], 0.0f);
  // Q partly outside the bounds keeps its size and reads no edge there.
  const EdgeMap out = magnetic_edge_map(cache, img.renderer(), Rect{-5, -5, 5, 5});
  EXPECT_EQ(out.magnitude.size(), 100u);
  EXPECT_EQ(out.magnitude[0], 0.0f);
  const EdgeMap none = magnetic_edge_map(cache, img.renderer(), Rect{5, 5, 5, 9});
  EXPECT_EQ(none.width, 0u);
  EXPECT_TRUE(none.magnitude.empty());
}

TEST(MagneticEdgeMap, TileCacheRendersOnceAndEmptiesWhenFull) {
  Image img = vertical_edge();
  MagneticTileCache cache{Rect{0, 0, 300, 300}, {}};
  (void)magnetic_edge_map(cache, img.renderer(), Rect{100, 100, 160, 160});
  EXPECT_EQ(img.calls, 4);  // the four tiles meeting 98..162
  EXPECT_EQ(cache.tiles.size(), 4u);
  (void)magnetic_edge_map(cache, img.renderer(), Rect{110, 110, 150, 150});
  EXPECT_EQ(img.calls, 4);
  for (std::int32_t i = 0; i < 1020; ++i) cache.tiles[std::uint64_t{1} << 40 | std::uint32_t(i)] = {};
  ASSERT_EQ(cache.tiles.size(), 1024u);
  (void)magnetic_edge_map(cache, img.renderer(), Rect{110, 110, 150, 150});
  EXPECT_EQ(cache.tiles.size(), 1024u);
  cache.tiles[std::uint64_t{2} << 40] = {};
  (void)magnetic_edge_map(cache, img.renderer(), Rect{110, 110, 150, 150});
  EXPECT_EQ(cache.tiles.size(), 4u);
  EXPECT_EQ(img.calls, 8);
}

TEST(MagneticGeometry, ClampAndSimplify) {
  const MagneticTileCache cache{Rect{0, 0, 10, 20}, {}};
  EXPECT_FALSE(clamp_point_to_bounds(cache, std::nan(""), 1));
  EXPECT_FALSE(clamp_point_to_bounds(cache, 1, std::numeric_limits<double>::infinity()));
  EXPECT_EQ(*clamp_point_to_bounds(cache, 12.5, -3), (PointD{10, 0}));
  EXPECT_FALSE(clamp_point_to_bounds(MagneticTileCache{Rect{5, 0, 5, 9}, {}}, 1, 1));
  const std::vector<PointD> line{{0, 0}, {1, 0.2}, {2, -0.2}, {3, 0}, {3, 5}};
  EXPECT_EQ(simplify_polyline(line, 0.5), (std::vector<PointD>{{0, 0}, {3, 0}, {3, 5}}));
  EXPECT_EQ(simplify_polyline(line, 0.1).size(), 5u);
  EXPECT_EQ(simplify_polyline(std::span(line).first(2), 100).size(), 2u);
}

TEST(MagneticSnap, SnapsToTheNearestRidge) {
  Image img = vertical_edge();
  MagneticTileCache cache{Rect{0, 0, 40, 40}, {}};
  const auto p = magnetic_snap_point(cache, img.renderer(), PointD{15.2, 12.5}, 10, 0.1f);
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->x, 20.0);
  EXPECT_DOUBLE_EQ(p->y, 12.5);
  // Too far from the edge, or no edge: the point itself (clamped).
  const auto far = magnetic_snap_point(cache, img.renderer(), PointD{5, 12.5}, 4, 0.1f);
  EXPECT_EQ(*far, (PointD{5, 12.5}));
  Image flat{[](int, int) { return std::array<std::uint8_t, 4>{1, 2, 3, 255}; }};
  MagneticTileCache c2{Rect{0, 0, 40, 40}, {}};
  EXPECT_EQ(*magnetic_snap_point(c2, flat.renderer(), PointD{-3, 50}, 10, 0.1f), (PointD{0, 40}));
  EXPECT_FALSE(magnetic_snap_point(c2, flat.renderer(), PointD{std::nan(""), 1}, 10, 0.1f));
}

TEST(MagneticPath, FollowsAStraightEdge) {
  Image img = vertical_edge();
  MagneticTileCache cache{Rect{0, 0, 40, 80}, {}};
  const std::vector<PointD> guide{{16, 30}, {17, 50}};
  const std::vector<PointD> path =
      magnetic_lasso_path(cache, img.renderer(), PointD{20, 5}, PointD{20, 70}, guide, 10, 0.1f);
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front(), (PointD{20, 5}));
  EXPECT_EQ(path.back(), (PointD{20, 70}));
  for (const PointD& p : path) EXPECT_NEAR(p.x, 20.0, 0.5) << p.y;
  EXPECT_TRUE(magnetic_lasso_path(cache, img.renderer(), PointD{20, 5}, PointD{20, 70}, guide, 10,
                                  0.1f, [] { return true; })
                  .empty());
}

TEST(MagneticPath, LongGuidesAreCutAndStillEndExactly) {
  // A 600 px guide along an edge: three stretches, ends snapped between.
  Image img = vertical_edge();
  MagneticTileCache cache{Rect{0, 0, 40, 700}, {}};
  const std::vector<PointD> path = magnetic_lasso_path(
      cache, img.renderer(), PointD{18, 10}, PointD{18, 610}, {}, 10, 0.1f);
  ASSERT_GE(path.size(), 2u);
  EXPECT_EQ(path.front(), (PointD{18, 10}));
  EXPECT_EQ(path.back(), (PointD{18, 610}));
  for (std::size_t i = 1; i + 1 < path.size(); ++i) EXPECT_NEAR(path[i].x, 20.0, 0.5) << path[i].y;
}

TEST(MagneticPath, DegenerateInputs) {
  Image flat{[](int, int) { return std::array<std::uint8_t, 4>{9, 9, 9, 255}; }};
  MagneticTileCache cache{Rect{0, 0, 60, 60}, {}};
  const auto same = magnetic_lasso_path(cache, flat.renderer(), PointD{5, 5}, PointD{5, 5}, {}, 10, 0.1f);
  EXPECT_EQ(same, (std::vector<PointD>{{5, 5}, {5, 5}}));
  EXPECT_TRUE(magnetic_lasso_path(cache, flat.renderer(), PointD{std::nan(""), 5}, PointD{5, 5},
                                  {}, 10, 0.1f)
                  .empty());
  // A start outside is clamped onto the border; with no edge the path keeps
  // to the guide line.
  const auto straight = magnetic_lasso_path(cache, flat.renderer(), PointD{-10, 30},
                                            PointD{50, 30}, {}, 1000, -4.0f);
  ASSERT_GE(straight.size(), 2u);
  EXPECT_EQ(straight.front(), (PointD{0, 30}));
  for (const PointD& p : straight) EXPECT_NEAR(p.y, 30.0, 0.5);
}

}  // namespace
}  // namespace av::algo
