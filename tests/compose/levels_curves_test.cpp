#include "compose/levels_curves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "adjust_test_util.h"
#include "color/cmyk_slot.h"
#include "color/color_space.h"

namespace av::compose {
namespace {

using testing::adj;
using testing::expect_rgb;
using testing::run1;
using A = doc::Adjustment;
using doc::ChannelSpace;
using doc::CurvePoint;
using doc::LevelsChannel;

A::Levels levels(ChannelSpace space = ChannelSpace::Rgb) {
  A::Levels lv;
  lv.space = space;
  return lv;
}

TEST(CurvePointsLut, IdentityLinesAndDuplicates) {
  const auto identity = curve_points_lut({});
  ASSERT_EQ(identity.size(), 4096u);
  EXPECT_EQ(identity[0], 0.0f);
  EXPECT_EQ(identity[4095], 1.0f);
  EXPECT_EQ(identity[1000], 1000.0f / 4095.0f);
  const CurvePoint one[] = {{0.3f, 0.9f}};
  EXPECT_EQ(curve_points_lut(one), identity);
  // Two points: a straight line, flat outside the points.
  const CurvePoint two[] = {{0.2f, 0.3f}, {0.8f, 0.9f}};
  const auto line = curve_points_lut(two);
  EXPECT_NEAR(lut_lookup(line, 0.5f), 0.6f, 1e-6f);
  EXPECT_EQ(lut_lookup(line, 0.1f), 0.3f);
  EXPECT_EQ(lut_lookup(line, 0.95f), 0.9f);
  // Inputs within 1e-6 of the previous kept point are dropped, the first stays;
  // two points left make the same line.
  const CurvePoint dup[] = {{0.8f, 0.9f}, {0.2f, 0.3f}, {0.8000005f, 0.1f}};
  EXPECT_EQ(curve_points_lut(dup), line);
  const CurvePoint all_dup[] = {{0.5f, 0.9f}, {0.5000005f, 0.1f}};
  EXPECT_EQ(curve_points_lut(all_dup), identity);
}

TEST(CurvePointsLut, NaturalSplineThroughThreePoints) {
  // Natural spline through (0, 0), (0.5, 0.75), (1, 1): M1 = -3, so at 0.25
  // the curve is 0.375 + 1.125 x 0.25 / 6 = 0.421875.
  const CurvePoint pts[] = {{1.0f, 1.0f}, {0.0f, 0.0f}, {0.5f, 0.75f}};  // order does not matter
  const auto t = curve_points_lut(pts);
  EXPECT_NEAR(lut_lookup(t, 0.25f), 0.421875f, 1e-6f);
  EXPECT_NEAR(lut_lookup(t, 0.75f), 0.921875f, 1e-6f);
  EXPECT_NEAR(lut_lookup(t, 0.5f), 0.75f, 1e-6f);
}

TEST(CurvePointsLut, OvershootIsClampedAndNaNInputsDoNotBreakIt) {
  const CurvePoint pts[] = {{0.0f, 0.0f}, {0.3f, 0.95f}, {0.6f, 1.0f}, {1.0f, 0.6f}};
  const auto t = curve_points_lut(pts);
  EXPECT_EQ(*std::max_element(t.begin(), t.end()), 1.0f);
  EXPECT_LT(t[4095], 0.61f);
  const CurvePoint bad[] = {
      {std::nanf(""), 0.5f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {std::nanf(""), 0.2f}};
  EXPECT_EQ(curve_points_lut(bad).size(), 4096u);
}

TEST(LutLookup, InterpolatesAndClampsItsInput) {
  std::vector<float> t(4096);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<float>(i % 2);
  EXPECT_NEAR(lut_lookup(t, 0.5f / 4095.0f), 0.5f, 1e-4f);
  EXPECT_EQ(lut_lookup(t, -3.0f), 0.0f);
  EXPECT_EQ(lut_lookup(t, 7.0f), 1.0f);
  EXPECT_EQ(lut_lookup(t, std::nanf("")), 0.0f);
}

TEST(Levels, NeutralTablesByDepth) {
  const doc::Adjustment a = adj(levels());
  // 8-bit: samples are multiples of 1/255, so 0.301 is pulled to 77/255.
  EXPECT_NEAR(run1(a, {0.301f, 0.301f, 0.301f, 1}, kDepthU8)[0], 77.0f / 255.0f, 1e-6f);
  // Without a depth: the identity.
  EXPECT_NEAR(run1(a, {0.301f, 0.301f, 0.301f, 1}, kDepthNone)[0], 0.301f, 1e-6f);
  // 16-bit quantises to 32768 steps: close to the identity.
  EXPECT_NEAR(run1(a, {0.301f, 0.301f, 0.301f, 1}, kDepthU16)[0], 0.301f, 2e-5f);
  // 32-bit float in RGB: identity inside 0..1, out-of-range values clamped.
  expect_rgb(run1(a, {0.301f, 1.4f, -0.2f, 1}, kDepthF32), {0.301f, 1.0f, 0.0f}, 1e-6f);
  const auto t = adjust_channel_luts(a, kDepthU8);
  for (std::size_t i = 0; i < 4096; i += 97) {
    const float v = t[0][i] * 255.0f;
    EXPECT_NEAR(v, std::round(v), 1e-4f) << i;
  }
}

TEST(Levels, ChannelPointsGammaAndOrder) {
  A::Levels lv = levels();
  lv.per_channel[0] = {0.2f, 0.6f, 1.0f, 0.0f, 1.0f};    // red: stretch 0.2..0.6
  lv.per_channel[1] = {0.0f, 1.0f, 1.0f, 0.25f, 0.75f};  // green: output range
  lv.per_channel[2] = {0.5f, 0.5f, 1.0f, 0.0f, 1.0f};    // blue: a step at 0.5
  expect_rgb(run1(adj(lv), {0.4f, 0.5f, 0.49f, 1}), {0.5f, 0.5f, 0.0f}, 1e-5f);
  expect_rgb(run1(adj(lv), {0.1f, 0.0f, 0.51f, 1}), {0.0f, 0.25f, 1.0f}, 1e-5f);
  // Master first, channel second: master halves, channel stretches 0..0.5.
  A::Levels order = levels();
  order.master = {0.0f, 1.0f, 1.0f, 0.0f, 0.5f};
  order.per_channel[0] = {0.0f, 0.5f, 1.0f, 0.0f, 1.0f};
  EXPECT_NEAR(run1(adj(order), {0.8f, 0.8f, 0.8f, 1})[0], 0.8f, 1e-5f);
  EXPECT_NEAR(run1(adj(order), {0.8f, 0.8f, 0.8f, 1})[1], 0.4f, 1e-5f);
}

TEST(Levels, BrighteningGammaHasALimitedSlopeAtBlack) {
  A::Levels lv = levels();
  lv.master.gamma = 2.0f;
  const auto t = adjust_channel_luts(adj(lv), kDepthNone);
  // Near black the curve follows 2^2 x 0.93 t instead of sqrt(t).
  EXPECT_NEAR(t[0][1], 3.72f / 4095.0f, 1e-7f);
  EXPECT_NEAR(t[0][4095], 0.9999998f, 1e-7f);
  EXPECT_LT(t[0][4095], 1.0f);
  // Gamma 0 is read as 0.01: everything below white goes (almost) black.
  A::Levels zero = levels();
  zero.master.gamma = 0.0f;
  EXPECT_LT(run1(adj(zero), {0.9f, 0.9f, 0.9f, 1})[0], 1e-4f);
}

TEST(Levels, FloatFormExtrapolatesThroughTheMaster) {
  // Float form: the master maps 0.1 below its black point to a negative
  // value, which the channel stage extrapolates before the final clamp.
  A::Levels lv = levels();
  lv.master = {0.2f, 1.0f, 1.0f, 0.0f, 1.0f};
  lv.per_channel[0] = {-0.5f, 1.0f, 1.0f, 0.0f, 1.0f};
  // x = 0.1: master (0.1 - 0.2) / 0.8 = -0.125; channel (-0.125 + 0.5) / 1.5 = 0.25.
  EXPECT_NEAR(run1(adj(lv), {0.1f, 0.1f, 0.1f, 1}, kDepthF32)[0], 0.25f, 1e-5f);
  // The quantised form clamps after the master: 0 there, then 0.5 / 1.5.
  EXPECT_NEAR(run1(adj(lv), {0.1f, 0.1f, 0.1f, 1}, kDepthNone)[0], 1.0f / 3.0f, 1e-5f);
}

TEST(Levels, LabSpaceIgnoresTheMasterAndMapsLightness) {
  A::Levels lv = levels(ChannelSpace::Lab);
  lv.master = {0.0f, 1.0f, 1.0f, 0.0f, 0.2f};
  const Rgba px{0.8f, 0.4f, 0.2f, 1};
  expect_rgb(run1(adj(lv), px, kDepthNone), {0.8f, 0.4f, 0.2f}, 1e-5f);
  // Lightness output limited to 0.5: white becomes L* = 50 grey (0.4663).
  lv.per_channel[0] = {0.0f, 1.0f, 1.0f, 0.0f, 0.5f};
  const Rgba out = run1(adj(lv), {1, 1, 1, 1}, kDepthNone);
  expect_rgb(out, {0.46633f, 0.46633f, 0.46633f}, 2e-3f);
}

TEST(Levels, CmykSpaceMapsInvertedInks) {
  color::CmykDefaultsUnavailable formulas;  // the plain CMYK formulas
  A::Levels lv = levels(ChannelSpace::Cmyk);
  // Cyan channel: output white 0.5. The ink's inverse 0.5 maps to 0.25, so
  // cyan grows from 0.5 to 0.75 and red falls from 0.5 to 0.25.
  lv.per_channel[0] = {0.0f, 1.0f, 1.0f, 0.0f, 0.5f};
  expect_rgb(run1(adj(lv), {0.5f, 1, 1, 1}, kDepthNone), {0.25f, 1.0f, 1.0f}, 1e-5f);
  // The black table is read only in CMYK space.
  A::Levels k = levels(ChannelSpace::Cmyk);
  k.black = {0.0f, 1.0f, 1.0f, 0.0f, 0.5f};
  expect_rgb(run1(adj(k), {1, 1, 1, 1}, kDepthNone), {0.5f, 0.5f, 0.5f}, 1e-5f);
  k.space = ChannelSpace::Rgb;
  expect_rgb(run1(adj(k), {1, 1, 1, 1}, kDepthNone), {1, 1, 1}, 1e-6f);
}

TEST(Curves, ChannelCurveFirstThenMaster) {
  A::Curves cv;
  cv.master = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  cv.per_channel[0] = {{0.0f, 0.5f}, {1.0f, 1.0f}};
  // Red: 0.5 -> 0.75 -> 0.375 (the other order would give 0.625).
  expect_rgb(run1(adj(cv), {0.5f, 0.5f, 0.5f, 1}, kDepthU8), {0.375f, 0.25f, 0.25f}, 1e-5f);
  // Depth plays no part.
  EXPECT_EQ(run1(adj(cv), {0.3f, 0.5f, 0.5f, 1}, kDepthU8),
            run1(adj(cv), {0.3f, 0.5f, 0.5f, 1}, kDepthF32));
  const auto t = adjust_channel_luts(adj(cv), kDepthNone);
  // Outside CMYK the black table is the master.
  EXPECT_NEAR(lut_lookup(t[3], 0.6f), 0.3f, 1e-6f);
}

TEST(Curves, LabIgnoresTheMasterCmykUsesBlack) {
  A::Curves cv;
  cv.space = ChannelSpace::Lab;
  cv.master = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  expect_rgb(run1(adj(cv), {0.8f, 0.4f, 0.2f, 1}), {0.8f, 0.4f, 0.2f}, 1e-5f);
  color::CmykDefaultsUnavailable formulas;
  A::Curves k;
  k.space = ChannelSpace::Cmyk;
  k.black = {{0.0f, 0.0f}, {1.0f, 0.5f}};
  expect_rgb(run1(adj(k), {1, 1, 1, 1}), {0.5f, 0.5f, 0.5f}, 1e-5f);
}

TEST(ChannelLuts, UnchangedLabAndCmykPixelsKeepTheirExactValue) {
  // Tables that leave every lookup of these pixels exactly where it was:
  // the pixels must come back bit for bit, without a colour round trip.
  std::array<ChannelTable, 4> t;
  for (auto& table : t) table.assign(4096, 0.0f);
  for (auto& table : t)
    for (std::size_t i = 0; i < 4096; ++i) table[i] = static_cast<float>(i) / 4095.0f;
  color::CmykDefaultsUnavailable formulas;
  // Black and white are table end points in both spaces' inks.
  std::vector<Rgba> px{{1, 1, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
  const auto before = px;
  apply_channel_luts(t, 1, px);
  EXPECT_EQ(px, before);
}

}  // namespace
}  // namespace av::compose
