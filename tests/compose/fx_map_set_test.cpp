#include <gtest/gtest.h>

#include <limits>

#include "compose/effect_map_set.h"
#include "compose/fx_bevel.h"
#include "compose/fx_distance.h"
#include "compose/fx_shadow_glow.h"
#include "core/contract.h"
#include "doc/layer.h"

namespace av::compose {
namespace {

using doc::Effect;

Effect drop_shadow(float distance, float size, bool enabled = true) {
  Effect::DropShadow s;
  s.common.enabled = enabled;
  s.distance = distance;
  s.size = size;
  s.use_global_light = false;
  return Effect{s};
}

Effect stroke(float size, doc::StrokePosition pos, bool gradient) {
  Effect::Stroke s;
  s.size = size;
  s.position = pos;
  if (gradient) s.paint.paint = doc::Gradient{};
  return Effect{s};
}

Effect color_overlay() {
  return Effect{Effect::ColorOverlay{}};
}

Map square_shape(std::uint32_t w, std::uint32_t h) {
  Map m(w, h, 0.0f);
  for (std::uint32_t y = 3; y < 7; ++y)
    for (std::uint32_t x = 4; x < 9; ++x) m.values[y * w + x] = 1.0f;
  return m;
}

doc::Layer shape_layer(std::optional<doc::ShapeStroke> own_stroke) {
  doc::ShapeContent sc;
  sc.fill = doc::Fill{};
  doc::Subpath sp;
  sp.knots.resize(3);
  sc.path.subpaths.push_back(sp);
  sc.stroke = std::move(own_stroke);
  doc::LayerContent c;
  c.value = std::move(sc);
  return doc::Layer(std::move(c));
}

const color::Rect kRegion{100, 50, 114, 62};  // 14 x 12

TEST(FxMapSet, ColorOverlayOnlyHasOneEmptyEntry) {
  doc::Layer layer;
  layer.effects.items = {color_overlay()};
  const FxMaps fx = build_maps(layer, square_shape(14, 12), kRegion, 120, 30, 0, 0, nullptr);
  ASSERT_EQ(fx.effect_maps.size(), 1u);
  EXPECT_TRUE(fx.effect_maps[0].empty());
  EXPECT_EQ(fx.bevel_placement, std::vector<std::uint8_t>{0});
  EXPECT_FALSE(fx.inside_distance || fx.outside_distance || fx.outline_distance);
  EXPECT_TRUE(fx.stroke_frames.empty());
  EXPECT_FALSE(fx.outline);
  EXPECT_EQ(fx.region, kRegion);
  EXPECT_EQ(fx.shape.values, square_shape(14, 12).values);
}

TEST(FxMapSet, DisabledEffectsAreLeftOutOfTheIndexing) {
  doc::Layer layer;
  Effect::BevelEmboss bevel;
  bevel.style = doc::BevelStyle::OuterBevel;
  Effect::BevelEmboss off = bevel;
  off.enabled = false;
  layer.effects.items = {drop_shadow(0, 0), Effect{off}, drop_shadow(5, 2, false), Effect{bevel}};
  const Map s = square_shape(14, 12);
  const FxMaps fx = build_maps(layer, s, kRegion, 120, 30, 0, 0, nullptr);
  ASSERT_EQ(fx.effect_maps.size(), 2u);
  ASSERT_EQ(fx.effect_maps[0].size(), 1u);
  EXPECT_EQ(
      fx.effect_maps[0][0].values,
      shadow_map(s, 100, 50, 120, std::get<Effect::DropShadow>(layer.effects.items[0].fx), false)
          .values);
  ASSERT_EQ(fx.effect_maps[1].size(), 2u);  // highlight, shadow
  EXPECT_EQ(fx.bevel_placement[1], static_cast<std::uint8_t>(BevelPlacement::Beneath));
  const BevelMaps b = bevel_maps(s, 100, 50, 120, 30, bevel, 0, 0, nullptr);
  EXPECT_EQ(fx.effect_maps[1][0].values, b.highlight.values);
  EXPECT_EQ(fx.effect_maps[1][1].values, b.shadow.values);
}

TEST(FxMapSet, StrokeDistancesAndFrames) {
  doc::Layer layer;
  layer.effects.items = {
      stroke(3, doc::StrokePosition::Outside, true), stroke(6, doc::StrokePosition::Center, true),
      stroke(3, doc::StrokePosition::Outside, true), stroke(9, doc::StrokePosition::Inside, false)};
  const Map s = square_shape(14, 12);
  const FxMaps fx = build_maps(layer, s, kRegion, 120, 30, 0, 0, nullptr);
  ASSERT_TRUE(fx.inside_distance && fx.outside_distance);
  EXPECT_EQ(*fx.inside_distance, inside_distance(s, true));
  EXPECT_EQ(*fx.outside_distance, outside_distance(s, true));
  EXPECT_FALSE(fx.outline_distance);  // not a shape layer
  // Extent 3 appears twice and makes one frame; the solid stroke makes none.
  ASSERT_EQ(fx.stroke_frames.size(), 1u);
  EXPECT_EQ(fx.stroke_frames[0].outside_extent, 3.0f);
  // Covered columns 4..8, rows 3..6 grown by ceil(3) - 1 = 2.
  EXPECT_EQ(fx.stroke_frames[0].frame, (color::Rect{102, 51, 111, 59}));
  for (const auto& maps : fx.effect_maps) EXPECT_TRUE(maps.empty());
  // Without coverage the frame is the region.
  const FxMaps empty = build_maps(layer, Map(14, 12, 0.0f), kRegion, 120, 30, 0, 0, nullptr);
  EXPECT_EQ(empty.stroke_frames[0].frame, kRegion);
}

TEST(FxMapSet, OutlineFlagOfShapeLayers) {
  doc::ShapeStroke inside;
  inside.width = 2;
  inside.align = doc::StrokeAlign::Inside;
  doc::ShapeStroke outside = inside;
  outside.align = doc::StrokeAlign::Outside;
  doc::ShapeStroke zero = outside;
  zero.width = 0;
  const Map s = square_shape(14, 12);
  for (auto [own, expect] : {std::pair{std::optional<doc::ShapeStroke>{}, true},
                             {inside, true},
                             {zero, true},
                             {outside, false}}) {
    doc::Layer layer = shape_layer(own);
    layer.effects.items = {stroke(2, doc::StrokePosition::Outside, false)};
    const FxMaps fx = build_maps(layer, s, kRegion, 120, 30, 0, 0, nullptr);
    EXPECT_EQ(fx.outline, expect);
    EXPECT_EQ(fx.outline_distance.has_value(), !expect);
    if (!expect) {
      EXPECT_EQ(*fx.outline_distance, outside_distance(local_peak_normalise(s), true));
    }
  }
  doc::Layer inverted = shape_layer(std::nullopt);
  std::get<doc::ShapeContent>(inverted.content.value).path.inverted = true;
  EXPECT_FALSE(build_maps(inverted, s, kRegion, 120, 30, 0, 0, nullptr).outline);
  doc::Layer no_fill = shape_layer(std::nullopt);
  std::get<doc::ShapeContent>(no_fill.content.value).fill.reset();
  EXPECT_FALSE(build_maps(no_fill, s, kRegion, 120, 30, 0, 0, nullptr).outline);
  doc::Layer no_knots = shape_layer(std::nullopt);
  std::get<doc::ShapeContent>(no_knots.content.value).path.subpaths[0].knots.clear();
  EXPECT_FALSE(build_maps(no_knots, s, kRegion, 120, 30, 0, 0, nullptr).outline);
}

TEST(FxMapSet, ShapeMustMatchTheRegion) {
  doc::Layer layer;
  EXPECT_THROW(build_maps(layer, Map(3, 3), kRegion, 0, 0, 0, 0, nullptr), core::ContractViolation);
  const FxMaps fx = build_maps(layer, Map(), color::Rect{}, 0, 0, 0, 0, nullptr);
  EXPECT_TRUE(fx.effect_maps.empty());
}

TEST(FxMapSet, Reach) {
  doc::Effects e;
  EXPECT_EQ(effects_reach(e), 2);
  e.items = {drop_shadow(5, 10)};
  EXPECT_EQ(effects_reach(e), 17);
  e.items.push_back(stroke(1000, doc::StrokePosition::Outside, false));
  EXPECT_EQ(effects_reach(e), 514);
  e.items = {drop_shadow(std::numeric_limits<float>::infinity(), 1), drop_shadow(2.5f, 0),
             drop_shadow(100, 100, false)};
  EXPECT_EQ(effects_reach(e), 5);  // the infinite one is skipped, the disabled one too
  e.items = {drop_shadow(-50, 0)};
  EXPECT_EQ(effects_reach(e), 2);
  e.enabled = false;  // the list's own switch is not consulted
  e.items = {drop_shadow(1, 1)};
  EXPECT_EQ(effects_reach(e), 4);
  Effect::BevelEmboss b;
  b.size = 7;
  b.soften = 3;
  e.items = {Effect{b}, color_overlay()};
  EXPECT_EQ(effects_reach(e), 12);
}

TEST(FxMapSet, AnyEnabled) {
  doc::Effects e;
  EXPECT_FALSE(effects_any_enabled(e));
  e.items = {drop_shadow(1, 1, false)};
  EXPECT_FALSE(effects_any_enabled(e));
  e.items.push_back(color_overlay());
  EXPECT_TRUE(effects_any_enabled(e));
  e.enabled = false;
  EXPECT_FALSE(effects_any_enabled(e));
}

TEST(FxMapSet, Crop) {
  FxMaps fx;
  fx.region = {10, 20, 13, 22};  // 3 x 2
  const std::vector<float> field{1, 2, 3, 4, 5, 6};
  EXPECT_EQ(fx.crop(field, {9, 21, 12, 23}, 0.0f), (std::vector<float>{0, 4, 5, 0, 0, 0}));
  EXPECT_EQ(fx.crop(field, {10, 20, 13, 22}, 7.0f), field);
  EXPECT_EQ(fx.crop(field, {50, 50, 52, 51}, 1e9f), (std::vector<float>{1e9f, 1e9f}));
}

}  // namespace
}  // namespace av::compose
