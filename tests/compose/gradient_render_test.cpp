#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "compose/fill_render.h"
#include "compose/fx_pattern.h"
#include "compose/gradient_render.h"
#include "compose/pattern_render.h"
#include "doc/document_records.h"
#include "doc/fill.h"
#include "doc/records.h"
#include "raster/region.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

using doc::GradientStyle;

color::Color rgb(float r, float g, float b, float a = 1.0f) {
  return {color::ColorMode::Rgb, r, g, b, 0.0f, a};
}

doc::Fill gradient_fill(GradientStyle style, float angle, bool reverse = false,
                        bool dither = false) {
  doc::Fill::Gradient g;
  g.stops = {{0.0f, rgb(0, 0, 0)}, {1.0f, rgb(1, 1, 1)}};
  g.style = style;
  g.angle = angle;
  g.reverse = reverse;
  g.dither = dither;
  doc::Fill f;
  f.paint = g;
  return f;
}

PreparedGradient prepared(const doc::Fill& f) {
  return *gradient_stops_to_rgb(f);
}

TEST(GradientColor, MidpointsRemapThePosition) {
  doc::Fill f = gradient_fill(GradientStyle::Linear, 0.0f);
  auto& g = std::get<doc::Fill::Gradient>(f.paint);
  g.midpoints = {0.25f};
  const PreparedGradient p = prepared(f);
  EXPECT_FLOAT_EQ(gradient_color_at(p, 0.25f)[0], 0.5f);
  EXPECT_FLOAT_EQ(gradient_color_at(p, 0.125f)[0], 0.25f);
  EXPECT_FLOAT_EQ(gradient_color_at(p, 0.625f)[0], 0.75f);
  // Within 1e-6 of 0.5 counts as 0.5; 0 counts as 0.05.
  g.midpoints = {0.5f + 5e-7f};
  EXPECT_EQ(gradient_color_at(prepared(f), 0.3f)[0], 0.3f);
  g.midpoints = {0.0f};
  EXPECT_FLOAT_EQ(gradient_color_at(prepared(f), 0.05f)[0], 0.5f);
}

TEST(GradientColor, StopsSortedCoincidentStopsAndOpacity) {
  doc::Fill::Gradient g;
  // Stored out of order; two stops share 0.5.
  g.stops = {
      {1.0f, rgb(0, 0, 1)}, {0.5f, rgb(1, 0, 0, 0.5f)}, {0.5f, rgb(0, 1, 0)}, {0.0f, rgb(0, 0, 0)}};
  doc::Fill f;
  f.paint = g;
  PreparedGradient p = prepared(f);
  ASSERT_EQ(p.colors.size(), 4u);
  EXPECT_EQ(p.colors[1].r, 1.0f);  // stable: red stays before green
  EXPECT_EQ(gradient_color_at(p, 0.5f), (Rgba{1.0f, 0.0f, 0.0f, 0.5f}));  // before: the lower stop
  EXPECT_EQ(gradient_color_at(p, 0.50001f)[0],
            0.0f);  // after: the upper (green) one, no blend with red
  EXPECT_NEAR(gradient_color_at(p, 0.50001f)[1], 1.0f, 1e-4);
  EXPECT_FLOAT_EQ(gradient_color_at(p, 0.25f)[3],
                  0.75f);  // colour alpha kept without opacity stops
  EXPECT_EQ(gradient_color_at(p, -1.0f), (Rgba{0, 0, 0, 1}));
  EXPECT_EQ(gradient_color_at(p, 2.0f), (Rgba{0, 0, 1, 1}));

  g.opacity_stops = {{1.0f, 0.0f}, {0.0f, 1.0f}};
  f.paint = g;
  p = prepared(f);
  EXPECT_FLOAT_EQ(gradient_color_at(p, 0.75f)[3], 0.25f);
  EXPECT_EQ(gradient_color_at(PreparedGradient{}, 0.5f), (Rgba{0, 0, 0, 0}));

  doc::Fill solid;
  EXPECT_FALSE(gradient_stops_to_rgb(solid).has_value());
}

