#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "compose/effect_gradient.h"
#include "compose/effect_paint.h"
#include "compose/fx_pattern.h"
#include "core/contract.h"
#include "doc/effects.h"
#include "doc/records.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

using color::BlendMode;

color::Color rgb(float r, float g, float b, float a = 1.0f) {
  return {color::ColorMode::Rgb, r, g, b, 0.0f, a};
}

doc::Gradient black_to_white() {
  doc::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.angle = 0.0f;
  g.style = doc::GradientStyle::Linear;
  return g;
}

TEST(FxPaint, EffectGradientEvaluation) {
  doc::Gradient none;
  EXPECT_EQ(effect_gradient_at(effect_gradient_new(none), 0.3f), (Rgba{0.3f, 0.3f, 0.3f, 1.0f}));
  doc::Gradient one;
  one.stops = {{0.5f, rgb(0.2f, 0.4f, 0.6f, 0.0f)}};
  EXPECT_EQ(effect_gradient_at(effect_gradient_new(one), 0.9f),
            (Rgba{0.2f, 0.4f, 0.6f, 1.0f}));  // stop alpha unused
  doc::Gradient g = black_to_white();
  g.stops.insert(g.stops.begin() + 1, {0.5f, rgb(1, 0, 0)});
  g.stops.insert(g.stops.begin() + 2, {0.5f, rgb(0, 0, 1)});  // two stops at one location
  g.opacity_stops = {{0.2f, 0.0f}, {0.6f, 1.0f}};
  const EffectGradient e = effect_gradient_new(g);
  EXPECT_EQ(effect_gradient_at(e, -1.0f), (Rgba{0, 0, 0, 0}));
  const Rgba q = effect_gradient_at(e, 0.25f);
  EXPECT_FLOAT_EQ(q[0], 0.5f);
  EXPECT_FLOAT_EQ(q[1], 0.0f);
  EXPECT_FLOAT_EQ(q[3], 0.125f);
  EXPECT_EQ(effect_gradient_at(e, 0.5f)[0], 1.0f);  // the lower stop at the shared location
  const Rgba after = effect_gradient_at(e, 0.75f);  // blue to white
  EXPECT_FLOAT_EQ(after[0], 0.5f);
  EXPECT_FLOAT_EQ(after[2], 1.0f);
  EXPECT_EQ(effect_gradient_at(e, 2.0f), (Rgba{1, 1, 1, 1}));
}

TEST(FxPaint, SolidColourAtCoverageTimesOpacity) {
  const color::Rect region{0, 0, 3, 1};
  std::vector<Rgba> px{{0, 0, 0, 0}, {0, 0, 0, 1}, {0.3f, 0.3f, 0.3f, 1}};
  const std::vector<float> cov{0.5f, 0.5f, 0.0f};
  doc::FxPaint p;
  p.paint = rgb(1, 1, 1, 0.0f);  // the colour's own alpha does not count
  paint(px, cov, p, region, {0, 0}, region, BlendMode::Normal, 0.5f, nullptr);
  EXPECT_EQ(px[0], (Rgba{1, 1, 1, 0.25f}));
  EXPECT_FLOAT_EQ(px[1][0], 0.25f);
  EXPECT_FLOAT_EQ(px[1][3], 1.0f);
  EXPECT_EQ(px[2], (Rgba{0.3f, 0.3f, 0.3f, 1}));
}

TEST(FxPaint, ZeroCoverageIsNeverTouched) {
  const color::Rect region{5, 5, 7, 6};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int m = 0; m < color::kBlendModeCount; ++m) {
    std::vector<Rgba> px{{nan, 2.0f, -1.0f, 0.5f}, {0.1f, 0.2f, 0.3f, 0.0f}};
    const std::vector<Rgba> before = px;
    const std::vector<float> cov{0.0f, -1.0f};
    doc::FxPaint p;
    p.paint = rgb(1, 0, 0);
    paint(px, cov, p, region, {0, 0}, region, BlendMode(m), 1.0f, nullptr);
    p.paint = black_to_white();
    paint(px, cov, p, region, {0, 0}, region, BlendMode(m), 1.0f, nullptr);
    EXPECT_EQ(std::memcmp(px.data(), before.data(), sizeof(Rgba) * px.size()), 0) << m;
  }
}

