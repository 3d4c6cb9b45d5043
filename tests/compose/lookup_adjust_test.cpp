#include "compose/lookup_adjust.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "adjust_test_util.h"

namespace av::compose {
namespace {

using testing::adj;
using testing::expect_rgb;
using testing::run1;
using A = doc::Adjustment;

// n³ entries with colour f(r, g, b) at grid point (ir, ig, ib)/(n - 1).
template <typename F>
std::vector<float> make_lut(std::uint32_t n, F f) {
  std::vector<float> t;
  for (std::uint32_t b = 0; b < n; ++b)
    for (std::uint32_t g = 0; g < n; ++g)
      for (std::uint32_t r = 0; r < n; ++r) {
        const float d = static_cast<float>(n - 1);
        const Rgb c = f(r / d, g / d, b / d);
        t.insert(t.end(), c.begin(), c.end());
      }
  return t;
}

std::vector<float> identity_lut(std::uint32_t n) {
  return make_lut(n, [](float r, float g, float b) { return Rgb{r, g, b}; });
}

A::ColorLookup lookup(std::vector<float> table, std::uint32_t n, bool tetra, bool dither = false) {
  A::ColorLookup cl;
  cl.lut = doc::Shared<std::vector<float>>(std::move(table));
  cl.size = n;
  cl.tetrahedral = tetra;
  cl.dither = dither;
  return cl;
}

// Tetrahedral interpolation by walking the cube's corners in the order of
// decreasing fractions.
Rgb tetra_reference(const std::vector<float>& t, std::uint32_t n, const Rgb& c) {
  std::array<std::size_t, 3> i{};
  std::array<float, 3> f{};
  for (int k = 0; k < 3; ++k) {
    const float p = std::clamp(c[k], 0.0f, 1.0f) * static_cast<float>(n - 1);
    i[k] = std::min<std::size_t>(static_cast<std::size_t>(p), n - 2);
    f[k] = p - static_cast<float>(i[k]);
  }
  std::array<int, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return f[a] > f[b]; });
  auto entry = [&](std::array<std::size_t, 3> d) {
    return &t[(((i[2] + d[2]) * n + (i[1] + d[1])) * n + (i[0] + d[0])) * 3];
  };
  std::array<std::size_t, 3> d{0, 0, 0};
  Rgb out{};
  float prev = 1.0f;
  for (int step = 0; step <= 3; ++step) {
    const float next = step < 3 ? f[order[step]] : 0.0f;
    const float* e = entry(d);
    for (int k = 0; k < 3; ++k) out[k] += (prev - next) * e[k];
    if (step < 3) d[order[step]] = 1;
    prev = next;
  }
  return out;
}

TEST(Lut3d, IdentityTablesReproduceColoursInBothModes) {
  for (std::uint32_t n : {2u, 5u}) {
    const auto t = identity_lut(n);
    for (bool tetra : {false, true}) {
      SCOPED_TRACE(n);
      SCOPED_TRACE(tetra);
      for (const Rgb& c : {Rgb{0.1f, 0.5f, 0.9f}, Rgb{0.7f, 0.2f, 0.4f}, Rgb{1.0f, 1.0f, 0.0f}}) {
        const Rgb out = lut3d_sample(t, n, c, tetra);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], c[k], 1e-6f);
      }
      // Out-of-range inputs are clamped to the cube first.
      EXPECT_EQ(lut3d_sample(t, n, {-0.5f, 1.5f, 0.5f}, tetra)[0], 0.0f);
      EXPECT_EQ(lut3d_sample(t, n, {-0.5f, 1.5f, 0.5f}, tetra)[1], 1.0f);
    }
  }
}

TEST(Lut3d, TrilinearAndTetrahedralDifferOffTheDiagonal) {
  // Only the far corner is lit: trilinear gives the product of the
  // fractions, tetrahedral the smallest fraction.
  const auto t = make_lut(2, [](float r, float g, float b) {
    const float v = r * g * b;
    return Rgb{v, v, v};
  });
  EXPECT_NEAR(lut3d_sample(t, 2, {0.5f, 0.5f, 0.5f}, false)[0], 0.125f, 1e-7f);
  EXPECT_NEAR(lut3d_sample(t, 2, {0.5f, 0.5f, 0.5f}, true)[0], 0.5f, 1e-7f);
  EXPECT_NEAR(lut3d_sample(t, 2, {0.8f, 0.5f, 0.25f}, true)[0], 0.25f, 1e-7f);
}