TEST(GradientGeometryTest, PositionOfEachStyle) {
  const color::Rect frame{0, 0, 200, 100};
  const GradientGeometry g0{0.0f, 1.0f, 0.0f, 0.0f};
  // Linear: 0 at the left edge of the frame, 1 at its right edge, in every row.
  for (int y : {0, 57, 99}) {
    EXPECT_FLOAT_EQ(gradient_t({0.5f, y + 0.5f}, g0, GradientStyle::Linear, false, frame), 0.0f);
    EXPECT_FLOAT_EQ(gradient_t({100.5f, y + 0.5f}, g0, GradientStyle::Linear, false, frame), 0.5f);
    EXPECT_FLOAT_EQ(gradient_t({150.5f, y + 0.5f}, g0, GradientStyle::Linear, false, frame), 0.75f);
  }
  EXPECT_FLOAT_EQ(gradient_t({150.5f, 3.5f}, g0, GradientStyle::Linear, true, frame), 0.25f);
  // Radial: radius 100 at angle 0, 50 at angle 90.
  EXPECT_NEAR(gradient_t({150.0f, 50.0f}, g0, GradientStyle::Radial, false, frame), 0.5f, 1e-6);
  EXPECT_NEAR(
      gradient_t({100.0f, 75.0f}, {90.0f, 1.0f, 0.0f, 0.0f}, GradientStyle::Radial, false, frame),
      0.5f, 1e-6);
  // Reflected: 0 on the centre line, 1 at both frame edges.
  EXPECT_NEAR(gradient_t({100.5f, 10.5f}, g0, GradientStyle::Reflected, false, frame), 0.0f, 1e-6);
  EXPECT_NEAR(gradient_t({150.5f, 10.5f}, g0, GradientStyle::Reflected, false, frame), 0.5f, 1e-6);
  EXPECT_NEAR(gradient_t({50.5f, 10.5f}, g0, GradientStyle::Reflected, false, frame), 0.5f, 1e-6);
  // Diamond: |along| + |across| over the radius length (100).
  EXPECT_NEAR(gradient_t({120.0f, 30.0f}, g0, GradientStyle::Diamond, false, frame), 0.4f, 1e-6);
  // Angle: a quarter turn counter-clockwise from the gradient's direction is
  // 0.75 ... and t jumps from 1 to 0 across the ray at the angle.
  EXPECT_NEAR(gradient_t({100.0f, 10.0f}, g0, GradientStyle::Angle, false, frame), 0.75f, 1e-6);
  EXPECT_NEAR(gradient_t({100.0f, 90.0f}, g0, GradientStyle::Angle, false, frame), 0.25f, 1e-6);
  EXPECT_GT(gradient_t({190.0f, 49.9f}, g0, GradientStyle::Angle, false, frame), 0.99f);
  EXPECT_LT(gradient_t({190.0f, 50.1f}, g0, GradientStyle::Angle, false, frame), 0.01f);
  // Linear at 90 degrees grows upwards.
  const GradientGeometry up{90.0f, 1.0f, 0.0f, 0.0f};
  EXPECT_LT(gradient_t({10.0f, 90.0f}, up, GradientStyle::Linear, false, frame),
            gradient_t({10.0f, 10.0f}, up, GradientStyle::Linear, false, frame));
  // An empty frame behaves as one pixel: everything stays finite.
  EXPECT_TRUE(std::isfinite(
      gradient_t({3.0f, 4.0f}, g0, GradientStyle::Radial, false, color::Rect{5, 5, 5, 5})));
}

TEST(GradientGeometryTest, EndpointsAndTheirInverse) {
  const color::Rect frame{0, 0, 200, 100};
  const auto e = gradient_fill_endpoints(GradientStyle::Linear, {90.0f, 1.0f, 0.0f, 0.0f}, frame);
  EXPECT_NEAR(e.start[1], 100.0f, 1e-4);  // start below the centre, end above it
  EXPECT_NEAR(e.end[1], 0.0f, 1e-4);
  const auto r = gradient_fill_endpoints(GradientStyle::Radial, {0.0f, 0.5f, 0.1f, 0.0f}, frame);
  EXPECT_EQ(r.start, (GradientPoint{120.0f, 50.0f}));
  EXPECT_FLOAT_EQ(r.end[0], 170.0f);

  const GradientGeometry back = gradient_params_from_points(GradientStyle::Linear, {20.0f, 50.0f},
                                                            {120.0f, 50.0f}, frame, 33.0f);
  EXPECT_FLOAT_EQ(back.angle, 0.0f);
  EXPECT_FLOAT_EQ(back.scale, 0.5f);
  EXPECT_FLOAT_EQ(back.offset_x, -0.15f);
  // A zero-length drag keeps the fallback angle; scale 0.5 / reference.
  const GradientGeometry z = gradient_params_from_points(GradientStyle::Radial, {100.0f, 50.0f},
                                                         {100.0f, 50.0f}, frame, 0.0f);
  EXPECT_EQ(z.angle, 0.0f);
  EXPECT_FLOAT_EQ(z.scale, 0.5f / 100.0f);
}