TEST(FxPaint, LinearGradientAcrossTheFrame) {
  const color::Rect frame{0, 0, 10, 4};
  const color::Rect region{0, 1, 10, 2};
  std::vector<Rgba> px(10, Rgba{0, 0, 0, 0});
  const std::vector<float> cov(10, 1.0f);
  doc::FxPaint p;
  p.paint = black_to_white();
  paint(px, cov, p, frame, {0, 0}, region, BlendMode::Normal, 1.0f, nullptr);
  for (int x = 0; x < 10; ++x) {
    EXPECT_NEAR(px[x][0], x / 10.0f, 1e-6) << x;
    EXPECT_EQ(px[x][3], 1.0f);
  }
  std::get<doc::Gradient>(p.paint).reverse = true;
  std::vector<Rgba> rev(10, Rgba{0, 0, 0, 0});
  paint(rev, cov, p, frame, {0, 0}, region, BlendMode::Normal, 1.0f, nullptr);
  for (int x = 0; x < 10; ++x) EXPECT_NEAR(rev[x][0], 1.0f - x / 10.0f, 1e-6) << x;
}

TEST(FxPaint, LinearGradientEndsSnapToWholePixels) {
  // Scale 0.55 over a 10-pixel frame puts the ends at 2.25 and 7.75; they
  // snap to 2 and 7, so the ramp runs from pixel 2 to pixel 7.
  const color::Rect frame{0, 0, 10, 1};
  std::vector<Rgba> px(10, Rgba{0, 0, 0, 0});
  const std::vector<float> cov(10, 1.0f);
  doc::FxPaint p;
  doc::Gradient g = black_to_white();
  g.scale = 0.55f;
  p.paint = g;
  paint(px, cov, p, frame, {0, 0}, frame, BlendMode::Normal, 1.0f, nullptr);
  EXPECT_EQ(px[1][0], 0.0f);
  EXPECT_NEAR(px[2][0], 0.0f, 1e-6);
  EXPECT_NEAR(px[4][0], 0.4f, 1e-6);
  EXPECT_NEAR(px[7][0], 1.0f, 1e-6);
  EXPECT_EQ(px[9][0], 1.0f);
  // Radial gradients are not snapped: t is the distance from the centre.
  g.style = doc::GradientStyle::Radial;
  g.scale = 1.0f;
  p.paint = g;
  const color::Rect square{0, 0, 10, 10};
  std::vector<Rgba> r(10, Rgba{0, 0, 0, 0});
  paint(r, cov, p, square, {0, 0}, {0, 5, 10, 6}, BlendMode::Normal, 1.0f, nullptr);
  EXPECT_NEAR(r[7][0], std::sqrt(2.5f * 2.5f + 0.25f) / 5.0f, 1e-6);
}

TEST(FxPaint, GlowGradientGainAndPosition) {
  doc::Glow glow;
  glow.paint.paint = black_to_white();
  glow.range = 0.5f;
  glow.common.opacity = 1.0f;
  const color::Rect region{0, 0, 3, 1};
  std::vector<Rgba> px(3, Rgba{0, 0, 0, 0});
  const std::vector<float> cov{0.25f, 0.1f, 1.0f};
  paint_glow(px, cov, glow, region, {0, 0}, region, nullptr);
  EXPECT_FLOAT_EQ(px[0][3], 1.0f);   // gain 4
  EXPECT_FLOAT_EQ(px[0][0], 0.75f);  // t = 1 - coverage
  EXPECT_FLOAT_EQ(px[1][3], 0.4f);
  EXPECT_FLOAT_EQ(px[1][0], 0.9f);
  EXPECT_FLOAT_EQ(px[2][0], 0.0f);
  // A solid glow paints like `paint` with the glow's blend and opacity.
  glow.paint.paint = rgb(0, 1, 0);
  glow.common.opacity = 0.5f;
  std::vector<Rgba> solid(3, Rgba{0, 0, 0, 0});
  paint_glow(solid, cov, glow, region, {0, 0}, region, nullptr);
  EXPECT_EQ(solid[0], (Rgba{0, 1, 0, 0.125f}));
}

