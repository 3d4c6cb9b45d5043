// The dense solver, the tile-cell walk and the neighbourhood generators.

#include "algo/photo_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace av::algo {
namespace {

TEST(SolveLinearSystem, KnownSystemsAndFailures) {
  EXPECT_EQ(solve_linear_system({}, 0, {}), std::vector<double>{});
  EXPECT_EQ(solve_linear_system({2}, 1, {4}), std::vector<double>{2});
  // 3x3 with a known answer (1, -2, 3).
  const std::vector<double> a{2, 1, -1, -3, -1, 2, -2, 1, 2};
  const auto x = solve_linear_system(a, 3, {2 * 1 + 1 * -2 - 3, -3 + 2 + 6, -2 - 2 + 6});
  ASSERT_TRUE(x);
  EXPECT_NEAR((*x)[0], 1, 1e-12);
  EXPECT_NEAR((*x)[1], -2, 1e-12);
  EXPECT_NEAR((*x)[2], 3, 1e-12);
  EXPECT_FALSE(solve_linear_system({1, 2, 1, 2}, 2, {1, 1}));  // equal rows
  EXPECT_FALSE(solve_linear_system({1, 0, 0, 1e-15}, 2, {1, 1}));
  EXPECT_TRUE(solve_linear_system({1, 0, 0, 1e-13}, 2, {1, 1}));
  EXPECT_FALSE(solve_linear_system({1, std::nan(""), 0, 1}, 2, {1, 1}));
  EXPECT_FALSE(solve_linear_system({1, 0, 0, 1}, 2, {std::numeric_limits<double>::infinity(), 1}));
}

TEST(SolveLinearSystem, EqualMagnitudesPivotOnTheLaterRow) {
  // Column [1, -3, 3]: the third row pivots. Elimination on it and on the
  // second row give the same exact answer here, so check the solution.
  const std::vector<double> a{1, 1, 1, -3, 1, 0, 3, 0, 1};
  const auto x = solve_linear_system(a, 3, {6, -1, 6});
  ASSERT_TRUE(x);
  EXPECT_NEAR((*x)[0], 1, 1e-12);
  EXPECT_NEAR((*x)[1], 2, 1e-12);
  EXPECT_NEAR((*x)[2], 3, 1e-12);
}

TEST(TileCells, OrderClippingAndEdges) {
  using R = color::Rect;
  EXPECT_EQ(tile_cells({0, 0, 256, 256}), (std::vector<R>{{0, 0, 256, 256}}));
  EXPECT_EQ(tile_cells({0, 0, 257, 256}), (std::vector<R>{{0, 0, 256, 256}, {256, 0, 257, 256}}));
  EXPECT_EQ(tile_cells({-10, -10, 10, 10}),
            (std::vector<R>{{-10, -10, 0, 0}, {0, -10, 10, 0}, {-10, 0, 0, 10}, {0, 0, 10, 10}}));
  EXPECT_TRUE(tile_cells({5, 0, 5, 10}).empty());
  const std::int32_t max = std::numeric_limits<std::int32_t>::max();
  const auto edge = tile_cells({max - 300, 0, max, 1});
  ASSERT_EQ(edge.size(), 2u);
  EXPECT_EQ(edge.back().x1, max);
  const auto kept = tile_cells_filtered({0, 0, 600, 10}, [](const R& c) -> std::optional<R> {
    if (c.x0 == 256) return std::nullopt;
    return c;
  });
  EXPECT_EQ(kept, (std::vector<R>{{0, 0, 256, 10}, {512, 0, 600, 10}}));
}

TEST(DiscOffsets, SteppedAndIntegerDiscs) {
  using O = std::vector<std::pair<std::int32_t, std::int32_t>>;
  EXPECT_EQ(disc_offsets(1.0f, 1, 1), (O{{0, -1}, {-1, 0}, {0, 0}, {1, 0}, {0, 1}}));
  EXPECT_EQ(round_disc_offsets(0), (O{{0, 0}}));
  EXPECT_EQ(round_disc_offsets(1).size(), 9u);
  EXPECT_EQ(round_disc_offsets(2).size(), 21u);
  EXPECT_EQ(disc_offsets(4.0f, 4, 2).front(), (std::pair<std::int32_t, std::int32_t>{0, -4}));
}

TEST(Mask8Values, OutsideTheMaskIsZeroAndNoMaskYieldsNothing) {
  const ByteMask m{{0, 255, 51, 102}, {10, 10, 12, 12}};
  EXPECT_EQ(mask8_values(&m, 10, 11, 9, 13), (std::vector<float>{0, 0, 1, 0}));
  EXPECT_FLOAT_EQ(mask8_values(&m, 11, 12, 11, 12)[0], 0.4f);
  EXPECT_TRUE(mask8_values(nullptr, 0, 5, 0, 5).empty());
}

}  // namespace
}  // namespace av::algo