TEST(GradientGeometryTest, SnappingLinearAndReflectedOnly) {
  const color::Rect frame{0, 0, 10, 10};
  // Scale 1.03 puts the ends off the pixel grid; snapped ends are whole.
  const GradientGeometry g{0.0f, 1.03f, 0.0f, 0.0f};
  const GradientGeometry s = gradient_snap_geometry(GradientStyle::Linear, g, frame);
  const auto e = gradient_fill_endpoints(GradientStyle::Linear, s, frame);
  EXPECT_NEAR(e.start[0], -1.0f, 1e-4);  // floor(-0.15 + 0.0001)
  EXPECT_NEAR(e.end[0], 10.0f, 1e-4);    // floor(10.15 + 0.0001)
  EXPECT_FLOAT_EQ(s.scale, 1.1f);
  const GradientGeometry rs = gradient_snap_geometry(GradientStyle::Reflected, g, frame);
  EXPECT_FLOAT_EQ(rs.scale, 1.0f);  // centre 5 to end 10, doubled
  EXPECT_EQ(rs.offset_x, 0.0f);
  for (auto st : {GradientStyle::Radial, GradientStyle::Angle, GradientStyle::Diamond})
    EXPECT_EQ(gradient_snap_geometry(st, g, frame), g);
  const GradientGeometry nan{0.0f, 1.03f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
  EXPECT_TRUE(std::isnan(gradient_snap_geometry(GradientStyle::Linear, nan, frame).offset_x));
  // Ends that snap closer than half a pixel leave the geometry unchanged.
  const GradientGeometry tiny{0.0f, 0.001f, 0.05f, 0.0f};
  EXPECT_EQ(gradient_snap_geometry(GradientStyle::Linear, tiny, frame), tiny);
}

TEST(FillGradient, PixelsReverseAndDither) {
  const color::Rect frame{0, 0, 4, 1};
  RgbaRegion plain = render_fill_gradient(gradient_fill(GradientStyle::Linear, 0.0f), frame, frame);
  ASSERT_EQ(plain.pixels.size(), 4u);
  for (int x = 0; x < 4; ++x)
    EXPECT_EQ(plain.pixels[x], (Rgba{x / 4.0f, x / 4.0f, x / 4.0f, 1.0f})) << x;
  RgbaRegion rev =
      render_fill_gradient(gradient_fill(GradientStyle::Linear, 0.0f, true), frame, frame);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(rev.pixels[x][0], 1.0f - x / 4.0f);

  EXPECT_EQ(dither_noise(0, 0), 0.0f);
  EXPECT_EQ(dither_noise(1, 0), 33763.0f / 65535.0f);
  EXPECT_EQ(dither_noise(3, 7), 40711.0f / 65535.0f);
  EXPECT_EQ(dither_noise(-1, 2), 22574.0f / 65535.0f);
  RgbaRegion d =
      render_fill_gradient(gradient_fill(GradientStyle::Linear, 0.0f, false, true), frame, frame);
  for (int x = 0; x < 4; ++x) {
    const float n = (dither_noise(x, 0) - 0.5f) / 255.0f;
    const float want = std::clamp(x / 4.0f + n, 0.0f, 1.0f);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(d.pixels[x][c], want);
    EXPECT_LE(std::fabs(d.pixels[x][0] - plain.pixels[x][0]), 0.5f / 255.0f + 1e-7f);
    EXPECT_EQ(d.pixels[x][3], 1.0f);
  }
  // Tiles rendered apart join: the area is in document pixels.
  RgbaRegion part = render_fill_gradient(gradient_fill(GradientStyle::Linear, 0.0f, false, true),
                                         {2, 0, 4, 1}, frame);
  EXPECT_EQ(part.pixels[0], d.pixels[2]);
  // No colour stops: transparent; not a gradient: transparent.
  doc::Fill empty = gradient_fill(GradientStyle::Linear, 0.0f);
  std::get<doc::Fill::Gradient>(empty.paint).stops.clear();
  EXPECT_EQ(render_fill_gradient(empty, frame, frame).pixels[2], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(render_fill_gradient(doc::Fill{}, frame, frame).pixels[2], (Rgba{0, 0, 0, 0}));
}

// A 2 x 2 pattern: red, green / blue, transparent.
doc::Pattern test_pattern(std::string id) {
  doc::Pattern p;
  p.id = std::move(id);
  p.name = "Checks";
  p.width = 2;
  p.height = 2;
  p.surface = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::F32, true});
  const std::vector<float> px = {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0};
  raster::surface_write_region_f32(p.surface, {0, 0, 2, 2}, px);
  return p;
}