TEST(Lut3d, TetrahedralMatchesTheCornerWalkInAllSixOrders) {
  // A non-linear table, so every corner matters.
  const auto t = make_lut(3, [](float r, float g, float b) {
    return Rgb{r * r + 0.3f * g * b, std::sqrt(g) * (1.0f - 0.5f * r), b * b * b + r * g};
  });
  const std::array<float, 3> v{0.15f, 0.3f, 0.45f};  // fractions in the first cell
  const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (const auto& p : perms) {
    for (float base : {0.0f, 0.5f}) {  // both cells of the axis
      const Rgb c{base + v[p[0]], base + v[p[1]], base + v[p[2]]};
      SCOPED_TRACE(c[0]);
      SCOPED_TRACE(c[1]);
      const Rgb got = lut3d_sample(t, 3, c, true);
      const Rgb want = tetra_reference(t, 3, c);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f);
    }
  }
  // Ties between fractions give the same value whichever side is taken.
  const Rgb tie{0.2f, 0.2f, 0.35f};
  const Rgb got = lut3d_sample(t, 3, tie, true);
  const Rgb want = tetra_reference(t, 3, tie);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-6f);
}

TEST(Lut3d, InputOneLandsInTheLastCell) {
  // Last grid entry along red is distinctive; 1.0 must read it (i = n - 2, f = 1).
  const auto t = make_lut(4, [](float r, float, float) { return Rgb{r == 1.0f ? 9.0f : r, 0, 0}; });
  EXPECT_EQ(lut3d_sample(t, 4, {1.0f, 0.0f, 0.0f}, false)[0], 9.0f);
  EXPECT_EQ(lut3d_sample(t, 4, {1.0f, 0.0f, 0.0f}, true)[0], 9.0f);
}

TEST(ColorLookup, UnusableTablesLeavePixelsUnchanged) {
  const Rgba px{0.2f, 0.4f, 0.6f, 1};
  const auto bright = make_lut(2, [](float, float, float) { return Rgb{1, 1, 1}; });
  // Sanity: the usable table changes the pixel.
  EXPECT_EQ(run1(adj(lookup(bright, 2, false)), px), (Rgba{1, 1, 1, 1}));
  EXPECT_EQ(run1(adj(lookup(std::vector<float>(3, 1.0f), 1, false)), px), px);   // N = 1
  EXPECT_EQ(run1(adj(lookup(std::vector<float>(23, 1.0f), 2, false)), px), px);  // short table
  EXPECT_EQ(run1(adj(lookup(bright, 0x400000, true)), px), px);                  // N³·3 overflows
  A::ColorLookup none;
  none.size = 2;
  EXPECT_EQ(run1(adj(none), px), px);  // no table
  // The sampler itself refuses such tables too.
  EXPECT_EQ(lut3d_sample(std::vector<float>(23, 1.0f), 2, {0.2f, 0.4f, 0.6f}, false),
            (Rgb{0.2f, 0.4f, 0.6f}));
}

TEST(Dither, OffsetsFollowTheBayerMatrix) {
  EXPECT_FLOAT_EQ(dither_offset(0, 0), -15.0f / 32.0f / 255.0f);
  EXPECT_FLOAT_EQ(dither_offset(1, 1), ((4.5f) / 16.0f - 0.5f) / 255.0f);
  EXPECT_FLOAT_EQ(dither_offset(3, 0), ((10.5f) / 16.0f - 0.5f) / 255.0f);
  EXPECT_FLOAT_EQ(dither_offset(0, 3), ((15.5f) / 16.0f - 0.5f) / 255.0f);
  for (std::int64_t y = -4; y < 4; ++y)
    for (std::int64_t x = -4; x < 4; ++x) {
      EXPECT_EQ(dither_offset(x, y), dither_offset(x + 4, y));
      EXPECT_EQ(dither_offset(x, y), dither_offset(x, y + 4));
      EXPECT_NE(dither_offset(x, y), dither_offset(x + 1, y));
      EXPECT_LT(std::fabs(dither_offset(x, y)), 0.5f / 255.0f);
    }
}

