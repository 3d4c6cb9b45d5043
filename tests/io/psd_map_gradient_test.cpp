#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "color/color_space.h"
#include "io/psd_map_gradient.h"

namespace av::io {
namespace {

TEST(GradientStopOrder, TotalOrderStable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float locations[] = {1.0f, 0.0f, 0.5f, 0.5f, nan, -nan, 0.0f, -0.0f};
  const std::vector<std::size_t> order = gradient_stop_order(locations);
  EXPECT_EQ(order, (std::vector<std::size_t>{5, 7, 1, 6, 2, 3, 0, 4}));
  const float sorted[] = {0.0f, 0.5f, 1.0f};
  EXPECT_EQ(gradient_stop_order(sorted), (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_TRUE(gradient_stop_order({}).empty());
}

GradientBakeContext two_stops(float midpoint, float smoothness) {
  GradientBakeContext c;
  c.stops = {{0.0f, {0.0f, 0.2f, 1.0f}}, {1.0f, {1.0f, 0.6f, 0.0f}}};
  c.midpoints = {midpoint};
  c.smoothness = smoothness;
  return c;
}

std::vector<doc::ColorStop> bake(GradientBakeContext c) {
  c.output.reserve(kBakedStops);
  for (int k = 0; k < kBakedStops; ++k) bake_gradient_sample(c, k);
  return c.output;
}

TEST(GradientBake, StraightStepsAndMidpoints) {
  const auto out = bake(two_stops(0.5f, 0));
  ASSERT_EQ(out.size(), 97u);
  for (int k = 0; k < 97; ++k) {
    EXPECT_EQ(out[k].location, static_cast<float>(k) / 96.0f);
    EXPECT_NEAR(out[k].color.c0, k / 96.0, 1e-6);
    EXPECT_NEAR(out[k].color.c2, 1 - k / 96.0, 1e-6);
    EXPECT_EQ(out[k].color.c3, 0.0f);
    EXPECT_EQ(out[k].color.mode, color::ColorMode::Rgb);
    EXPECT_EQ(out[k].color.alpha, 1.0f);
  }
  // A midpoint at a quarter puts the average colour there.
  const auto bent = bake(two_stops(0.25f, 0));
  EXPECT_NEAR(bent[24].color.c0, 0.5, 1e-6);
  EXPECT_NEAR(bent[24].color.c1, 0.4, 1e-6);
  // Midpoints are held within 0.05..0.95.
  EXPECT_EQ(bake(two_stops(0.01f, 0))[10].color.c0, bake(two_stops(0.05f, 0))[10].color.c0);
  EXPECT_EQ(bake(two_stops(0.99f, 0))[90].color.c0, bake(two_stops(0.95f, 0))[90].color.c0);
}

TEST(GradientBake, SmoothCurvePassesThroughItsStops) {
  GradientBakeContext c;
  c.stops = {{0.0f, {0.0f, 0.0f, 0.0f}}, {0.5f, {0.9f, 0.9f, 0.9f}}, {1.0f, {1.0f, 1.0f, 1.0f}}};
  c.midpoints = {0.5f, 0.5f};
  c.smoothness = 1;
  const auto out = bake(c);
  EXPECT_NEAR(out[0].color.c0, 0.0, 1e-6);
  EXPECT_NEAR(out[48].color.c0, 0.9, 1e-6);
  EXPECT_NEAR(out[96].color.c0, 1.0, 1e-6);
  // The slope just before and after the middle stop agrees (second-order
  // one-sided differences; the tangent there is 1).
  const auto f = [&](int k) { return static_cast<double>(out[k].color.c0); };
  const double before = (3 * f(48) - 4 * f(47) + f(46)) * 96 / 2;
  const double after = (-3 * f(48) + 4 * f(49) - f(50)) * 96 / 2;
  EXPECT_NEAR(before, 1.0, 0.01);
  EXPECT_NEAR(after, 1.0, 0.01);
}

TEST(GradientBake, EndsRepeatAlphaNearestAndClamping) {
  GradientBakeContext c;
  c.stops = {{0.25f, {0.1f, 0.2f, 0.3f}}, {0.75f, {0.7f, 0.8f, 0.9f}}};
  c.given = {{0.25f, {color::ColorMode::Rgb, 0, 0, 0, 0, 0.2f}},
             {0.75f, {color::ColorMode::Rgb, 0, 0, 0, 0, 0.8f}}};
  const auto out = bake(c);
  EXPECT_EQ(out[0].color.c1, 0.2f);
  EXPECT_EQ(out[10].color.c2, 0.3f);
  EXPECT_EQ(out[96].color.c0, 0.7f);
  EXPECT_EQ(out[47].color.alpha, 0.2f);
  EXPECT_EQ(out[48].color.alpha, 0.2f);  // equally near both: the earlier
  EXPECT_EQ(out[49].color.alpha, 0.8f);
  // A strong overshoot of the cubic is cut to 0..1, whatever the method.
  for (BakeMethod m : {BakeMethod::Classic, BakeMethod::Linear, BakeMethod::Perceptual}) {
    GradientBakeContext o;
    o.method = m;
    o.smoothness = 1;
    o.stops = {{0.0f, {0, 0, 0}}, {0.1f, {1, 1, 1}}, {0.2f, {0, 0, 0}}, {1.0f, {1, 0.5f, 0}}};
    for (const doc::ColorStop& s : bake(o))
      for (float v : {s.color.c0, s.color.c1, s.color.c2}) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
      }
  }
}

TEST(GradientBake, MethodsAndLab) {
  GradientBakeContext linear = two_stops(0.5f, 0);
  linear.method = BakeMethod::Linear;
  const auto l = bake(linear);
  EXPECT_NEAR(l[48].color.c0, color::srgb_encode(0.5f), 1e-6);
  GradientBakeContext perceptual;
  perceptual.method = BakeMethod::Perceptual;
  perceptual.stops = {{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}};  // Oklab black to white
  const auto p = bake(perceptual);
  EXPECT_NEAR(p[96].color.c0, 1.0, 1e-4);
  EXPECT_NEAR(p[96].color.c2, 1.0, 1e-4);
  EXPECT_NEAR(p[48].color.c0, color::srgb_encode(0.125f), 1e-4);  // L 0.5 cubed
  GradientBakeContext lab = two_stops(0.5f, 0);
  lab.all_lab = true;
  const auto b = bake(lab);
  EXPECT_EQ(b[48].color.mode, color::ColorMode::Lab);
  EXPECT_NEAR(b[48].color.c0, 0.5, 1e-6);
}

}  // namespace
}  // namespace av::io