TEST(PatternFill, TileSamplingAndPlacement) {
  const pattern::Tile tile = *pattern_tile_from_pattern(test_pattern("a"));
  EXPECT_EQ(tile.sample(0.5, 0.5), (Rgba{1, 0, 0, 1}));
  const Rgba mixed = tile.sample(0.0, 0.0);  // all four, wrapped
  EXPECT_FLOAT_EQ(mixed[3], 0.75f);
  EXPECT_FLOAT_EQ(mixed[0], 1.0f / 3.0f);

  const Placement unlinked = pattern_placement({5, 7, 20, 20}, false, 1.0f, 0.0f, 1.0f, 0.0f);
  EXPECT_EQ(unlinked.origin_x, 1.0);
  EXPECT_EQ(unlinked.origin_y, 0.0);
  const Placement linked = pattern_placement({5, 7, 20, 20}, true, 1.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(linked.origin_x, 6.0);
  EXPECT_EQ(linked.origin_y, 7.0);
  EXPECT_EQ(linked.inverse_scale, 1.0);  // scale 0 counts as 1
  EXPECT_EQ(pattern_placement({}, true, 2.0f, 3.0f, std::nanf(""), 0.0f).inverse_scale, 1.0);
  EXPECT_EQ(pattern_placement({}, true, 2.0f, 3.0f, 1.0f, 0.0f).origin_x,
            2.0);  // empty frame: phase alone

  // Offset by one pixel: pixel (0, 0) shows texel (1, 0).
  const RgbaRegion shifted = render_fill_pattern(tile, unlinked, {0, 0, 2, 2});
  EXPECT_EQ(shifted.pixels[0], (Rgba{0, 1, 0, 1}));
  EXPECT_EQ(shifted.pixels[1], (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(shifted.pixels[3], (Rgba{0, 0, 1, 1}));
  // Scale 2 shifted by half a pixel: even pixels hit texels exactly, odd
  // ones mix two neighbours equally.
  const RgbaRegion big = render_fill_pattern(
      tile, pattern_placement({}, false, -0.5f, -0.5f, 2.0f, 0.0f), {0, 0, 3, 1});
  EXPECT_EQ(big.pixels[0], (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(big.pixels[1], (Rgba{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(big.pixels[2], (Rgba{0, 1, 0, 1}));
}

TEST(FillRender, SolidGradientPatternAndMissingPattern) {
  std::vector<doc::Pattern> patterns{test_pattern("p1")};
  PatternCache cache(&patterns);
  doc::Fill solid;
  solid.paint = doc::Fill::Solid{rgb(0.2f, 0.4f, 0.6f, 0.5f)};
  EXPECT_EQ(render_fill(solid, {0, 0, 2, 1}, {0, 0, 2, 1}, &cache).pixels[1],
            (Rgba{0.2f, 0.4f, 0.6f, 0.5f}));
  doc::Fill pat;
  doc::Fill::Pattern p;
  p.id = "p1";
  p.link = true;
  pat.paint = p;
  // Linked to the frame's corner at (1, 0): pixel (1, 0) is texel (0, 0).
  const RgbaRegion r = render_fill(pat, {0, 0, 3, 1}, {1, 0, 9, 9}, &cache);
  EXPECT_EQ(r.pixels[1], (Rgba{1, 0, 0, 1}));
  EXPECT_EQ(r.pixels[0], (Rgba{0, 1, 0, 1}));
  p.id = "nope";
  p.name = "nope";
  pat.paint = p;
  EXPECT_EQ(render_fill(pat, {0, 0, 3, 1}, {0, 0, 3, 1}, &cache).pixels[2], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(render_fill(pat, {0, 0, 3, 1}, {0, 0, 3, 1}, nullptr).pixels[2], (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(
      render_fill(gradient_fill(GradientStyle::Linear, 0.0f), {0, 0, 4, 1}, {0, 0, 4, 1}, &cache)
          .pixels[2][0],
      0.5f);
}

}  // namespace
}  // namespace av::compose
