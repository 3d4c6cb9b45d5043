#include <gtest/gtest.h>

#include <cmath>

#include "compose/fx_bevel.h"
#include "compose/fx_pattern.h"
#include "doc/effects.h"
#include "doc/records.h"
#include "raster/surface.h"

namespace av::compose {
namespace {

constexpr std::uint32_t kW = 24;

Map square(std::uint32_t x, std::uint32_t y, std::uint32_t side) {
  Map m(kW, kW, 0.0f);
  for (std::uint32_t j = y; j < y + side; ++j)
    for (std::uint32_t i = x; i < x + side; ++i) m.values[j * kW + i] = 1.0f;
  return m;
}

doc::Bevel bevel_of(doc::BevelStyle style) {
  doc::Bevel b;
  b.style = style;
  b.technique = doc::BevelTechnique::Smooth;
  b.size = 4.0f;
  b.soften = 0.0f;
  b.use_global_light = false;
  b.angle = 120.0f;
  b.altitude = 30.0f;
  return b;
}

float at(const Map& m, std::uint32_t x, std::uint32_t y) {
  return m.values[y * m.width + x];
}

BevelMaps run(const Map& s, const doc::Bevel& b, PatternCache* patterns = nullptr) {
  return bevel_maps(s, 0, 0, 0.0f, 0.0f, b, 0.0, 0.0, patterns);
}

TEST(FxBevel, SmoothInnerBevelLightsTheEdgesFacingTheLight) {
  const Map s = square(6, 6, 12);
  const BevelMaps m = run(s, bevel_of(doc::BevelStyle::InnerBevel));
  EXPECT_EQ(m.placement, BevelPlacement::Interior);
  // Light from 120 degrees: top and left edges lit, bottom and right shaded.
  EXPECT_GT(at(m.highlight, 12, 6), 0.1f);
  EXPECT_GT(at(m.highlight, 6, 12), 0.1f);
  EXPECT_EQ(at(m.shadow, 12, 6), 0.0f);
  EXPECT_GT(at(m.shadow, 12, 17), 0.1f);
  EXPECT_GT(at(m.shadow, 17, 12), 0.1f);
  EXPECT_EQ(at(m.highlight, 12, 17), 0.0f);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s.values[i] == 0.0f) {
      ASSERT_EQ(m.highlight.values[i], 0.0f);
      ASSERT_EQ(m.shadow.values[i], 0.0f);
    }
  // Pointing down swaps the sides.
  doc::Bevel down = bevel_of(doc::BevelStyle::InnerBevel);
  down.up = false;
  const BevelMaps d = run(s, down);
  EXPECT_GT(at(d.shadow, 12, 6), 0.1f);
  EXPECT_EQ(at(d.highlight, 12, 6), 0.0f);
  EXPECT_GT(at(d.highlight, 12, 17), 0.1f);
}

TEST(FxBevel, OuterBevelStaysOutsideTheShape) {
  const Map s = square(6, 6, 12);
  const BevelMaps m = run(s, bevel_of(doc::BevelStyle::OuterBevel));
  EXPECT_EQ(m.placement, BevelPlacement::Beneath);
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s.values[i] >= kFullCoverage) {
      ASSERT_EQ(m.highlight.values[i], 0.0f);
      ASSERT_EQ(m.shadow.values[i], 0.0f);
    }
  EXPECT_GT(at(m.highlight, 12, 4) + at(m.shadow, 12, 4), 0.0f);  // two pixels above the shape
  EXPECT_EQ(at(m.highlight, 12, 0) + at(m.shadow, 12, 0), 0.0f);  // beyond the blurred height
}

TEST(FxBevel, PillowEmbossDiffersFromEmbossOnlyOutside) {
  const Map s = square(6, 6, 12);
  const BevelMaps e = run(s, bevel_of(doc::BevelStyle::Emboss));
  const BevelMaps p = run(s, bevel_of(doc::BevelStyle::PillowEmboss));
  EXPECT_EQ(e.placement, BevelPlacement::Over);
  EXPECT_EQ(p.placement, BevelPlacement::Over);
  bool differs = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s.values[i] >= 1.0f) {
      ASSERT_EQ(e.highlight.values[i], p.highlight.values[i]);
      ASSERT_EQ(e.shadow.values[i], p.shadow.values[i]);
    } else {
      differs |= e.highlight.values[i] != p.highlight.values[i];
    }
  }
  EXPECT_TRUE(differs);
  // Above the top edge: emboss lights it, pillow shades it.
  EXPECT_GT(at(e.highlight, 12, 5), 0.0f);
  EXPECT_EQ(at(e.shadow, 12, 5), 0.0f);
  EXPECT_GT(at(p.shadow, 12, 5), 0.0f);
  EXPECT_EQ(at(p.highlight, 12, 5), 0.0f);
}

TEST(FxBevel, SoftenBelowOneKeepsTheHeight) {
  const Map s = square(6, 6, 12);
  doc::Bevel b = bevel_of(doc::BevelStyle::InnerBevel);
  const BevelMaps none = run(s, b);
  b.soften = 1.0f;
  const BevelMaps one = run(s, b);
  EXPECT_EQ(none.highlight.values, one.highlight.values);
  b.soften = 2.0f;
  EXPECT_NE(none.highlight.values, run(s, b).highlight.values);
}

