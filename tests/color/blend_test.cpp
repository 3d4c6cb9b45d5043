#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "color/blend.h"

using namespace av::color;

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kMaxF = std::numeric_limits<float>::max();

struct ChannelCase {
  BlendMode mode;
  float cb, cs, expected;
};

// One channel through blend_rgb (all three channels get the same pair) and
// through blend_separable with the ceiling 1: both must give the exact value.
const std::vector<ChannelCase>& channel_cases() {
  static const std::vector<ChannelCase> cases = {
      {BlendMode::PassThrough, 0.2f, 0.7f, 0.7f},
      {BlendMode::Normal, 0.2f, 0.7f, 0.7f},
      {BlendMode::Dissolve, 0.2f, 0.7f, 0.7f},
      {BlendMode::Darken, 0.25f, 0.5f, 0.25f},
      {BlendMode::Darken, 0.75f, 0.5f, 0.5f},
      {BlendMode::Darken, kNaN, 0.5f, 0.5f},  // the minimum ignores a NaN
      {BlendMode::Multiply, 0.5f, 0.5f, 0.25f},
      {BlendMode::Multiply, 2.0f, 0.75f, 1.5f},  // out-of-range inputs pass through
      {BlendMode::ColorBurn, 1.0f, 0.0f, 1.0f},  // white backdrop wins over a zero source
      {BlendMode::ColorBurn, 0.5f, 0.0f, 0.0f},
      {BlendMode::ColorBurn, 0.75f, 0.5f, 0.5f},
      {BlendMode::ColorBurn, 0.25f, 0.5f, 0.0f},
      {BlendMode::LinearBurn, 0.75f, 0.5f, 0.25f},
      {BlendMode::LinearBurn, 0.25f, 0.5f, 0.0f},
      {BlendMode::Lighten, 0.25f, 0.5f, 0.5f},
      {BlendMode::Lighten, 0.75f, kNaN, 0.75f},
      {BlendMode::Screen, 0.5f, 0.5f, 0.75f},
      {BlendMode::Screen, 0.0f, 0.25f, 0.25f},
      {BlendMode::ColorDodge, 0.0f, 1.0f, 0.0f},
      {BlendMode::ColorDodge, 0.5f, 1.0f, 1.0f},
      {BlendMode::ColorDodge, 0.25f, 0.5f, 0.5f},
      {BlendMode::ColorDodge, 0.75f, 0.5f, 1.0f},
      {BlendMode::LinearDodge, 0.25f, 0.5f, 0.75f},
      {BlendMode::LinearDodge, 0.75f, 0.5f, 1.0f},
      {BlendMode::Overlay, 0.25f, 0.5f, 0.25f},
      {BlendMode::Overlay, 0.5f, 0.75f, 0.75f},  // 0.5 takes the multiply branch
      {BlendMode::Overlay, 0.75f, 0.5f, 0.75f},
      {BlendMode::Overlay, 0.75f, 0.25f, 0.625f},
      {BlendMode::SoftLight, 0.25f, 0.75f, 0.375f},
      {BlendMode::SoftLight, 0.5f, 0.25f, 0.375f},
      {BlendMode::SoftLight, -1.0f, 0.75f, -0.5f},  // square root of max(cb, 0)
      {BlendMode::HardLight, 0.5f, 0.25f, 0.25f},
      {BlendMode::HardLight, 0.25f, 0.75f, 0.625f},
      {BlendMode::VividLight, 1.0f, 0.0f, 0.0f},  // source tests come first
      {BlendMode::VividLight, 0.0f, 1.0f, 1.0f},
      {BlendMode::VividLight, 0.75f, 0.25f, 0.5f},
      {BlendMode::VividLight, 1.0f, 0.25f, 1.0f},
      {BlendMode::VividLight, 0.25f, 0.75f, 0.5f},
      {BlendMode::VividLight, 0.0f, 0.75f, 0.0f},
      {BlendMode::VividLight, 0.0f, 0.25f, 0.0f},
      {BlendMode::LinearLight, 0.25f, 0.75f, 0.75f},
      {BlendMode::LinearLight, 0.75f, 0.75f, 1.0f},
      {BlendMode::LinearLight, 0.25f, 0.25f, 0.0f},
      {BlendMode::PinLight, 0.75f, 0.25f, 0.5f},
      {BlendMode::PinLight, 0.25f, 0.75f, 0.5f},
      {BlendMode::PinLight, 0.75f, 0.75f, 0.75f},
      {BlendMode::HardMix, 0.5f, 0.5f, 1.0f},   // v = 0.5
      {BlendMode::HardMix, 0.4f, 0.5f, 0.0f},   // v = 0.4
      {BlendMode::HardMix, 0.5f, 0.75f, 1.0f},  // v = 1
      {BlendMode::HardMix, 1.0f, 0.0f, 1.0f},
      {BlendMode::HardMix, 0.9999f, 0.25f, 1.0f},
      {BlendMode::HardMix, 0.0001f, 0.75f, 0.0f},
      {BlendMode::HardMix, 0.25f, 0.0f, 0.0f},
      {BlendMode::HardMix, 0.25f, 0.75f, 1.0f},       // v = 0.25 / 0.5
      {BlendMode::HardMix, 0.2499995f, 0.75f, 1.0f},  // v just under one half still counts
      {BlendMode::HardMix, 0.2499990f, 0.75f, 0.0f},
      {BlendMode::Difference, 0.25f, 0.5f, 0.25f},
      {BlendMode::Difference, 0.75f, 0.5f, 0.25f},
      {BlendMode::Exclusion, 0.5f, 0.5f, 0.5f},
      {BlendMode::Exclusion, 0.25f, 0.75f, 0.625f},
      {BlendMode::Subtract, 0.25f, 0.5f, 0.0f},
      {BlendMode::Subtract, 0.75f, 0.25f, 0.5f},
      {BlendMode::Divide, 0.2f, 0.0f, 1.0f},
      {BlendMode::Divide, 0.0f, 0.0f, 0.0f},
      {BlendMode::Divide, 0.9f, 0.3f, 1.0f},
      {BlendMode::Divide, 0.25f, 0.5f, 0.5f},
  };
  return cases;
}

