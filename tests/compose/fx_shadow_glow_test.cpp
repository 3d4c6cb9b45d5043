#include <gtest/gtest.h>

#include "compose/fx_shadow_glow.h"
#include "doc/effects.h"

namespace av::compose {
namespace {

// A hard square of side `side` at (x, y) in a w x h map.
Map square(std::uint32_t w, std::uint32_t h, std::uint32_t x, std::uint32_t y, std::uint32_t side) {
  Map m(w, h, 0.0f);
  for (std::uint32_t j = y; j < y + side; ++j)
    for (std::uint32_t i = x; i < x + side; ++i) m.values[j * w + i] = 1.0f;
  return m;
}

doc::Shadow plain_shadow() {
  doc::Shadow s;
  s.use_global_light = false;
  s.angle = 120.0f;
  s.distance = 0.0f;
  s.spread = 0.0f;
  s.size = 0.0f;
  s.noise = 0.0f;
  return s;
}

doc::Glow plain_glow(doc::GlowTechnique technique) {
  doc::Glow g;
  g.technique = technique;
  g.spread = 0.0f;
  g.size = 0.0f;
  g.range = 1.0f;
  g.noise = 0.0f;
  return g;
}

TEST(FxShadowGlow, OffsetFromAngleAndDistance) {
  EXPECT_EQ(effect_offset(120.0f, 5.0f), (std::array<float, 2>{3.0f, 4.0f}));
  EXPECT_EQ(effect_offset(0.0f, 2.0f), (std::array<float, 2>{-2.0f, 0.0f}));
  EXPECT_EQ(effect_offset(90.0f, 3.0f), (std::array<float, 2>{0.0f, 3.0f}));
}

TEST(FxShadowGlow, DropShadowWithoutParametersReproducesTheShape) {
  Map s = square(9, 9, 2, 3, 4);
  s.values[0] = 0.3f;
  EXPECT_EQ(shadow_map(s, 0, 0, 30.0f, plain_shadow(), false).values, s.values);
}

TEST(FxShadowGlow, DropShadowIsOffsetByTheLight) {
  const Map s = square(12, 12, 1, 1, 3);
  doc::Shadow sh = plain_shadow();
  sh.distance = 5.0f;  // angle 120: (3, 4)
  const Map m = shadow_map(s, 0, 0, 0.0f, sh, false);
  EXPECT_EQ(m.values, s.shifted(3.0f, 4.0f, 0.0f).values);
  // The global light replaces the own angle when asked for.
  sh.use_global_light = true;
  sh.angle = 0.0f;
  EXPECT_EQ(shadow_map(s, 0, 0, 120.0f, sh, false).values, m.values);
}

TEST(FxShadowGlow, FullSpreadGrowsAHardShapeWithoutBlur) {
  const Map s = square(15, 15, 7, 7, 1);
  doc::Shadow sh = plain_shadow();
  sh.size = 2.0f;
  sh.spread = 1.0f;
  const Map m = shadow_map(s, 0, 0, 0.0f, sh, false);
  EXPECT_FLOAT_EQ(m.values[7 * 15 + 9], 1.0f);   // 2 px right
  EXPECT_FLOAT_EQ(m.values[7 * 15 + 10], 0.0f);  // 3 px right
  // A knight's move away: the band's anti-aliased edge, not blurred.
  EXPECT_FLOAT_EQ(m.values[9 * 15 + 8], 2.5f - (2.236068f - 0.5f));
  EXPECT_FLOAT_EQ(m.values[10 * 15 + 10], 0.0f);
}

TEST(FxShadowGlow, InnerShadow) {
  const Map s = square(12, 12, 2, 2, 8);
  doc::Shadow sh = plain_shadow();
  for (float v : shadow_map(s, 0, 0, 0.0f, sh, true).values) EXPECT_EQ(v, 0.0f);
  sh.distance = 5.0f;  // (3, 4): the shadow falls inside along the top and left edges
  const Map m = shadow_map(s, 0, 0, 0.0f, sh, true);
  for (std::uint32_t y = 0; y < 12; ++y)
    for (std::uint32_t x = 0; x < 12; ++x) {
      const bool inside = s.values[y * 12 + x] > 0.0f;
      const bool shaded = inside && (x < 5 || y < 6);
      EXPECT_EQ(m.values[y * 12 + x], shaded ? 1.0f : 0.0f) << x << "," << y;
    }
}

TEST(FxShadowGlow, NoiseIsTiedToDocumentPositions) {
  const Map s = square(10, 10, 2, 2, 6);
  doc::Shadow sh = plain_shadow();
  sh.noise = 0.5f;
  const Map a = shadow_map(s, 40, 50, 0.0f, sh, false);
  EXPECT_EQ(a.values, shadow_map(s, 40, 50, 0.0f, sh, false).values);
  EXPECT_NE(a.values, shadow_map(s, 41, 50, 0.0f, sh, false).values);
  for (std::size_t i = 0; i < a.size(); ++i)
    if (s.values[i] == 0.0f) {
      EXPECT_EQ(a.values[i], 0.0f);
    }
}

TEST(FxShadowGlow, PreciseOuterGlowRamp) {
  Map s(30, 1, 0.0f);
  for (int x = 0; x < 10; ++x) s.values[x] = 1.0f;
  doc::Glow g = plain_glow(doc::GlowTechnique::Precise);
  g.spread = 0.5f;
  g.size = 10.0f;
  const Map m = glow_map(s, g, false, 0, 0);
  // Column 10 + i lies at distance i + 0.5.
  EXPECT_FLOAT_EQ(m.values[0], 1.0f);
  EXPECT_FLOAT_EQ(m.values[14], 1.0f);
  EXPECT_FLOAT_EQ(m.values[15], 0.9f);
  EXPECT_FLOAT_EQ(m.values[19], 1.0f - 4.5f / 5.0f);
  EXPECT_FLOAT_EQ(m.values[20], 0.0f);
}

TEST(FxShadowGlow, SofterOuterGlowIsDilatedAndBlurred) {
  const Map s = square(20, 20, 8, 8, 4);
  doc::Glow g = plain_glow(doc::GlowTechnique::Softer);
  g.size = 3.0f;
  g.spread = 1.0f;  // hard growth by 3, no blur
  const Map m = glow_map(s, g, false, 0, 0);
  EXPECT_FLOAT_EQ(m.values[9 * 20 + 14], 1.0f);
  EXPECT_FLOAT_EQ(m.values[9 * 20 + 15], 0.0f);
  g.spread = 0.0f;  // blurred only
  const Map b = glow_map(s, g, false, 0, 0);
  EXPECT_GT(b.values[9 * 20 + 12], 0.0f);
  EXPECT_LT(b.values[9 * 20 + 12], 0.5f);
  EXPECT_LT(b.values[9 * 20 + 10], 1.0f);
}

TEST(FxShadowGlow, InnerGlowCenterComplementsEdge) {
  Map s = square(16, 16, 3, 3, 10);
  s.values[3 * 16 + 3] = 0.6f;
  for (auto technique : {doc::GlowTechnique::Softer, doc::GlowTechnique::Precise}) {
    doc::Glow g = plain_glow(technique);
    g.size = 4.0f;
    g.spread = 0.25f;
    g.source = doc::GlowOrigin::Edge;
    const Map edge = glow_map(s, g, true, 0, 0);
    g.source = doc::GlowOrigin::Center;
    const Map center = glow_map(s, g, true, 0, 0);
    for (std::size_t i = 0; i < s.size(); ++i)
      ASSERT_NEAR(edge.values[i] + center.values[i], s.values[i], 1e-6);
    EXPECT_GT(edge.values[8 * 16 + 3], 0.5f);   // at the edge
    EXPECT_LT(edge.values[8 * 16 + 8], 0.01f);  // deep inside
    EXPECT_EQ(edge.values[0], 0.0f);            // outside the shape
  }
}

TEST(FxShadowGlow, GlowRangeSteepensTheRamp) {
  Map s(30, 1, 0.0f);
  for (int x = 0; x < 10; ++x) s.values[x] = 1.0f;
  doc::Glow g = plain_glow(doc::GlowTechnique::Precise);
  g.size = 10.0f;
  g.range = 0.5f;  // ramp values below 0.5 are doubled
  const Map m = glow_map(s, g, false, 0, 0);
  EXPECT_NEAR(m.values[17], std::min((1.0f - 7.5f / 10.0f) / 0.5f, 1.0f), 1e-4);
}

TEST(FxShadowGlow, Satin) {
  const Map s = square(16, 16, 4, 4, 8);
  doc::Satin st;
  st.distance = 0.0f;
  st.size = 3.0f;
  st.invert = false;
  for (float v : satin_map(s, st).values) EXPECT_EQ(v, 0.0f);
  st.invert = true;
  EXPECT_EQ(satin_map(s, st).values, s.values);
  st.invert = false;
  st.distance = 3.0f;
  st.angle = 0.0f;  // A moves left by 3, B right
  st.size = 0.0f;
  const Map m = satin_map(s, st);
  // |S(x + 3) - S(x - 3)| inside the shape: the outer three columns on each side.
  EXPECT_EQ(m.values[8 * 16 + 4], 1.0f);
  EXPECT_EQ(m.values[8 * 16 + 6], 1.0f);
  EXPECT_EQ(m.values[8 * 16 + 7], 0.0f);
  EXPECT_EQ(m.values[8 * 16 + 9], 1.0f);
  EXPECT_EQ(m.values[8 * 16 + 2], 0.0f);  // outside the shape
}

}  // namespace
}  // namespace av::compose
