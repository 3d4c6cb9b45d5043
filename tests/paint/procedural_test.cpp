#include <gtest/gtest.h>

#include <algorithm>

#include "paint/procedural.h"

namespace av::paint {
namespace {

using engine::ProceduralStyle;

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