TEST(FxBevel, ChiselTechniquesAndContour) {
  const Map s = square(6, 6, 12);
  for (auto tech : {doc::BevelTechnique::ChiselHard, doc::BevelTechnique::ChiselSoft}) {
    doc::Bevel b = bevel_of(doc::BevelStyle::InnerBevel);
    b.technique = tech;
    const BevelMaps m = run(s, b);
    EXPECT_GT(at(m.highlight, 12, 6), 0.1f);
    EXPECT_GT(at(m.shadow, 12, 17), 0.1f);
    // Deeper than the bevel's size the chisel is flat.
    EXPECT_EQ(at(m.highlight, 12, 12), 0.0f);
    if (tech == doc::BevelTechnique::ChiselHard) {
      EXPECT_EQ(at(m.shadow, 12, 12), 0.0f);
    }
  }
  // A Linear contour without range only clamps heights to 0..1: a smooth bevel
  // is unchanged.
  doc::Bevel b = bevel_of(doc::BevelStyle::InnerBevel);
  const BevelMaps plain = run(s, b);
  b.contour = doc::BevelContour{doc::Contour{}, 1.0f, false};
  const BevelMaps with = run(s, b);
  for (std::size_t i = 0; i < s.size(); ++i)
    ASSERT_NEAR(plain.highlight.values[i], with.highlight.values[i], 1e-5);
}

TEST(FxBevel, ShadeIntoMatchesTheNormalOfTheHeights) {
  // Heights rising to the right by 0.2 per pixel; light straight from the left.
  Map h(5, 1), s(5, 1, 1.0f);
  for (int x = 0; x < 5; ++x) h.values[x] = 0.2f * float(x);
  const std::array<float, 3> light{-0.6f, 0.0f, 0.8f};
  const ShadeMaps r = shade_into(h, s, light, 0.8f, 2.0f, false, false, doc::Contour{});
  // Pixel 2: gx = 0.2 * -2 = -0.4; shade = (0.24 + 0.8) / sqrt(1.16).
  const float shade = (-0.4f * -0.6f + 0.8f) / std::sqrt(0.16f + 1.0f);
  EXPECT_NEAR(r.highlight.values[2], std::min((shade - 0.8f) / 0.2f, 1.0f), 1e-5);
  EXPECT_EQ(r.shadow.values[2], 0.0f);
  // Outside mode: only pixels that are not full and raised count.
  Map s2(5, 1, 0.0f);
  s2.values[2] = 1.0f;
  const ShadeMaps o = shade_into(h, s2, light, 0.8f, 2.0f, true, false, doc::Contour{});
  EXPECT_EQ(o.highlight.values[2], 0.0f);
  EXPECT_EQ(o.highlight.values[0] + o.shadow.values[0], 0.0f);  // height 0 at x = 0
  EXPECT_GT(o.highlight.values[3], 0.0f);
}

TEST(FxBevel, EmbossMerge) {
  const Map s(std::vector<float>{0.0f, 0.25f, 1.0f, INSIDE_EPS}, 4, 1);
  const Map in(std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}, 4, 1);
  const Map out(std::vector<float>{0.4f, 0.4f, 0.4f, 0.4f}, 4, 1);
  const Map m = emboss_merge(s, in, out);
  EXPECT_FLOAT_EQ(m.values[0], 0.4f);
  EXPECT_FLOAT_EQ(m.values[1], 0.5f + 0.75f * 0.4f);
  EXPECT_FLOAT_EQ(m.values[2], 0.5f);
  EXPECT_FLOAT_EQ(m.values[3], (1.0f - INSIDE_EPS) * 0.4f);
}

TEST(FxBevel, TextureRaisesTheHeights) {
  // A 3 x 1 pattern: black, white, white (opaque).
  std::vector<doc::Pattern> patterns(1);
  patterns[0].id = "stripes";
  patterns[0].width = 3;
  patterns[0].height = 1;
  patterns[0].surface = raster::surface_new({color::ColorMode::Rgb, color::SampleDepth::U8, true});
  const float black[4] = {0, 0, 0, 1}, white[4] = {1, 1, 1, 1};
  raster::surface_set_pixel_f32(patterns[0].surface, 0, 0, black);
  raster::surface_set_pixel_f32(patterns[0].surface, 1, 0, white);
  raster::surface_set_pixel_f32(patterns[0].surface, 2, 0, white);
  PatternCache cache(&patterns);
  const Map s = square(6, 6, 12);
  doc::Bevel b = bevel_of(doc::BevelStyle::InnerBevel);
  const BevelMaps plain = run(s, b, &cache);
  b.texture = doc::BevelTexture{"", "stripes", 1.0f, 1.0f, false, false, {0.0f, 0.0f}};
  const BevelMaps tex = run(s, b, &cache);
  EXPECT_NE(plain.highlight.values, tex.highlight.values);
  // A missing pattern skips the texture.
  b.texture->id = "missing";
  EXPECT_EQ(run(s, b, &cache).highlight.values, plain.highlight.values);
  EXPECT_EQ(run(s, bevel_of(doc::BevelStyle::InnerBevel), nullptr).highlight.values,
            plain.highlight.values);
  // Depth 0 divides by the blur size instead of by zero.
  b.texture->id = "stripes";
  b.depth = 0.0f;
  for (float v : run(s, b, &cache).highlight.values) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace av::compose