bool same_float(float a, float b) {
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

}  // namespace

TEST(Blend, EnumValuesAreStable) {
  EXPECT_EQ(static_cast<int>(BlendMode::PassThrough), 0);
  EXPECT_EQ(static_cast<int>(BlendMode::DarkerColor), 7);
  EXPECT_EQ(static_cast<int>(BlendMode::LighterColor), 12);
  EXPECT_EQ(static_cast<int>(BlendMode::HardMix), 19);
  EXPECT_EQ(static_cast<int>(BlendMode::Divide), 23);
  EXPECT_EQ(static_cast<int>(BlendMode::Luminosity), 27);
  EXPECT_EQ(kBlendModeCount, 28);
}

TEST(Blend, SeparableModesChannelTable) {
  for (const ChannelCase& c : channel_cases()) {
    SCOPED_TRACE(testing::Message()
                 << "mode " << static_cast<int>(c.mode) << " cb " << c.cb << " cs " << c.cs);
    EXPECT_PRED2(same_float, blend_separable(c.mode, c.cb, c.cs, 1.0f), c.expected);
    const ColorTriple r = blend_rgb(c.mode, {c.cb, c.cb, c.cb}, {c.cs, c.cs, c.cs});
    for (float v : r) EXPECT_PRED2(same_float, v, c.expected);
  }
}

TEST(Blend, SeparableModesWorkPerChannel) {
  EXPECT_EQ(blend_rgb(BlendMode::Multiply, {1.0f, 0.5f, 0.0f}, {0.5f, 0.5f, 0.5f}),
            (ColorTriple{0.5f, 0.25f, 0.0f}));
  EXPECT_EQ(blend_rgb(BlendMode::Normal, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}),
            (ColorTriple{0.4f, 0.5f, 0.6f}));
  EXPECT_EQ(blend_rgb(BlendMode::ColorBurn, {1.0f, 0.5f, 0.75f}, {0.0f, 0.0f, 0.5f}),
            (ColorTriple{1.0f, 0.0f, 0.5f}));
}

TEST(Blend, CeilingCapsOnlyLinearDodgeAndDivide) {
  EXPECT_EQ(blend_separable(BlendMode::LinearDodge, 0.75f, 0.5f, kMaxF), 1.25f);
  EXPECT_EQ(blend_separable(BlendMode::Divide, 0.9f, 0.3f, kMaxF), 0.9f / 0.3f);
  EXPECT_EQ(blend_separable(BlendMode::LinearDodge, 0.75f, 0.5f, 1.125f), 1.125f);
  // Other modes ignore the ceiling.
  EXPECT_EQ(blend_separable(BlendMode::ColorDodge, 0.75f, 0.5f, kMaxF), 1.0f);
  EXPECT_EQ(blend_separable(BlendMode::Multiply, 2.0f, 0.75f, 1.0f), 1.5f);
}

TEST(Blend, DarkerAndLighterColorCompareLuma) {
  const ColorTriple red{1, 0, 0}, green{0, 1, 0};
  EXPECT_EQ(blend_rgb(BlendMode::DarkerColor, red, green), red);  // 0.3 < 0.59
  EXPECT_EQ(blend_rgb(BlendMode::DarkerColor, green, red), red);
  EXPECT_EQ(blend_rgb(BlendMode::LighterColor, red, green), green);
  EXPECT_EQ(blend_rgb(BlendMode::LighterColor, green, red), green);
  // Distinct colours with bit-identical luma: the backdrop is kept by both.
  const ColorTriple a{0.11f, 0, 0}, b{0, 0, 0.3f};
  EXPECT_EQ(blend_rgb(BlendMode::DarkerColor, a, b), a);
  EXPECT_EQ(blend_rgb(BlendMode::LighterColor, a, b), a);
  EXPECT_EQ(blend_rgb(BlendMode::DarkerColor, b, a), b);
  EXPECT_EQ(blend_rgb(BlendMode::LighterColor, b, a), b);
  // Red and blue differ only by the luma weights: 0.3 against 0.11, not the
  // grey weights 0.299 against 0.114.
  const ColorTriple just_red{0.37f, 0, 0}, just_blue{0, 0, 1};  // 0.111 vs 0.11
  EXPECT_EQ(blend_rgb(BlendMode::LighterColor, just_blue, just_red), just_red);
}

