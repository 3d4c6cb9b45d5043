#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "engine/schema/brush_presets.h"
#include "engine/schema/brush_tips.h"

namespace av::engine {
namespace {

std::uint16_t at(const GrayTile& t, std::uint32_t x, std::uint32_t y) {
  return t.samples[static_cast<std::size_t>(y) * t.width + x];
}

bool all_zero(const GrayTile& t) {
  return std::all_of(t.samples.begin(), t.samples.end(), [](std::uint16_t v) { return v == 0; });
}

TEST(BrushTips, SizesSeedsAndEmptyCases) {
  const std::vector<GrayTile> tiles = {
      chalk_tip(32, 7),   charcoal_tip(32, 4),     bristle_tip(32, 5),
      rake_tip(32, 3, 7), spatter_tip(32, 11, 14), sponge_tip(32, 8),
      leaf_tip(32),       grass_tip(32, 6, 11),    sparkle_tip(32)};
  for (const GrayTile& t : tiles) {
    EXPECT_EQ(t.width, 32u);
    EXPECT_EQ(t.height, 32u);
    ASSERT_EQ(t.samples.size(), 32u * 32u);
    EXPECT_FALSE(all_zero(t));
  }
  // Pure functions: the same arguments give the same tile, another seed another.
  EXPECT_EQ(chalk_tip(32, 7), tiles[0]);
  EXPECT_NE(chalk_tip(32, 8), tiles[0]);
  EXPECT_NE(sponge_tip(32, 9), tiles[5]);
  EXPECT_TRUE(all_zero(spatter_tip(24, 11, 0)));
  EXPECT_TRUE(all_zero(grass_tip(24, 6, 0)));
  EXPECT_EQ(spatter_tip(24, 11, 0).samples.size(), 24u * 24u);
  // No tines draws one, in the middle.
  EXPECT_EQ(rake_tip(24, 3, 0), rake_tip(24, 3, 1));
  EXPECT_GT(at(rake_tip(24, 3, 0), 12, 12), 0);
  EXPECT_EQ(at(rake_tip(24, 3, 0), 0, 12), 0);
  EXPECT_TRUE(chalk_tip(0, 1).samples.empty());
}

TEST(BrushTips, Shapes) {
  // The sparkle is symmetric about both axes and both diagonals.
  const GrayTile s = sparkle_tip(40);
  for (std::uint32_t y = 0; y < 40; ++y) {
    for (std::uint32_t x = 0; x < 40; ++x) {
      ASSERT_EQ(at(s, x, y), at(s, 39 - x, y)) << x << "," << y;
      ASSERT_EQ(at(s, x, y), at(s, x, 39 - y)) << x << "," << y;
      ASSERT_EQ(at(s, x, y), at(s, y, x)) << x << "," << y;
    }
  }
  EXPECT_EQ(at(s, 0, 0), 0);
  // The leaf's stem sticks out on the left at full strength; its tip at the
  // right edge is empty.
  const GrayTile leaf = leaf_tip(64);
  EXPECT_EQ(at(leaf, 1, 31), 65535);
  EXPECT_EQ(at(leaf, 63, 31), 0);
  EXPECT_EQ(at(leaf, 32, 0), 0);
  // Bristles leave a quarter of their bands empty, flattened vertically.
  const GrayTile bristle = bristle_tip(64, 5);
  EXPECT_EQ(at(bristle, 32, 0), 0);
  // Grass grows from the bottom edge.
  const GrayTile grass = grass_tip(96, 6, 11);
  std::uint32_t bottom = 0, top = 0;
  for (std::uint32_t x = 0; x < 96; ++x) bottom += at(grass, x, 95) > 0, top += at(grass, x, 0) > 0;
  EXPECT_GT(bottom, top);
}

TEST(BuiltinBrushPresets, GroupsAndWhatEachChanges) {
  const std::vector<BrushPreset> presets = builtin_brush_presets();
  ASSERT_EQ(presets.size(), 36u);
  std::map<std::string, int> groups;
  for (const BrushPreset& p : presets) {
    EXPECT_TRUE(p.builtin);
    ++groups[p.group];
  }
  EXPECT_EQ(groups,
            (std::map<std::string, int>{
                {"General", 12}, {"Dry Media", 8}, {"Wet Media", 6}, {"Special Effects", 10}}));
  EXPECT_EQ(presets.front().name, "Hard Round");
  EXPECT_EQ(presets[25].name, "Ink Wash Sponge");
  EXPECT_EQ(presets.back().name, "Dual Grain");

  const BrushSettings def;
  std::vector<std::string> aliased, build_up, smoothing;
  for (const BrushPreset& p : presets) {
    const BrushSettings& b = p.brush;
    if (b.aliased) aliased.push_back(p.name);
    if (b.build_up) build_up.push_back(p.name);
    if (b.smoothing.amount != 0.0f) smoothing.push_back(p.name);
    EXPECT_FALSE(b.pressure_size) << p.name;
    EXPECT_FALSE(b.pose.enabled) << p.name;
    EXPECT_EQ(b.color, def.color) << p.name;
    EXPECT_EQ(b.background, def.background) << p.name;
    EXPECT_EQ(b.mode, def.mode) << p.name;
    EXPECT_EQ(b.erase, def.erase) << p.name;
    EXPECT_EQ(b.opacity, def.opacity) << p.name;
    EXPECT_EQ(b.locks, def.locks) << p.name;
    EXPECT_EQ(b.mixer, def.mixer) << p.name;
    EXPECT_EQ(b.seed, def.seed) << p.name;
  }
  EXPECT_EQ(aliased, std::vector<std::string>{"Hard Pencil"});
  EXPECT_EQ(build_up, (std::vector<std::string>{"Airbrush Soft", "Airbrush Pressure Flow"}));
  EXPECT_EQ(smoothing, std::vector<std::string>{"Ink Pen"});
  const auto& names = builtin_brush_preset_names();
  ASSERT_EQ(names.size(), presets.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], presets[i].name);

  const BrushSettings& soft_pencil = presets[13].brush;
  EXPECT_EQ(presets[13].name, "Soft Pencil");
  EXPECT_EQ(soft_pencil.size, 6.0f);
  EXPECT_EQ(soft_pencil.spacing, 0.08f);
  EXPECT_TRUE(soft_pencil.texture.enabled);
  EXPECT_EQ(std::get<ProceduralPattern>(soft_pencil.texture.pattern.source),
            (ProceduralPattern{ProceduralStyle::Paper, 128, 21}));
  EXPECT_EQ(soft_pencil.transfer.opacity.control, DynamicControl::PenPressure);

  const BrushSettings& chalk = presets[14].brush;
  EXPECT_EQ(std::get<GrayTile>(chalk.tip.shape), chalk_tip(64, 7));
  const BrushSettings& dual = presets.back().brush;
  EXPECT_TRUE(std::holds_alternative<BrushTip::Round>(dual.tip.shape));
  EXPECT_EQ(std::get<GrayTile>(dual.dual_brush.tip.shape), spatter_tip(48, 23, 20));
  EXPECT_TRUE(dual.noise);
  // Built afresh, equal every time.
  EXPECT_EQ(builtin_brush_presets(), presets);
}

}  // namespace
}  // namespace av::engine