struct PatternFixture : ::testing::Test {
  std::vector<doc::Pattern> patterns;
  PatternFixture() {
    doc::Pattern p;
    p.id = "two";
    p.name = "Two";
    p.width = 2;
    p.height = 1;
    p.surface = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::F32, true});
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    raster::surface_set_pixel_f32(p.surface, 0, 0, red);
    raster::surface_set_pixel_f32(p.surface, 1, 0, blue);
    patterns.push_back(std::move(p));
  }
};

TEST_F(PatternFixture, PatternPaintAnchoredAtTheReference) {
  PatternCache cache(&patterns);
  const color::Rect region{10, 0, 14, 1};
  const std::vector<float> cov(4, 1.0f);
  doc::FxPaint p;
  p.paint = doc::FxPaint::Pattern{"", "two", 1.0f};
  std::vector<Rgba> px(4, Rgba{0, 0, 0, 0});
  paint(px, cov, p, region, {11.0, 0.0}, region, BlendMode::Normal, 1.0f, &cache);
  // x = 10 lies one pixel left of the reference: the tile's last (blue) texel.
  EXPECT_EQ(px[0], (Rgba{0, 0, 1, 1}));
  EXPECT_EQ(px[1], (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(px[2], (Rgba{0, 0, 1, 1}));
  // Scale 0 or NaN draws at 100 %.
  for (float scale : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
    p.paint = doc::FxPaint::Pattern{"", "two", scale};
    std::vector<Rgba> s(4, Rgba{0, 0, 0, 0});
    paint(s, cov, p, region, {11.0, 0.0}, region, BlendMode::Normal, 1.0f, &cache);
    EXPECT_EQ(s, px);
  }
  // Scale 2: each texel covers two pixels, mixed bilinearly between texel centres.
  p.paint = doc::FxPaint::Pattern{"", "two", 2.0f};
  std::vector<Rgba> big(4, Rgba{0, 0, 0, 0});
  paint(big, cov, p, region, {10.0, 0.0}, region, BlendMode::Normal, 1.0f, &cache);
  EXPECT_FLOAT_EQ(big[0][0], 0.75f);
  EXPECT_FLOAT_EQ(big[1][0], 0.75f);
  EXPECT_FLOAT_EQ(big[2][0], 0.25f);
  EXPECT_FLOAT_EQ(big[3][0], 0.25f);
  // A missing pattern leaves the pixels.
  p.paint = doc::FxPaint::Pattern{"nothing", "none", 1.0f};
  std::vector<Rgba> miss(4, Rgba{0.5f, 0.5f, 0.5f, 0.5f});
  paint(miss, cov, p, region, {0, 0}, region, BlendMode::Normal, 1.0f, &cache);
  EXPECT_EQ(miss, std::vector<Rgba>(4, Rgba{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST_F(PatternFixture, RotatedPlacement) {
  PatternCache cache(&patterns);
  const color::Rect region{0, 0, 1, 2};
  const std::vector<float> cov(2, 1.0f);
  std::vector<Rgba> px(2, Rgba{0, 0, 0, 0});
  // A quarter turn: pixel rows walk along the tile's x axis.
  PatternPlacement place{0.0, 0.0, 0.0, 1.0, 1.0};
  paint_pattern(px, cov, &cache, "Two", "", place, region, BlendMode::Normal, 1.0f);
  EXPECT_EQ(px[0], (Rgba{0, 0, 1, 1}));  // u = -0.5: the centre of texel -1, wrapped to 1
  EXPECT_EQ(px[1], (Rgba{1, 0, 0, 1}));
}

TEST(FxPaint, BufferSizesAreChecked) {
  std::vector<Rgba> px(2);
  std::vector<float> cov(3);
  doc::FxPaint p;
  EXPECT_THROW(paint(px, cov, p, {}, {0, 0}, {0, 0, 2, 1}, BlendMode::Normal, 1.0f, nullptr),
               core::ContractViolation);
}

}  // namespace
}  // namespace av::compose