TEST(ColorLookup, DitherUsesThePixelPositionAndClamps) {
  const auto over = make_lut(2, [](float r, float g, float b) { return Rgb{r * 1.2f, g, b}; });
  // Without dither, results above 1 stay.
  EXPECT_NEAR(run1(adj(lookup(over, 2, false)), {1, 0.5f, 0.5f, 1})[0], 1.2f, 1e-6f);
  // With dither: clamped, and offset by the pixel's document position.
  RgbaRegion region{std::vector<Rgba>(6, Rgba{1, 0.5f, 0.5f, 1}), {5, 7, 8, 9}};
  apply_adjustment(adj(lookup(over, 2, false, true)), region, false, 1.0f, kDepthU8);
  EXPECT_EQ(region.pixels[0][0], 1.0f);
  for (std::size_t i = 0; i < 6; ++i) {
    const std::int64_t x = 5 + static_cast<std::int64_t>(i % 3),
                       y = 7 + static_cast<std::int64_t>(i / 3);
    EXPECT_FLOAT_EQ(region.pixels[i][1], 0.5f + dither_offset(x, y)) << i;
  }
}

A::GradientMap gmap(std::vector<doc::GradientMapStop> stops, bool reverse = false,
                    bool dither = false) {
  return A::GradientMap{std::move(stops), reverse, dither};
}

TEST(GradientMap, StopsEdgesAndReverse) {
  const auto bw = gmap({{0.0f, {0, 0, 0}}, {1.0f, {1, 1, 1}}});
  expect_rgb(run1(adj(bw), {0.5f, 0.5f, 0.5f, 1}), {0.5f, 0.5f, 0.5f}, 1e-6f);
  auto rev = bw;
  rev.reverse = true;
  expect_rgb(run1(adj(rev), {0.5f, 0.5f, 0.5f, 1}), {0.5f, 0.5f, 0.5f}, 1e-6f);
  expect_rgb(run1(adj(rev), {0, 0, 0, 1}), {1, 1, 1}, 0);
  // No stops: the luma as grey (not clamped).
  expect_rgb(run1(adj(gmap({})), {0, 1, 0, 1}), {0.587f, 0.587f, 0.587f}, 1e-6f);
  // One stop: its colour everywhere.
  expect_rgb(run1(adj(gmap({{0.7f, {0.1f, 0.2f, 0.3f}}})), {0, 0, 0, 1}), {0.1f, 0.2f, 0.3f}, 0);
  // Before the first stop: its colour; above the last: the last colour.
  const auto mid = gmap({{0.25f, {1, 0, 0}}, {0.75f, {0, 0, 1}}});
  expect_rgb(run1(adj(mid), {0.1f, 0.1f, 0.1f, 1}), {1, 0, 0}, 0);
  expect_rgb(run1(adj(mid), {2.0f, 2.0f, 2.0f, 1}), {0, 0, 1}, 0);
  // Two stops at one position make a hard edge: the luma at the edge takes
  // the first of them, a luma just above starts from the second.
  const float edge = 0.299f * 0.5f + 0.587f * 0.5f + 0.114f * 0.5f;
  const auto hard =
      gmap({{0.0f, {0, 0, 0}}, {edge, {1, 0, 0}}, {edge, {0, 0, 1}}, {1.0f, {1, 1, 1}}});
  expect_rgb(run1(adj(hard), {0.5f, 0.5f, 0.5f, 1}), {1, 0, 0}, 0);
  const Rgba above = run1(adj(hard), {0.51f, 0.51f, 0.51f, 1});
  EXPECT_LT(above[0], 0.1f);
  EXPECT_GT(above[2], 0.9f);
}

TEST(GradientMap, DitherClampsWithoutDitherDoesNot) {
  const auto hot = gmap({{0.0f, {0, 0, 0}}, {1.0f, {1.5f, 0.5f, 0}}});
  EXPECT_NEAR(run1(adj(hot), {1, 1, 1, 1})[0], 1.5f, 1e-5f);
  auto d = hot;
  d.dither = true;
  const Rgba out = run1(adj(d), {1, 1, 1, 1});  // pixel (0, 0)
  EXPECT_EQ(out[0], 1.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_NEAR(out[1], 0.5f - 15.0f / 32.0f / 255.0f, 1e-5f);
}

}  // namespace
}  // namespace av::compose
