#include <gtest/gtest.h>

#include <cmath>

#include "core/parallel.h"
#include "paint/render.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::paint {
namespace {

using color::PixelFormat;
using color::Rect;

constexpr PixelFormat kRgba32{color::ColorMode::Rgb, color::SampleDepth::F32, true};
constexpr PixelFormat kRgb32{color::ColorMode::Rgb, color::SampleDepth::F32, false};

float pixel_coverage(const BrushTipSet& tips, const Dab& d, std::int32_t x, std::int32_t y) {
  std::vector<float> out;
  rasterize_dab(tips, d, Rect{x, y, x + 1, y + 1}, out);
  return out.at(0);
}

TEST(DabRaster, HardRoundEdgeIsOnePixelWide) {
  const BrushTipSet tips = brush_tips_from_settings(BrushSettings{});
  Dab d;
  d.x = 0.5;
  d.y = 0.5;
  d.radius = 10.0f;
  // Pixel centres on the row through the centre lie at whole distances.
  EXPECT_EQ(pixel_coverage(tips, d, 0, 0), 1.0f);
  EXPECT_EQ(pixel_coverage(tips, d, 9, 0), 1.0f);
  EXPECT_FLOAT_EQ(pixel_coverage(tips, d, 10, 0), 0.5f);
  EXPECT_EQ(pixel_coverage(tips, d, 11, 0), 0.0f);
  EXPECT_EQ(dab_rect(d, false), (Rect{-11, -11, 12, 12}));
  // Soft: the smoothstep runs over the whole radius.
  BrushSettings soft;
  soft.hardness = 0.0f;
  const BrushTipSet soft_tips = brush_tips_from_settings(soft);
  EXPECT_EQ(pixel_coverage(soft_tips, d, 0, 0), 1.0f);
  EXPECT_NEAR(pixel_coverage(soft_tips, d, 5, 0), 0.5f, 1e-6f);
}

TEST(DabRaster, AliasedCentresLandOnPixels) {
  BrushSettings s;
  s.aliased = true;
  const BrushTipSet tips = brush_tips_from_settings(s);
  Dab odd;
  odd.x = 10.7;
  odd.y = 4.2;
  odd.radius = 1.5f;
  std::vector<float> out;
  const Rect r = dab_rect(odd, false);
  rasterize_dab(tips, odd, r, out);
  // Diameter 3 around (10.5, 4.5): the 3 × 3 block around pixel (10, 4).
  auto at = [&](std::int32_t x, std::int32_t y) {
    return out[static_cast<std::size_t>(y - r.y0) * r.width() + static_cast<std::size_t>(x - r.x0)];
  };
  EXPECT_EQ(at(10, 4), 1.0f);
  EXPECT_EQ(at(11, 4), 1.0f);
  EXPECT_EQ(at(9, 4), 1.0f);
  EXPECT_EQ(at(11, 5), 1.0f);
  EXPECT_EQ(at(12, 4), 0.0f);
  EXPECT_EQ(at(10, 6), 0.0f);
}

TEST(CoverageTiles, AccumulatesTowardsTheOpacityCeiling) {
  struct Case {
    float opacity, value;
    bool max_rule;
    float first, second;
  };
  for (const Case& c : {Case{0.5f, 1.0f, false, 0.5f, 0.5f}, Case{1.0f, 0.5f, false, 0.5f, 0.75f},
                        Case{0.5f, 0.5f, false, 0.25f, 0.375f},
                        Case{0.5f, 0.8f, true, 0.4f, 0.4f}}) {
    CoverageTiles tiles;
    const Rect r{-10, -10, -9, -9};
    const float v[] = {c.value};
    coverage_accumulate(tiles, r, v, c.opacity, c.max_rule, {});
    const auto key = coverage_key_of(-10, -10);
    EXPECT_EQ(key, (CoverageKey{-1, -1}));
    ASSERT_TRUE(tiles.tiles.count(key));
    const std::size_t i = 54 * 64 + 54;
    EXPECT_FLOAT_EQ(tiles.tiles[key].coverage[i], c.first);
    coverage_accumulate(tiles, r, v, c.opacity, c.max_rule, {});
    EXPECT_FLOAT_EQ(tiles.tiles[key].coverage[i], c.second);
    EXPECT_EQ(tiles.bounds, r);
  }
}

TEST(CoverageTiles, ColourFollowsTheAddedCoverage) {
  CoverageTiles tiles;
  tiles.channels = 3;
  const Rect r{0, 0, 1, 1};
  const float v[] = {0.5f};
  const float red[] = {1, 0, 0}, blue[] = {0, 0, 1};
  coverage_accumulate(tiles, r, v, 1.0f, false, red);
  coverage_accumulate(tiles, r, v, 1.0f, false, blue);
  const CoverageTile& t = tiles.tiles.at({0, 0});
  EXPECT_FLOAT_EQ(t.coverage[0], 0.75f);
  EXPECT_NEAR(t.color[0] / t.coverage[0], 1.0f / 3.0f, 1e-6f);
  EXPECT_EQ(t.color[1], 0.0f);
  EXPECT_NEAR(t.color[2] / t.coverage[0], 2.0f / 3.0f, 1e-6f);
}

TEST(TextureModes, TableOfFormulas) {
  using M = engine::BrushBlendMode;
  struct Case {
    M mode;
    float a, b, depth, want;
  };
  for (const Case& c : {Case{M::Multiply, 0.8f, 0.5f, 1.0f, 0.4f}, Case{M::Subtract, 0.8f, 0.5f, 0.5f, 0.55f},
                        Case{M::LinearBurn, 0.8f, 0.5f, 1.0f, 0.3f}, Case{M::Subtract, 0.8f, 0.5f, 1.0f, 0.3f},
                        Case{M::HardMix, 0.6f, 0.5f, 1.0f, 1.0f}, Case{M::Height, 1.0f, 0.0f, 1.0f, 1.0f},
                        Case{M::Height, 0.9f, 0.0f, 1.0f, 0.0f}, Case{M::Multiply, 0.0f, 1.0f, 1.0f, 0.0f}}) {
    EXPECT_NEAR(texture_mode_apply(c.mode, c.a, c.b, c.depth), c.want, 1e-6f)
        << static_cast<int>(c.mode);
  }
}

std::vector<float> pixel(const raster::Surface& s, std::int32_t x, std::int32_t y) {
  return raster::surface_read_region_f32(s, Rect{x, y, x + 1, y + 1});
}

TEST(StrokeCompositing, HardRoundOnTransparentAndOpaque) {
  BrushSettings s;
  s.smoothing.amount = 0.0f;
  s.color = {1, 0, 0, 1};
  s.opacity = 0.5f;
  const std::vector<StrokePoint> pts = {{20.5, 20.5}};
  raster::Surface target(kRgba32);
  EXPECT_EQ(render_brush_stroke(target, s, {}, nullptr, false, 1.0f).value(), Rect{});
  EXPECT_EQ(target.tile_count(), 0u);
  const Rect bounds = render_brush_stroke(target, s, pts, nullptr, false, 1.0f).value();
  EXPECT_EQ(bounds, (Rect{9, 9, 32, 32}));
  EXPECT_EQ(pixel(target, 20, 20), (std::vector<float>{1, 0, 0, 0.5f}));
  EXPECT_EQ(pixel(target, 20, 5), (std::vector<float>{0, 0, 0, 0}));
  // Without alpha the pixel moves towards the colour by the coverage.
  raster::Surface white(kRgb32);
  const float w[] = {1, 1, 1};
  raster::surface_fill_rect(white, Rect{0, 0, 64, 64}, w);
  render_brush_stroke(white, s, pts, nullptr, false, 1.0f).value();
  EXPECT_EQ(pixel(white, 20, 20), (std::vector<float>{1, 0.5f, 0.5f}));
  // Erasing without alpha or under the transparency lock changes nothing.
  s.erase = true;
  const raster::Surface before = white;
  render_brush_stroke(white, s, pts, nullptr, false, 1.0f).value();
  EXPECT_EQ(white, before);
  render_brush_stroke(target, s, pts, nullptr, true, 1.0f).value();
  EXPECT_EQ(pixel(target, 20, 20), (std::vector<float>{1, 0, 0, 0.5f}));
  render_brush_stroke(target, s, pts, nullptr, false, 1.0f).value();
  EXPECT_EQ(pixel(target, 20, 20), (std::vector<float>{1, 0, 0, 0.25f}));
}

TEST(StrokeCompositing, TransparencyLockKeepsAlpha) {
  BrushSettings s;
  s.smoothing.amount = 0.0f;
  s.color = {0, 0, 1, 1};
  raster::Surface target(kRgba32);
  const float grey[] = {0.5f, 0.5f, 0.5f, 0.5f};
  raster::surface_fill_rect(target, Rect{0, 0, 10, 40}, grey);
  const std::vector<StrokePoint> pts = {{10, 20}};
  for (color::BlendMode mode : {color::BlendMode::Normal, color::BlendMode::Multiply}) {
    raster::Surface t = target;
    s.mode = mode;
    render_brush_stroke(t, s, pts, nullptr, true, 1.0f).value();
    EXPECT_EQ(pixel(t, 12, 20), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(pixel(t, 8, 20)[3], 0.5f);
    EXPECT_NE(pixel(t, 8, 20), pixel(target, 8, 20));
  }
}

TEST(StrokeCompositing, SameResultOnOneAndManyThreads) {
  BrushSettings s;
  s.size = 90.0f;
  s.hardness = 0.3f;
  s.flow = 0.4f;
  s.shape_dynamics.enabled = true;
  s.shape_dynamics.size.jitter = 0.5f;
  s.scattering.enabled = true;
  s.scattering.scatter.jitter = 1.5f;
  s.color_dynamics.enabled = true;
  s.color_dynamics.hue_jitter = 0.5f;
  s.seed = 1234;
  std::vector<StrokePoint> pts;
  for (int i = 0; i < 40; ++i) pts.push_back({10.0 + i * 9.0, 100.0 + 40.0 * std::sin(i * 0.3), i * 12.0});
  auto paint = [&](std::size_t threads) {
    core::PoolLimit limit(threads);
    raster::Surface t(kRgba32);
    render_brush_stroke(t, s, pts, nullptr, false, 1.0f).value();
    return t;
  };
  const raster::Surface one = paint(1);
  const raster::Surface many = paint(16);
  EXPECT_GT(one.tile_count(), 1u);
  EXPECT_EQ(one, many);
}

TEST(StrokeCompositing, RecompositingGivesTheSamePixels) {
  BrushSettings s;
  s.smoothing.amount = 0.0f;
  s.opacity = 0.7f;
  raster::Surface base(kRgba32);
  const float c[] = {0.2f, 0.4f, 0.6f, 0.8f};
  raster::surface_fill_rect(base, Rect{0, 0, 128, 128}, c);
  BrushStroke stroke = brush_stroke_new(s, base.format(), 1.0f);
  const std::vector<StrokePoint> pts = {{5, 5}, {100, 90}};
  brush_stroke_add_points(stroke, pts, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  raster::Surface once = base;
  const Rect incremental = brush_stroke_composite(stroke, base, once, nullptr, false, false);
  EXPECT_FALSE(incremental.is_empty());
  EXPECT_EQ(brush_stroke_composite(stroke, base, once, nullptr, false, false), Rect{});
  raster::Surface twice = once;
  brush_stroke_composite(stroke, base, twice, nullptr, false, true);
  EXPECT_EQ(once, twice);
}

}  // namespace
}  // namespace av::paint

namespace av::paint {
namespace {

TEST(CoverageMasks, DualBrushMergeAndChangedArea) {
  BrushSettings s;
  s.smoothing.amount = 0.0f;
  const std::vector<StrokePoint> pts = {{-10, -10}, {20, -10}};
  const CoverageMask mask = brush_stroke_mask(s, pts);
  EXPECT_EQ(mask.bounds, (Rect{-21, -21, 32, 2}));
  auto at = [&](const CoverageMask& m, std::int32_t x, std::int32_t y) {
    return m.values[static_cast<std::size_t>(y - m.bounds.y0) * m.bounds.width() +
                    static_cast<std::size_t>(x - m.bounds.x0)];
  };
  EXPECT_EQ(at(mask, 5, -10), 1.0f);
  EXPECT_EQ(at(mask, 5, 1), 0.0f);
  EXPECT_GT(at(mask, 5, -1), 0.99f);
  // A dual tip far away leaves no pixel covered (multiply by 0).
  s.dual_brush.enabled = true;
  s.dual_brush.size = 2;
  EXPECT_EQ(at(brush_stroke_mask(s, pts), 5, -1), 0.0f);

  BrushStroke stroke = brush_stroke_new(BrushSettings{}, std::nullopt, 1.0f);
  brush_stroke_add_points(stroke, pts, stroke.pending_main, stroke.pending_dual);
  brush_stroke_finish(stroke, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  EXPECT_TRUE(brush_stroke_take_changed_area(stroke).has_value());
  EXPECT_FALSE(brush_stroke_take_changed_area(stroke).has_value());
  // Merging a copy into itself changes no coverage but touches every tile.
  const CoverageTiles before = stroke.main_coverage;
  coverage_tiles_merge(stroke.main_coverage, before);
  EXPECT_EQ(stroke.main_coverage.touched.size(), before.tiles.size());
  for (const auto& [key, tile] : before.tiles)
    EXPECT_EQ(stroke.main_coverage.tiles.at(key).coverage, tile.coverage);
  EXPECT_EQ(coverage_tiles_subset(before, {{-1, -1}}).tiles.size(), 1u);
}

}  // namespace
}  // namespace av::paint

namespace av::paint {
namespace {

TEST(ProvisionalEnd, RepeatsWhatFinishingAddsAndLeavesTheStrokeAlone) {
  BrushSettings s;
  s.color = {0, 1, 0, 1};
  s.smoothing.amount = 0.1f;
  const std::vector<StrokePoint> pts = {{10, 10}, {40, 12}, {70, 30}};
  raster::Surface base(kRgba32);
  BrushStroke stroke = brush_stroke_new(s, base.format(), 1.0f);
  brush_stroke_add_points(stroke, pts, stroke.pending_main, stroke.pending_dual);
  brush_stroke_flush(stroke);
  const StrokeEngineState before = stroke.engine;
  std::optional<BrushStroke> end = brush_stroke_provisional_end(stroke);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(stroke.engine.main_track.placements, before.main_track.placements);
  EXPECT_FALSE(end->main_coverage.touched.empty());
  // The live picture: the stroke so far, then its provisional end on top.
  raster::Surface live = base;
  brush_stroke_composite(stroke, base, live, nullptr, false, true);
  const raster::Surface so_far = live;
  brush_stroke_composite(*end, so_far, live, nullptr, false, false);
  // The committed stroke.
  raster::Surface done = base;
  render_brush_stroke(done, s, pts, nullptr, false, 1.0f).value();
  EXPECT_EQ(pixel(live, 70, 30), pixel(done, 70, 30));
  // A stroke and itself merged paint as the stroke alone.
  raster::Surface merged = base;
  brush_stroke_composite_merged(stroke, stroke, base, merged, nullptr, false);
  EXPECT_EQ(merged, so_far);
}

}  // namespace
}  // namespace av::paint