TEST(Blend, WholeColourModesExact) {
  const ColorTriple red{1, 0, 0}, grey{0.5f, 0.5f, 0.5f}, black{0, 0, 0}, white{1, 1, 1};
  // A grey source has no saturation: the backdrop's luma as grey. Red's luma
  // is exactly 0.3f (0.299 would mean the grey weights were used).
  EXPECT_EQ(blend_rgb(BlendMode::Saturation, red, grey), (ColorTriple{0.3f, 0.3f, 0.3f}));
  EXPECT_EQ(blend_rgb(BlendMode::Color, red, black), (ColorTriple{0.3f, 0.3f, 0.3f}));
  // Luminosity of red with a white source overshoots to (1.7, 0.7, 0.7) and is
  // scaled towards L, which is 1 up to rounding.
  const ColorTriple lum = blend_rgb(BlendMode::Luminosity, red, white);
  for (float v : lum) EXPECT_NEAR(v, 1.0f, 1e-6f);
  // Hue of a grey backdrop: SetSat to 0 gives black, moved to the grey's luma.
  const ColorTriple hue = blend_rgb(BlendMode::Hue, {0, 0, 0}, {0.2f, 0.9f, 0.4f});
  EXPECT_EQ(hue, black);
}

TEST(Blend, WholeColourModesValues) {
  struct Case {
    BlendMode mode;
    ColorTriple cb, cs, expected;
  };
  // Expected values worked out by hand in exact arithmetic.
  const Case cases[] = {
      // SetSat((0,1,0), 1) = (0,1,0), moved to luma 0.3: (-0.29, 0.71, -0.29),
      // then pulled up from below: 0.3 + (v - 0.3) * 0.3 / 0.59.
      {BlendMode::Hue, {1, 0, 0}, {0, 1, 0}, {0.0f, 0.50847458f, 0.0f}},
      // Red with the saturation of cyan (1) is red, moved to cyan's luma 0.7:
      // (1.4, 0.4, 0.4), pulled down from above: L + (v - L) * (1 - L) / (x - L).
      {BlendMode::Hue, {0, 1, 1}, {1, 0, 0}, {1.0f, 0.57142857f, 0.57142857f}},
      // The backdrop (0.25, 0.5, 0.75) with saturation 1: (0, 0.5, 1), moved
      // back to the backdrop's luma 0.4525 -> (0.0475, 0.5475, 1.0475), then
      // scaled down as above.
      {BlendMode::Saturation,
       {0.25f, 0.5f, 0.75f},
       {0.0f, 1.0f, 0.5f},
       {0.07983193f, 0.53991597f, 1.0f}},
      // Color: source (0, 0, 1) moved to luma 0.5 -> (0.39, 0.39, 1.39), then
      // scaled down: 0.5 + (v - 0.5) * 0.5 / 0.89.
      {BlendMode::Color, {0.5f, 0.5f, 0.5f}, {0, 0, 1}, {0.43820225f, 0.43820225f, 1.0f}},
      // Luminosity: backdrop (0, 0, 1) moved to luma 0.3 -> (0.19, 0.19, 1.19),
      // then 0.3 + (v - 0.3) * 0.7 / 0.89.
      {BlendMode::Luminosity, {0, 0, 1}, {1, 0, 0}, {0.21348315f, 0.21348315f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
    const ColorTriple r = blend_rgb(c.mode, c.cb, c.cs);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], c.expected[i], 2e-6f) << "channel " << i;
  }
}

TEST(Blend, SetLumGuards) {
  // A grey moved below zero or above one has L equal to its minimum or
  // maximum (the weights sum to exactly 1 in single precision): it stays at
  // its luma instead of dividing by zero.
  EXPECT_EQ(blend_set_lum({0, 0, 0}, -0.25f), (ColorTriple{-0.25f, -0.25f, -0.25f}));
  EXPECT_EQ(blend_set_lum({0, 0, 0}, 2.0f), (ColorTriple{2.0f, 2.0f, 2.0f}));
  // An in-range result is only shifted.
  EXPECT_EQ(blend_set_lum({0, 0, 0}, 0.25f), (ColorTriple{0.25f, 0.25f, 0.25f}));
}
