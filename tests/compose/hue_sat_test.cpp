#include "compose/hue_sat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "adjust_test_util.h"
#include "compose/levels_curves.h"

namespace av::compose {
namespace {

using testing::adj;
using testing::expect_rgb;
using testing::run1;
using A = doc::Adjustment;

A::HueSaturation master(float hue, float sat, float light, bool colorize = false) {
  A::HueSaturation h;
  h.hue = hue;
  h.saturation = sat;
  h.lightness = light;
  h.colorize = colorize;
  return h;
}

TEST(HueSaturation, MasterShiftSaturationAndLightness) {
  struct Case {
    A::HueSaturation h;
    Rgba in;
    Rgb want;
  };
  const Case cases[] = {
      {master(120, 0, 0), {1, 0, 0, 1}, {0, 1, 0}},               // red turned to green
      {master(-120, 0, 0), {1, 0, 0, 1}, {0, 0, 1}},              // and to blue
      {master(0, -100, 0), {1, 0.5f, 0, 1}, {0.5f, 0.5f, 0.5f}},  // grey of its own lightness
      {master(0, 100, 0), {0.75f, 0.5f, 0.5f, 1}, {0.875f, 0.375f, 0.375f}},  // S 1/3 doubled
      {master(0, 0, 100), {0.2f, 0.7f, 0.1f, 1}, {1, 1, 1}},
      {master(0, 0, -100), {0.2f, 0.7f, 0.1f, 1}, {0, 0, 0}},
      {master(0, 0, 50), {0.5f, 0.5f, 0.5f, 1}, {0.75f, 0.75f, 0.75f}},  // greys move too
      {master(0, 0, -50), {0.6f, 0.2f, 0.2f, 1}, {0.3f, 0.1f, 0.1f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h.hue);
    SCOPED_TRACE(c.h.saturation);
    expect_rgb(run1(adj(c.h), c.in), c.want, 2e-6f);
  }
}

TEST(HueSaturation, Colorize) {
  // Grey 0.5 (L = 0.5), hue 0: saturation 0 uses 0.25, -50 uses 0.5.
  expect_rgb(run1(adj(master(0, 0, 0, true)), {0.5f, 0.5f, 0.5f, 1}), {0.625f, 0.375f, 0.375f},
             1e-6f);
  expect_rgb(run1(adj(master(0, -50, 0, true)), {0.5f, 0.5f, 0.5f, 1}), {0.75f, 0.25f, 0.25f},
             1e-6f);
  // Hue -30 is hue 330.
  const Rgba px{0.3f, 0.6f, 0.2f, 1};
  expect_rgb(
      run1(adj(master(-30, 40, 0, true)), px),
      [&] {
        const Rgba o = run1(adj(master(330, 40, 0, true)), px);
        return Rgb{o[0], o[1], o[2]};
      }(),
      1e-6f);
  // The ranges play no part while colorizing.
  A::HueSaturation h = master(0, 0, 0, true);
  h.ranges[0] = {0, 0, 100, {-10, 0, 360, 361}};
  expect_rgb(run1(adj(h), {0.5f, 0.5f, 0.5f, 1}), {0.625f, 0.375f, 0.375f}, 1e-6f);
}

TEST(HueRangeLuts, WeightsRiseHoldAndFall) {
  std::array<doc::HueRange, 6> ranges{};
  ranges[2] = {60.0f, -50.0f, 20.0f, {0, 10, 20, 30}};
  const HueRangeLuts t = hue_range_luts(ranges);
  auto at = [&](const std::vector<float>& table, float deg) {
    return lut_lookup(table, deg / 360.0f);
  };
  struct Case {
    float deg, weight;
  };
  for (const Case c :
       {Case{5, 0.5f}, Case{15, 1.0f}, Case{25, 0.5f}, Case{40, 0.0f}, Case{350, 0.0f}}) {
    SCOPED_TRACE(c.deg);
    EXPECT_NEAR(at(t.hue, c.deg), 60.0f * c.weight, 1e-3f);
    EXPECT_NEAR(at(t.saturation, c.deg), -0.5f * c.weight, 1e-5f);
    EXPECT_NEAR(at(t.lightness, c.deg), 0.2f * c.weight, 1e-5f);
  }
  // A range wrapping past 360 (330..30 fully at 350..10).
  std::array<doc::HueRange, 6> wrapping{};
  wrapping[0] = {0.0f, 0.0f, 100.0f, {330, 350, 10, 30}};
  const HueRangeLuts w = hue_range_luts(wrapping);
  EXPECT_NEAR(at(w.lightness, 0.0f), 1.0f, 1e-5f);
  EXPECT_NEAR(at(w.lightness, 340.0f), 0.5f, 1e-3f);
  EXPECT_NEAR(at(w.lightness, 20.0f), 0.5f, 1e-3f);
  EXPECT_NEAR(at(w.lightness, 180.0f), 0.0f, 1e-6f);
  // First bound equal to the second: full weight from the start.
  std::array<doc::HueRange, 6> sharp{};
  sharp[0] = {0.0f, 0.0f, 100.0f, {100, 100, 120, 140}};
  const HueRangeLuts s = hue_range_luts(sharp);
  EXPECT_NEAR(at(s.lightness, 100.5f), 1.0f, 1e-5f);
  EXPECT_NEAR(at(s.lightness, 99.5f), 0.0f, 1e-5f);
}

TEST(HueSaturation, RangesFadeWithChromaAndSkipGreys) {
  A::HueSaturation h = master(0, 0, 0);
  h.ranges[0] = {0.0f, 0.0f, 100.0f, {0, 10, 20, 30}};  // lightness +100 x weight
  // Fully saturated pixel at hue 5: weight 0.5 (L = 0.5, S = 1 round trip).
  expect_rgb(run1(adj(h), {1.0f, 5.0f / 60.0f, 0.0f, 1}),
             {1.0f, 5.0f / 60.0f + (55.0f / 60.0f) * 0.5f, 0.5f}, 2e-4f);
  // Hue 40: outside the range.
  expect_rgb(run1(adj(h), {1.0f, 40.0f / 60.0f, 0.0f, 1}), {1.0f, 40.0f / 60.0f, 0.0f}, 2e-6f);
  // max - min = 0.1 at hue 15: fade 0.4 of the full weight.
  const Rgba px{0.55f, 0.475f, 0.45f, 1};
  expect_rgb(run1(adj(h), px), {0.55f + 0.45f * 0.4f, 0.475f + 0.525f * 0.4f, 0.45f + 0.55f * 0.4f},
             2e-5f);
  // Grey: no range effect at all.
  expect_rgb(run1(adj(h), {0.3f, 0.3f, 0.3f, 1}), {0.3f, 0.3f, 0.3f}, 1e-6f);
}

TEST(VibranceLin, NegativeAndPositive) {
  // S = 0.5, shape = 1.75 x 0.25 x 0.8 x 0.2 = 0.07; v = -1:
  // S' = 0.140625, V' = 0.73.
  const Rgb down = vibrance_lin({0.8f, 0.4f, 0.4f}, -1.0f);
  EXPECT_NEAR(down[0], 0.73f, 1e-6f);
  EXPECT_NEAR(down[1], 0.62734375f, 1e-6f);
  EXPECT_NEAR(down[2], 0.62734375f, 1e-6f);
  // Greys and black are returned as they are.
  EXPECT_EQ(vibrance_lin({0.4f, 0.4f, 0.4f}, 1.0f), (Rgb{0.4f, 0.4f, 0.4f}));
  EXPECT_EQ(vibrance_lin({0.0f, 0.0f, 0.0f}, 1.0f), (Rgb{0.0f, 0.0f, 0.0f}));
  // Skin tones are spared: a half-saturated orange (hue 20) gains less
  // saturation than a half-saturated blue of the same value.
  auto sat = [](const Rgb& c) {
    return 1.0f - std::min({c[0], c[1], c[2]}) / std::max({c[0], c[1], c[2]});
  };
  const Rgb orange = vibrance_lin({0.8f, 0.4f + 0.4f / 3.0f, 0.4f}, 1.0f);
  const Rgb blue = vibrance_lin({0.4f, 0.4f, 0.8f}, 1.0f);
  EXPECT_GT(sat(orange), 0.5f);
  EXPECT_GT(sat(blue), sat(orange));
  // The hue stays: the middle channel keeps its relative place.
  EXPECT_NEAR((orange[1] - orange[2]) / (orange[0] - orange[2]), 1.0f / 3.0f, 1e-5f);
}

TEST(Vibrance, SaturationCeilingByDepth) {
  // Plain power transfer with gamma 1: linear light is the display value.
  const A::Vibrance v{0.0f, 100.0f};
  const Rgba px{0.9f, 0.5f, 0.2f, 1};
  const Rgba eight = run1(adj(v), px, kDepthU8, true, 1.0f);
  const Rgba flt = run1(adj(v), px, kDepthF32, true, 1.0f);
  // w = 0.288 x 0.9 + 0.712 x 0.5 = 0.6152; red: w + 2 (0.9 - w) = 1.1848.
  EXPECT_EQ(eight[0], 1.0f);
  EXPECT_NEAR(flt[0], 1.1848f, 1e-5f);
  EXPECT_NEAR(eight[2], 0.0f, 1e-6f);  // 0.6152 + 2 (0.2 - 0.6152) < 0
  EXPECT_NEAR(eight[1], 0.3848f, 1e-5f);
  // Greys are untouched by vibrance, and saturation keeps them grey.
  expect_rgb(run1(adj(A::Vibrance{100.0f, 50.0f}), {0.4f, 0.4f, 0.4f, 1}), {0.4f, 0.4f, 0.4f},
             1e-6f);
  // Both zero: only the transfer round trip (and negatives clamped).
  expect_rgb(run1(adj(A::Vibrance{0.0f, 0.0f}), {0.7f, -0.2f, 0.3f, 1}), {0.7f, 0.0f, 0.3f}, 1e-6f);
}

TEST(Vibrance, SrgbTransferWhenNotPower) {
  // sRGB curves: the vibrance change happens in linear light and is
  // encoded back; compare with doing that by hand.
  const Rgba px{0.8f, 0.5f, 0.3f, 1};
  auto dec = [](float x) {
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  };
  auto enc = [](float y) {
    return y <= 0.0031308f ? 12.92f * y : 1.055f * std::pow(y, 1.0f / 2.4f) - 0.055f;
  };
  const Rgb lin = vibrance_lin({dec(px[0]), dec(px[1]), dec(px[2])}, 0.6f);
  expect_rgb(run1(adj(A::Vibrance{60.0f, 0.0f}), px, kDepthU8, false),
             {enc(lin[0]), enc(lin[1]), enc(lin[2])}, 1e-6f);
}

}  // namespace
}  // namespace av::compose
