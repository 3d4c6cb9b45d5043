#include "cms/clut.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/contract.h"

namespace av::cms {
namespace {

// A table whose node values are functions of the node coordinates.
template <typename F>
Clut make_clut(std::vector<std::uint64_t> grid, std::uint64_t outputs, F f) {
  const std::size_t n = clut_expected_length(grid, outputs);
  std::vector<float> data(n);
  std::vector<float> coord(grid.size());
  for (std::size_t node = 0; node < n / outputs; ++node) {
    std::size_t q = node;
    for (std::size_t j = grid.size(); j-- > 0;) {
      const std::uint64_t g = grid[j] == 0 ? 1 : grid[j];
      coord[j] = g < 2 ? 0.0f : static_cast<float>(q % g) / static_cast<float>(g - 1);
      q /= g;
    }
    for (std::size_t k = 0; k < outputs; ++k) data[node * outputs + k] = f(coord, k);
  }
  return clut_new(std::move(grid), outputs, std::move(data));
}

TEST(Clut, ConstructorStops) {
  const auto text = [](auto fn) {
    try {
      fn();
    } catch (const core::ContractViolation& e) {
      return std::string(e.what());
    }
    return std::string("no stop");
  };
  EXPECT_EQ(text([] { clut_new({2}, 16, std::vector<float>(32)); }), "bad CLUT dimensions");
  EXPECT_EQ(text([] { clut_new({}, 3, {}); }), "bad CLUT dimensions");
  EXPECT_EQ(text([] { clut_new(std::vector<std::uint64_t>(16, 1), 1, {0.0f}); }),
            "bad CLUT dimensions");
  EXPECT_EQ(text([] { clut_new({17, 17, 17}, 3, std::vector<float>(14738)); }), "CLUT data length");
  EXPECT_EQ(text([] { clut_new({17, 17, 17}, 3, std::vector<float>(14739)); }), "no stop");
  // Zero grid counts count as one.
  const Clut z = clut_new({0, 2}, 2, std::vector<float>(4));
  EXPECT_EQ(z.strides, (std::vector<std::uint64_t>{4, 2}));
}

TEST(Clut, IdentityCubeReproducesInputs) {
  const Clut c =
      make_clut({2, 2, 2}, 3, [](const std::vector<float>& x, std::size_t k) { return x[k]; });
  const float cases[][3] = {{0.1f, 0.7f, 0.3f},  {0.9f, 0.2f, 0.5f}, {0.5f, 0.5f, 0.5f},
                            {0.25f, 0.6f, 0.9f}, {1, 1, 1},          {0, 0, 0}};
  for (const auto& in : cases) {
    float out[3];
    clut_interpolate(c, in, out);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(out[k], in[k], 1e-6) << k;
  }
  const float outside[3] = {-0.5f, 1.5f, 0.5f};
  float out[3];
  clut_interpolate(c, outside, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 1.0f);
}

// Tetrahedral rows: a table whose only non-zero node is one corner shows
// which corners a point reads.
TEST(Clut, TetrahedralTies) {
  // Node values: corner (i,j,k) -> 4i + 2j + k (a linear function is
  // reproduced by every tetrahedron, so use a non-linear corner value).
  const auto corner_value = [](const std::vector<float>& x, std::size_t) {
    return x[0] * x[1] * x[2];  // only the far corner (1,1,1) is non-zero
  };
  const Clut c = make_clut({2, 2, 2}, 1, corner_value);
  float out[1];
  // All rows end at the far corner with weight of the smallest fraction.
  const float eq[3] = {0.4f, 0.4f, 0.4f};
  clut_interpolate(c, eq, out);
  EXPECT_FLOAT_EQ(out[0], 0.4f);
  const float xz[3] = {0.6f, 0.2f, 0.6f};  // x = z > y: second row, far corner weight y
  clut_interpolate(c, xz, out);
  EXPECT_FLOAT_EQ(out[0], 0.2f);
  // A node value only on corner (1,0,0) separates the first rows (weight x)
  // from the fifth (corner s1 first).
  const Clut c100 = make_clut({2, 2, 2}, 1, [](const std::vector<float>& x, std::size_t) {
    return x[0] * (1 - x[1]) * (1 - x[2]);
  });
  const float yz[3] = {0.2f, 0.6f, 0.6f};  // y = z > x: fifth row, never reads (1,0,0)
  clut_interpolate(c100, yz, out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  const float xy[3] = {0.6f, 0.6f, 0.2f};  // x = y > z: first row, (1,0,0) weight x - y = 0
  clut_interpolate(c100, xy, out);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  const float x_only[3] = {0.7f, 0.2f, 0.1f};
  clut_interpolate(c100, x_only, out);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(Clut, FourInputsInterpolateBetweenPlanes) {
  const auto f = [](const std::vector<float>& x, std::size_t k) {
    return 0.1f * x[0] + 0.2f * x[1] + 0.3f * x[2] + 0.4f * x[3] + 0.01f * k;
  };
  const Clut c = make_clut({3, 5, 5, 5}, 2, f);
  const float on_plane[4] = {0.5f, 0.3f, 0.6f, 0.9f};
  const float at_one[4] = {1.0f, 0.3f, 0.6f, 0.9f};
  const float between[4] = {0.8f, 0.1f, 0.2f, 0.3f};
  for (const float* in : {on_plane, at_one, between}) {
    float out[2];
    clut_interpolate(c, std::span<const float>(in, 4), out);
    std::vector<float> x(in, in + 4);
    EXPECT_NEAR(out[0], f(x, 0), 1e-6);
    EXPECT_NEAR(out[1], f(x, 1), 1e-6);
  }
}

TEST(Clut, MultilinearForOtherCounts) {
  // Bilinear in two inputs reproduces a bilinear function exactly.
  const auto bil = [](const std::vector<float>& x, std::size_t) { return x[0] * x[1]; };
  const Clut two = make_clut({2, 2}, 1, bil);
  float out[1];
  const float in2[2] = {0.3f, 0.6f};
  clut_interpolate(two, in2, out);
  EXPECT_FLOAT_EQ(out[0], 0.18f);
  // Five inputs: a multilinear product over 32 corners.
  const auto prod = [](const std::vector<float>& x, std::size_t) {
    return x[0] * x[1] * x[2] * x[3] * x[4];
  };
  const Clut five = make_clut({2, 2, 2, 2, 2}, 1, prod);
  const float in5[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  clut_interpolate(five, in5, out);
  EXPECT_FLOAT_EQ(out[0], 1.0f / 32);
  // An input with one grid point is ignored.
  const Clut flat =
      make_clut({1, 17}, 1, [](const std::vector<float>& x, std::size_t) { return x[1]; });
  const float a[2] = {0.0f, 0.4f}, b[2] = {0.9f, 0.4f};
  float oa[1], ob[1];
  clut_interpolate(flat, a, oa);
  clut_interpolate(flat, b, ob);
  EXPECT_EQ(oa[0], ob[0]);
  EXPECT_NEAR(oa[0], 0.4f, 1e-6);
}

TEST(Clut, OneInputIsLinear) {
  const Clut c = clut_new({3}, 2, {0, 1, 0.5f, 0.5f, 1, 0});
  float out[2];
  const float x = 0.75f;
  clut_interpolate(c, std::span<const float>(&x, 1), out);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[1], 0.25f);
  const Clut single = clut_new({1}, 1, {0.3f});
  clut_interpolate(single, std::span<const float>(&x, 1), out);
  EXPECT_EQ(out[0], 0.3f);
}

}  // namespace
}  // namespace av::cms
