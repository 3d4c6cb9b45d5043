#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "paint/stroke.h"
#include "paint/tips.h"

namespace av::paint {
namespace {

BrushSettings plain_brush() {
  BrushSettings s;
  s.smoothing.amount = 0.0f;
  return s;
}

std::vector<double> xs_of(const std::vector<Dab>& dabs) {
  std::vector<double> out;
  for (const Dab& d : dabs) out.push_back(d.x);
  return out;
}

TEST(BrushTips, NormalisesSizesAndScatter) {
  struct Case {
    float in, size, scatter_in, scatter;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c : {Case{0.0f, 0.5f, -3.0f, 0.0f}, Case{1e9f, 5000.0f, inf, 10.0f},
                        Case{nan, 0.5f, nan, 0.0f}, Case{30.0f, 30.0f, 2.5f, 2.5f}}) {
    BrushSettings s;
    s.size = c.in;
    s.dual_brush.size = c.in;
    s.scattering.scatter.jitter = c.scatter_in;
    s.dual_brush.scatter = c.scatter_in;
    const BrushSettings n = brush_settings_normalised(s);
    EXPECT_EQ(n.size, c.size);
    EXPECT_EQ(n.dual_brush.size, c.size);
    EXPECT_EQ(n.scattering.scatter.jitter, c.scatter);
    EXPECT_EQ(n.dual_brush.scatter, c.scatter);
  }
}

TEST(BrushTips, PyramidHalvesDownToOnePixel) {
  GrayTile tile{std::vector<std::uint16_t>(15, 65535), 5, 3};
  tile.samples[4] = 0;  // top right corner
  const TipPyramid p = tip_pyramid_from_gray_tile(tile);
  ASSERT_EQ(p.levels.size(), 4u);
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{5, 3}, {3, 2}, {2, 1}, {1, 1}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.levels[i].width, sizes[i].first);
    EXPECT_EQ(p.levels[i].height, sizes[i].second);
  }
  // The odd last column of level 1 averages the two texels (4,0) and (4,1).
  EXPECT_FLOAT_EQ(p.levels[1].samples[2], 0.5f);
  EXPECT_EQ(tip_pyramid_from_gray_tile(GrayTile{{100}, 1, 1}).levels.size(), 1u);
}

TEST(BrushTips, UnusableOrDisabledImagesAreNotBuilt) {
  BrushSettings s;
  s.tip.shape = GrayTile{{1, 2, 3}, 2, 2};
  s.dual_brush.tip.shape = GrayTile{{1, 2, 3, 4}, 2, 2};
  s.texture.pattern.source = GrayTile{{1, 2, 3, 4}, 2, 2};
  const BrushTipSet set = brush_tips_from_settings(s);
  EXPECT_EQ(set.main_tip, nullptr);
  EXPECT_EQ(set.dual_tip, nullptr);
  EXPECT_EQ(set.texture, nullptr);
  s.texture.enabled = true;
  s.texture.brightness = 2.0f;
  s.texture.contrast = -5.0f;
  s.texture.invert = true;
  const BrushTipSet textured = brush_tips_from_settings(s);
  ASSERT_NE(textured.texture, nullptr);
  for (float v : textured.texture->values) EXPECT_EQ(v, 0.0f);
}

TEST(StrokeEngine, SpacingAlongTwoPoints) {
  const std::vector<StrokePoint> pts = {{0, 0}, {10, 0}};
  // Without smoothing: 0, 2, 4, 6, 8, 10.
  EXPECT_EQ(xs_of(brush_compute_dabs(plain_brush(), pts)),
            (std::vector<double>{0, 2, 4, 6, 8, 10}));
  // With the default smoothing (0.1) the second point lands at 9 px and
  // catching up on the end adds the dab at 10.
  const BrushSettings smooth;
  ASSERT_EQ(smooth.smoothing.amount, 0.1f);
  BrushStroke stroke = brush_stroke_new(smooth, std::nullopt, 1.0f);
  std::vector<Dab> main, dual;
  brush_stroke_add_points(stroke, pts, main, dual);
  EXPECT_EQ(xs_of(main), (std::vector<double>{0, 2, 4, 6, 8}));
  brush_stroke_finish(stroke, main, dual);
  ASSERT_EQ(main.size(), 6u);
  EXPECT_DOUBLE_EQ(main.back().x, 10.0);
  EXPECT_DOUBLE_EQ(stroke.engine.main_track.distance_to_next, 2.0);
}

TEST(StrokeEngine, OnePointPlacesOneDabOnFinish) {
  BrushStroke stroke = brush_stroke_new(plain_brush(), std::nullopt, 1.0f);
  std::vector<Dab> main, dual;
  const StrokePoint p{5, 7};
  brush_stroke_add_points(stroke, std::span(&p, 1), main, dual);
  EXPECT_TRUE(main.empty());
  brush_stroke_finish(stroke, main, dual);
  ASSERT_EQ(main.size(), 1u);
  EXPECT_EQ(main[0].x, 5.0);
  EXPECT_EQ(main[0].radius, 10.0f);
}

