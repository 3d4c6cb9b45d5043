#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "doc/adjustment.h"

using namespace av::doc;

TEST(LevelsTables, IdentityGivesTheRamp) {
  const LevelsChannel id;
  const auto plain = build_levels_table(id, id, std::nullopt);
  const auto flt = build_levels_table_float(id, id);
  ASSERT_EQ(plain.size(), 4096u);
  ASSERT_EQ(flt.size(), 4096u);
  for (std::size_t i = 0; i < 4096; i += 7) {
    const float x = static_cast<float>(i) / 4095.0f;
    EXPECT_FLOAT_EQ(plain[i], x) << i;
    EXPECT_FLOAT_EQ(flt[i], x) << i;
  }
}

TEST(LevelsTables, QuantisedToLevels) {
  const LevelsChannel id;
  const auto t = build_levels_table(id, id, 255.0f);
  for (std::size_t i = 0; i < 4096; ++i) {
    const float scaled = t[i] * 255.0f;
    EXPECT_NEAR(scaled, std::round(scaled), 1e-3f) << i;
  }
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_FLOAT_EQ(t[4095], 1.0f);
}

TEST(LevelsTables, DegenerateInputsAndGammaLimits) {
  const LevelsChannel id;
  LevelsChannel flat{0.5f, 0.5f, 1.0f, 0.0f, 1.0f};  // in_white == in_black
  auto t = build_levels_table(flat, id, std::nullopt);
  for (float v : t) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(t[0], 0.0f);
  EXPECT_EQ(t[4095], 1.0f);

  LevelsChannel g0{0, 1, 0.0f, 0, 1}, g001{0, 1, 0.01f, 0, 1};
  EXPECT_EQ(build_levels_table(g0, id, std::nullopt), build_levels_table(g001, id, std::nullopt));

  // Gamma 2: the slope limit makes the last entry the smooth minimum of 1
  // and 3.72, just below 1.
  LevelsChannel g2{0, 1, 2.0f, 0, 1};
  t = build_levels_table(g2, id, std::nullopt);
  EXPECT_LT(t[4095], 1.0f);
  EXPECT_NEAR(t[4095], 0.9999998f, 1e-7f);
  // Near black the line through black caps the curve.
  EXPECT_LE(t[1], (1.0f / 4095.0f) * 4.0f * 0.93f + 1e-7f);
}

TEST(LevelsTables, FloatBuilderExtrapolatesThroughMaster) {
  LevelsChannel master{0.2f, 1.0f, 1.0f, 0.0f, 1.0f};
  LevelsChannel lift{-1.0f, 1.0f, 1.0f, 0.0f, 1.0f};  // maps -1..1 to 0..1
  const auto t = build_levels_table_float(lift, master);
  // x = 0 -> master gives -0.25 (not clamped) -> channel gives 0.375.
  EXPECT_NEAR(t[0], 0.375f, 1e-6f);
  const LevelsChannel id;
  const auto clamped = build_levels_table_float(id, master);
  EXPECT_EQ(clamped[0], 0.0f);
  // NaN gamma must not crash the builders.
  LevelsChannel bad{0, 1, std::numeric_limits<float>::quiet_NaN(), 0, 1};
  (void)build_levels_table(bad, id, 255.0f);
  (void)build_levels_table_float(bad, id);
}

TEST(HueRangeBounds, NormalisesAndWraps) {
  const std::array<float, 4> reds{315, 345, 15, 45};
  EXPECT_EQ(hue_range_bounds_normalized(reds), (std::array<float, 4>{-45, -15, 15, 45}));
  const std::array<float, 4> greens{75, 105, 135, 165};
  EXPECT_EQ(hue_range_bounds_normalized(greens), greens);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(hue_range_bounds_normalized({0, nan, 0, 0}), (std::array<float, 4>{-45, -15, 15, 45}));
  EXPECT_EQ(hue_range_bounds_normalized({0, std::numeric_limits<float>::infinity(), 0, 0}),
            (std::array<float, 4>{-45, -15, 15, 45}));
  // Out-of-order bounds wrap forwards and never span more than 359 degrees.
  const auto w = hue_range_bounds_normalized({100, 90, 80, 70});
  EXPECT_LE(w[3] - w[0], 359.0f);
  EXPECT_LE(w[0], w[1]);
  EXPECT_LE(w[1], w[2]);
  EXPECT_LE(w[2], w[3]);
  const float mid = (w[1] + w[2]) / 2;
  EXPECT_GE(mid, -30.0f);
  EXPECT_LT(mid, 330.0f);
}

TEST(AdjustmentValue, KindsTextAndSharedLut) {
  Adjustment inv{Adjustment::Invert{}};
  EXPECT_EQ(inv.kind(), Adjustment::Kind::Invert);
  EXPECT_EQ(to_text(inv), "Invert{}");

  Adjustment::ColorLookup cl;
  cl.name = "Warm";
  cl.size = 2;
  cl.lut = Shared<std::vector<float>>(std::vector<float>(24, 0.5f));
  Adjustment a{cl};
  Adjustment b = a;  // shares the table
  EXPECT_EQ(std::get<Adjustment::ColorLookup>(a.params).lut.get(),
            std::get<Adjustment::ColorLookup>(b.params).lut.get());
  EXPECT_EQ(a, b);
  EXPECT_EQ(to_text(a), to_text(b));
  auto c = cl;
  std::vector<float> other(24, 0.5f);
  other[23] = 0.25f;
  c.lut = Shared<std::vector<float>>(other);
  EXPECT_NE(a, Adjustment{c});
  EXPECT_NE(to_text(a), to_text(Adjustment{c}));  // every lut value is in the text

  Adjustment un{Adjustment::Unsupported{"blwh", {1, 2, 255}}};
  EXPECT_NE(to_text(un).find("0x0102ff"), std::string::npos);
  EXPECT_EQ(adjustment_kind_name(Adjustment::Kind::SelectiveColor), "SelectiveColor");
}
