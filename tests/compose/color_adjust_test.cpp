#include "compose/color_adjust.h"

#include <gtest/gtest.h>

#include <cmath>

#include "adjust_test_util.h"

namespace av::compose {
namespace {

using testing::adj;
using testing::expect_rgb;
using testing::run1;
using A = doc::Adjustment;

float lum(const Rgba& c) {
  return 0.3f * c[0] + 0.59f * c[1] + 0.11f * c[2];
}

A::ColorBalance balance(std::array<float, 3> s, std::array<float, 3> m, std::array<float, 3> h,
                        bool keep) {
  return A::ColorBalance{s, m, h, keep};
}

TEST(ColorBalance, ShadowsMidtonesHighlights) {
  struct Case {
    A::ColorBalance cb;
    Rgba in;
    Rgb want;
  };
  const Case cases[] = {
      {balance({100, 0, 0}, {}, {}, false), {0, 0, 0, 1}, {0.5f, 0, 0}},  // black is all shadow
      {balance({100, 0, 0}, {}, {}, false), {1, 1, 1, 1}, {1, 1, 1}},     // white has none
      {balance({}, {}, {-100, 0, 0}, false), {1, 1, 1, 1}, {0.5f, 1, 1}},
      {balance({}, {50, 0, -50}, {}, false), {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.5f, 0.25f}},
      // Y = 0.25: shadow weight 0.5, midtone weight 0.5.
      {balance({40, 0, 0}, {0, 40, 0}, {}, false), {0.25f, 0.25f, 0.25f, 1}, {0.35f, 0.35f, 0.25f}},
      // Keep luminosity: scaled back to Y = 0.5 (Y' = 0.54625).
      {balance({}, {50, 0, -50}, {}, true),
       {0.5f, 0.5f, 0.5f, 1},
       {0.75f * 0.5f / 0.54625f, 0.5f * 0.5f / 0.54625f, 0.25f * 0.5f / 0.54625f}},
      // On black Y' is at least 1e-6: black again.
      {balance({100, 100, 100}, {}, {}, true), {0, 0, 0, 1}, {0, 0, 0}},
  };
  for (const Case& c : cases) expect_rgb(run1(adj(c.cb), c.in), c.want, 2e-6f);
}

TEST(SelectiveColor, RangesAndMethods) {
  std::array<std::array<float, 4>, 9> rows{};
  rows[7] = {50, 0, 0, 0};  // neutrals: cyan +50
  // Mid grey: only neutrals weigh (1).
  EXPECT_NEAR(selective_color({0.5f, 0.5f, 0.5f}, false, rows)[0], 0.0f, 1e-6f);
  EXPECT_NEAR(selective_color({0.5f, 0.5f, 0.5f}, true, rows)[0], 0.25f, 1e-6f);
  EXPECT_NEAR(selective_color({0.5f, 0.5f, 0.5f}, true, rows)[1], 0.5f, 1e-6f);
  // Pure red: only reds weigh; whites, neutrals and blacks do not.
  std::array<std::array<float, 4>, 9> red_rows{};
  for (auto& r : red_rows) r = {100, 100, 100, 0};
  red_rows[0] = {100, 0, 0, 0};
  const Rgb red = selective_color({1, 0, 0}, false, red_rows);
  EXPECT_EQ(red, (Rgb{0.0f, 0.0f, 0.0f}));
  red_rows[0] = {-100, 0, 0, 0};  // taking cyan away cannot pass 1
  EXPECT_EQ(selective_color({1, 0, 0}, false, red_rows), (Rgb{1.0f, 0.0f, 0.0f}));
  // Dark grey 0.2: blacks 0.6, neutrals 0.4. Black ink -50 in blacks.
  std::array<std::array<float, 4>, 9> dark{};
  dark[8] = {0, 0, 0, -50};
  EXPECT_NEAR(selective_color({0.2f, 0.2f, 0.2f}, false, dark)[0], 0.5f, 1e-6f);
  EXPECT_NEAR(selective_color({0.2f, 0.2f, 0.2f}, true, dark)[0], 0.44f, 1e-6f);
  // Yellows weigh md - mn where blue is smallest: (1, 0.8, 0) gives 0.8;
  // reds weigh 0.2.
  std::array<std::array<float, 4>, 9> yel{};
  yel[1] = {0, 0, -100, 0};  // less yellow ink: more blue
  yel[0] = {0, 50, 0, 0};    // more magenta in reds: less green
  const Rgb y = selective_color({1.0f, 0.8f, 0.0f}, false, yel);
  EXPECT_NEAR(y[2], 0.8f, 1e-6f);
  EXPECT_NEAR(y[1], 0.8f - 0.2f * 0.5f, 1e-6f);
}

TEST(ChannelMixer, MatrixConstantsAndMonochrome) {
  A::ChannelMixer id;
  id.matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  expect_rgb(run1(adj(id), {0.2f, 0.5f, 0.9f, 1}), {0.2f, 0.5f, 0.9f}, 0);
  expect_rgb(run1(adj(id), {1.3f, -0.5f, 0.9f, 1}), {1.0f, 0.0f, 0.9f}, 0);
  A::ChannelMixer mix;
  mix.matrix = {{{0, 0, 1, 0}, {0.5f, 0.5f, 0, 0.1f}, {1, 0, 0, -0.1f}}};
  expect_rgb(run1(adj(mix), {0.2f, 0.4f, 0.9f, 1}), {0.9f, 0.4f, 0.1f}, 1e-6f);
  A::ChannelMixer mono = mix;
  mono.monochrome = true;
  mono.matrix[0] = {0.5f, 0.25f, 0.25f, 0.0f};
  expect_rgb(run1(adj(mono), {0.2f, 0.4f, 0.8f, 1}), {0.4f, 0.4f, 0.4f}, 1e-6f);
}

TEST(BlackWhite, WeightsByHueAndTint) {
  const std::array<float, 6> zero{}, full{100, 100, 100, 100, 100, 100};
  const std::array<float, 6> w{40, 60, 40, 60, 20, 80};
  EXPECT_EQ(black_white_gray({0.9f, 0.3f, 0.6f}, zero), 0.3f);
  EXPECT_NEAR(black_white_gray({0.9f, 0.3f, 0.6f}, full), 0.9f, 1e-6f);
  EXPECT_NEAR(black_white_gray({0.4f, 0.4f, 0.4f}, w), 0.4f, 1e-6f);
  // Orange: primary reds (40), secondary yellows (60).
  EXPECT_NEAR(black_white_gray({1.0f, 0.5f, 0.0f}, w), 0.5f, 1e-6f);
  // Blue-violet: primary blues (20), secondary magentas (80).
  EXPECT_NEAR(black_white_gray({0.5f, 0.0f, 1.0f}, w), 0.5f * 0.8f + 0.5f * 0.2f, 1e-6f);
  // Teal: primary greens (40), secondary cyans (60).
  EXPECT_NEAR(black_white_gray({0.0f, 1.0f, 0.5f}, w), 0.5f * 0.6f + 0.5f * 0.4f, 1e-6f);
  A::BlackWhite bw{w, std::nullopt};
  expect_rgb(run1(adj(bw), {1.0f, 0.5f, 0.0f, 1}), {0.5f, 0.5f, 0.5f}, 1e-6f);
  bw.tint = std::array<float, 3>{1.0f, 0.5f, 0.0f};
  expect_rgb(run1(adj(bw), {1.0f, 0.5f, 0.0f, 1}), {0.75f, 0.5f, 0.25f}, 1e-6f);
}

TEST(PhotoFilter, DensityWhiteFilterAndLuminosity) {
  // Density 0: the identity (up to rounding), but clamped.
  expect_rgb(run1(adj(A::PhotoFilter{{1, 0.5f, 0}, 0.0f, false}), {0.3f, 0.6f, 1.3f, 1}),
             {0.3f, 0.6f, 1.0f}, 5e-5f);
  // A white filter changes nothing.
  expect_rgb(run1(adj(A::PhotoFilter{{1, 1, 1}, 1.0f, false}), {0.3f, 0.6f, 0.9f, 1}),
             {0.3f, 0.6f, 0.9f}, 1e-4f);
  // Full density: white becomes the filter colour.
  expect_rgb(run1(adj(A::PhotoFilter{{0.9f, 0.5f, 0.2f}, 1.0f, false}), {1, 1, 1, 1}),
             {0.9f, 0.5f, 0.2f}, 1e-3f);
  // Non-finite density counts as 0.
  expect_rgb(run1(adj(A::PhotoFilter{{1, 0, 0}, std::nanf(""), false}), {0.3f, 0.6f, 0.9f, 1}),
             {0.3f, 0.6f, 0.9f}, 5e-5f);
  // Keep luminosity (8/16-bit): the result has the pixel's own Lum.
  const Rgba px{0.4f, 0.5f, 0.6f, 1};
  const Rgba kept = run1(adj(A::PhotoFilter{{1.0f, 0.4f, 0.0f}, 0.8f, true}), px, kDepthU8);
  EXPECT_NEAR(lum(kept), lum(px), 1e-6f);
  EXPECT_GT(kept[0], kept[2]);  // still warmed
  // In a float document luminosity is kept by the matrix instead: white's
  // luminance Y stays 1.
  const Matrix3 m = photo_filter_matrix({1.0f, 0.4f, 0.0f}, 0.8f, true);
  const Rgb w{m[0][0] + m[0][1] + m[0][2], m[1][0] + m[1][1] + m[1][2],
              m[2][0] + m[2][1] + m[2][2]};
  EXPECT_NEAR(0.222504f * w[0] + 0.716878f * w[1] + 0.060618f * w[2], 1.0f, 1e-4f);
  const Matrix3 plain = photo_filter_matrix({1.0f, 0.4f, 0.0f}, 0.8f, false);
  EXPECT_LT(0.222504f * (plain[0][0] + plain[0][1] + plain[0][2]) +
                0.716878f * (plain[1][0] + plain[1][1] + plain[1][2]) +
                0.060618f * (plain[2][0] + plain[2][1] + plain[2][2]),
            0.9f);
  // Density 0 matrix is the identity up to rounding.
  const Matrix3 none = photo_filter_matrix({1.0f, 0.0f, 0.0f}, 0.0f, false);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(none[i][j], i == j ? 1.0f : 0.0f, 1e-5f);
}

TEST(PhotoFilter, PlainPowerTransfer) {
  // Transfer flag with gamma 1: the matrix acts on the display values.
  const Matrix3 m = photo_filter_matrix({0.8f, 0.6f, 0.4f}, 0.5f, false);
  const Rgba px{0.5f, 0.4f, 0.3f, 1};
  Rgb want;
  for (int i = 0; i < 3; ++i) want[i] = m[i][0] * px[0] + m[i][1] * px[1] + m[i][2] * px[2];
  expect_rgb(run1(adj(A::PhotoFilter{{0.8f, 0.6f, 0.4f}, 0.5f, false}), px, kDepthF32, true, 1.0f),
             want, 1e-6f);
}

}  // namespace
}  // namespace av::compose
