#include <gtest/gtest.h>

#include <algorithm>

#include "engine/schema/brush_presets.h"
#include "engine/schema/brush_tips.h"
#include "paint/presets.h"
#include "paint/procedural.h"

namespace av::paint {
namespace {

using engine::ProceduralStyle;
using engine::bristle_tip;
using engine::chalk_tip;
using engine::charcoal_tip;
using engine::grass_tip;
using engine::leaf_tip;
using engine::rake_tip;
using engine::sparkle_tip;
using engine::spatter_tip;
using engine::sponge_tip;

TEST(ProceduralTexture, SizesAndRepeatability) {
  EXPECT_EQ(procedural_texture(ProceduralStyle::Noise, 0, 1).width, 8u);
  EXPECT_EQ(procedural_texture(ProceduralStyle::Noise, 8, 1).height, 8u);
  EXPECT_EQ(procedural_texture(ProceduralStyle::Paper, 5000, 1).width, 1024u);
  for (ProceduralStyle style : {ProceduralStyle::Noise, ProceduralStyle::Canvas,
                                ProceduralStyle::Paper}) {
    const TexturePlane a = procedural_texture(style, 64, 1);
    EXPECT_EQ(a.values, procedural_texture(style, 64, 1).values);
    EXPECT_NE(a.values, procedural_texture(style, 64, 2).values);
    for (float v : a.values) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LE(v, 1.0f);
    }
  }
}

TEST(ProceduralTexture, DotsHaveDarkCentresAndLightCorners) {
  const TexturePlane p = procedural_texture(ProceduralStyle::Dots, 64, 9);
  for (std::uint32_t cell = 0; cell < 8; ++cell) {
    const std::uint32_t y = cell * 8, x = 7 * 8;
    EXPECT_EQ(p.values[(y + 3) * 64 + x + 4], 0.0f);
    EXPECT_EQ(p.values[(y + 4) * 64 + x + 3], 0.0f);
    EXPECT_EQ(p.values[y * 64 + x], 1.0f);
  }
}

TEST(TipGenerators, EmptyCountsAndSymmetry) {
  const GrayTile spatter = spatter_tip(32, 5, 0);
  EXPECT_EQ(spatter.width, 32u);
  EXPECT_TRUE(std::all_of(spatter.samples.begin(), spatter.samples.end(), [](auto v) { return v == 0; }));
  const GrayTile grass = grass_tip(32, 5, 0);
  EXPECT_TRUE(std::all_of(grass.samples.begin(), grass.samples.end(), [](auto v) { return v == 0; }));
  // No tines draws one, around the middle column.
  const GrayTile rake = rake_tip(32, 3, 0);
  EXPECT_GT(rake.samples[16 * 32 + 16], 0);
  EXPECT_EQ(rake.samples[16 * 32 + 2], 0);
  const GrayTile sparkle = sparkle_tip(33);
  for (std::uint32_t y = 0; y < 33; ++y) {
    for (std::uint32_t x = 0; x < 33; ++x) {
      const auto at = [&](std::uint32_t xx, std::uint32_t yy) { return sparkle.samples[yy * 33 + xx]; };
      EXPECT_EQ(at(x, y), at(32 - x, y));
      EXPECT_EQ(at(x, y), at(x, 32 - y));
      EXPECT_EQ(at(x, y), at(y, x));
    }
  }
  EXPECT_EQ(chalk_tip(64, 7), chalk_tip(64, 7));
  EXPECT_NE(chalk_tip(64, 7), chalk_tip(64, 8));
  for (const GrayTile& t : {charcoal_tip(64, 4), bristle_tip(64, 5), sponge_tip(64, 8), leaf_tip(64)}) {
    EXPECT_EQ(t.samples.size(), 64u * 64u);
    EXPECT_TRUE(std::any_of(t.samples.begin(), t.samples.end(), [](auto v) { return v > 0; }));
  }
}

}  // namespace
}  // namespace av::paint

namespace av::paint {
namespace {

TEST(BuiltinPresets, ListAndDistinguishingValues) {
  const std::vector<engine::BrushPreset> list = engine::builtin_brush_presets();
  ASSERT_EQ(list.size(), 36u);
  EXPECT_EQ(list, engine::builtin_brush_presets());
  int aliased = 0, build_up = 0, smoothing = 0;
  for (const engine::BrushPreset& p : list) {
    EXPECT_TRUE(p.builtin);
    aliased += p.brush.aliased;
    build_up += p.brush.build_up;
    smoothing += p.brush.smoothing.amount != 0.0f;
    EXPECT_FALSE(p.brush.pose.enabled);
    EXPECT_EQ(p.brush.color, BrushSettings{}.color);
  }
  EXPECT_EQ(aliased, 1);
  EXPECT_EQ(build_up, 2);
  EXPECT_EQ(smoothing, 1);
  EXPECT_EQ(list[25].name, "Ink Wash Sponge");
  EXPECT_EQ(list[25].group, "Wet Media");
  const engine::BrushPreset* dual = brush_preset_find_by_name(list, "dual grain");
  ASSERT_NE(dual, nullptr);
  EXPECT_TRUE(std::holds_alternative<engine::BrushTip::Round>(dual->brush.tip.shape));
  EXPECT_TRUE(std::holds_alternative<GrayTile>(dual->brush.dual_brush.tip.shape));
  EXPECT_EQ(brush_preset_find_by_name(list, "Hard Round "), nullptr);
}

TEST(PresetApplication, LocksAndProtectedTexture) {
  BrushSettings current;
  current.smoothing.amount = 0.1f;
  current.locks.texture = true;
  current.locks.build_up = true;
  current.build_up_rate = 77;
  BrushSettings preset;
  preset.smoothing.amount = 0.0f;
  preset.texture.enabled = true;
  preset.build_up_rate = 5;
  preset.size = 99;
  BrushSettings out = brush_settings_apply_preset(preset, current);
  EXPECT_EQ(out.smoothing.amount, 0.1f);
  EXPECT_FALSE(out.texture.enabled);
  EXPECT_EQ(out.build_up_rate, 77.0f);
  EXPECT_EQ(out.size, 99.0f);
  EXPECT_EQ(out.locks, current.locks);
  // Protected texture: the current pattern and scale, the preset's depth.
  current.locks = {};
  current.protect_texture = true;
  current.texture.enabled = true;
  current.texture.scale = 3;
  current.texture.pattern.source = engine::ProceduralPattern{engine::ProceduralStyle::Dots, 64, 9};
  preset.texture.depth = 0.3f;
  out = brush_settings_apply_preset(preset, current);
  EXPECT_EQ(out.texture.pattern, current.texture.pattern);
  EXPECT_EQ(out.texture.scale, 3.0f);
  EXPECT_EQ(out.texture.depth, 0.3f);
  EXPECT_TRUE(out.protect_texture);
}

}  // namespace
}  // namespace av::paint