TEST(StrokeEngine, BatchesGiveTheSameDabsAsOneCall) {
  BrushSettings s;
  s.shape_dynamics.enabled = true;
  s.shape_dynamics.size.jitter = 0.7f;
  s.scattering.enabled = true;
  s.scattering.scatter.jitter = 2.0f;
  s.scattering.count = 3;
  s.seed = 42;
  std::vector<StrokePoint> pts;
  for (int i = 0; i < 20; ++i) pts.push_back({i * 3.7, i * 1.3, i * 10.0, 0.5f + i * 0.02f});
  const std::vector<Dab> once = brush_compute_dabs(s, pts);
  BrushStroke stroke = brush_stroke_new(s, std::nullopt, 1.0f);
  std::vector<Dab> main, dual;
  for (const StrokePoint& p : pts) brush_stroke_add_points(stroke, std::span(&p, 1), main, dual);
  brush_stroke_finish(stroke, main, dual);
  EXPECT_EQ(main, once);
  s.seed = 43;
  EXPECT_NE(brush_compute_dabs(s, pts), once);
}

TEST(StrokeEngine, PlacingStopsPastTheDabBound) {
  // Scattered dabs count one by one; the bound is met within one placement.
  BrushSettings s = plain_brush();
  s.size = 0.5f;
  s.spacing = 0.0f;
  s.scattering.enabled = true;
  s.scattering.count = 16;
  const StrokePoint pts[] = {{-1000000.0, 0.0}, {1000000.0, 0.0}, {1000000.0, 1000000.0}};
  BrushStroke stroke = brush_stroke_new(s, std::nullopt, 1.0f);
  brush_stroke_add_points(stroke, pts, stroke.pending_main, stroke.pending_dual);
  EXPECT_TRUE(stroke.engine.dab_limit_reached);
  EXPECT_GT(stroke.pending_main.size(), kMaxStrokeDabs);
  EXPECT_LE(stroke.pending_main.size(), kMaxStrokeDabs + 16);
  // Later points and the finish add nothing.
  brush_stroke_add_points(stroke, pts, stroke.pending_main, stroke.pending_dual);
  brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  EXPECT_EQ(stroke.engine.dabs_placed, stroke.pending_main.size());
  // An ordinary stroke is far from it.
  const StrokePoint line[] = {{0.0, 0.0}, {5000.0, 0.0}};
  BrushStroke fine = brush_stroke_new(s, std::nullopt, 1.0f);
  brush_stroke_add_points(fine, line, fine.pending_main, fine.pending_dual);
  EXPECT_FALSE(fine.engine.dab_limit_reached);
}

TEST(DabDynamics, PressureSizeOpacityAndLimits) {
  BrushSettings s = plain_brush();
  s.pressure_opacity = true;
  const std::vector<StrokePoint> pts = {{0, 0, 0, 0.5f}};
  const Dab d = brush_compute_dabs(s, pts).at(0);
  EXPECT_EQ(d.radius, 5.0f);
  EXPECT_EQ(d.opacity, 0.5f);
  const std::vector<StrokePoint> zero = {{0, 0, 0, 0.0f}};
  EXPECT_EQ(brush_compute_dabs(s, zero).at(0).radius, 0.5f);
  s.scattering.enabled = true;
  s.scattering.count = 40;
  EXPECT_EQ(brush_compute_dabs(s, pts).size(), 16u);
  s.scattering.count = 0;
  EXPECT_EQ(brush_compute_dabs(s, pts).size(), 1u);
}

TEST(DabDynamics, SizeJitterStaysWithinMinimum) {
  BrushSettings s = plain_brush();
  s.shape_dynamics.enabled = true;
  s.shape_dynamics.size.jitter = 1.0f;
  s.shape_dynamics.size.minimum = 0.25f;
  s.seed = 7;
  std::vector<StrokePoint> pts = {{0, 0}, {300, 0}};
  bool varied = false;
  for (const Dab& d : brush_compute_dabs(s, pts)) {
    EXPECT_GE(d.radius, 0.25f * 10.0f - 1e-5f);
    EXPECT_LE(d.radius, 10.0f);
    varied |= d.radius < 9.0f;
  }
  EXPECT_TRUE(varied);
}

TEST(DabDynamics, FadeReachesMinimumRadius) {
  BrushSettings s = plain_brush();
  s.shape_dynamics.enabled = true;
  s.shape_dynamics.size.control = engine::DynamicControl::Fade;
  s.shape_dynamics.size.fade_steps = 10;
  std::vector<StrokePoint> pts = {{0, 0}, {200, 0}};
  const std::vector<Dab> dabs = brush_compute_dabs(s, pts);
  ASSERT_GT(dabs.size(), 11u);
  EXPECT_EQ(dabs[0].radius, 10.0f);
  EXPECT_EQ(dabs[10].radius, 0.5f);
}

TEST(DabDynamics, ColourOncePerStrokeWhenNotPerTip) {
  BrushSettings s = plain_brush();
  s.color_dynamics.enabled = true;
  s.color_dynamics.per_tip = false;
  s.color_dynamics.hue_jitter = 1.0f;
  s.color = {1, 0, 0, 1};
  s.seed = 99;
  std::vector<StrokePoint> pts = {{0, 0}, {50, 0}};
  const std::vector<Dab> dabs = brush_compute_dabs(s, pts);
  for (const Dab& d : dabs) EXPECT_EQ(d.color, dabs[0].color);
  // Without any jitter the colour comes back from the HSV round trip.
  s.color_dynamics.hue_jitter = 0.0f;
  s.color = {0.2f, 0.6f, 0.4f, 1.0f};
  const Dab d = brush_compute_dabs(s, pts).at(0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(d.color[i], s.color[i], 1e-6f);
}

}  // namespace
}  // namespace av::paint
