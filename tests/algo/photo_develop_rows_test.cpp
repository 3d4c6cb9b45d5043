// The develop stages on small pixel blocks with known answers.

#include "algo/photo_develop_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/parallel.h"
#include "engine/schema/develop_settings.h"

namespace av::algo {
namespace {

using Pixels = std::vector<float>;

Pixels grey_ramp(std::size_t n) {
  Pixels px;
  for (std::size_t i = 0; i < n; ++i) {
    const float v = static_cast<float>(i) / static_cast<float>(n > 1 ? n - 1 : 1);
    px.insert(px.end(), {v, v * 0.5f, 1.0f - v, 0.25f});
  }
  return px;
}

TEST(DevelopGains, NeutralKeepsValuesAndNegativeLinearBecomesZero) {
  const Rgb g = develop_gains(0, 0, 0);
  for (float v : g) EXPECT_NEAR(v, 1.0f, 1e-6f);
  Pixels px{0.2f, 0.5f, 0.9f, 0.3f, 1.5f, -0.2f, 0.0f, 0.7f};
  develop_apply_gains(px, 2, g);
  EXPECT_NEAR(px[0], 0.2f, 1e-5f);
  EXPECT_NEAR(px[1], 0.5f, 1e-5f);
  EXPECT_NEAR(px[2], 0.9f, 1e-5f);
  EXPECT_NEAR(px[4], 1.5f, 1e-4f);  // no upper clamp
  EXPECT_EQ(px[5], 0.0f);           // negative linear -> 0 -> encodes to 0
  EXPECT_EQ(px[3], 0.3f);           // alpha untouched
  EXPECT_EQ(px[7], 0.7f);
}

TEST(DevelopGains, ExposureDoublesLinearLight) {
  const Rgb g = develop_gains(0, 0, 1);
  Pixels px{0.5f, 0.5f, 0.5f, 1.0f};
  develop_apply_gains(px, 1, g);
  const float lin = std::pow((0.5f + 0.055f) / 1.055f, 2.4f) * 2.0f;
  EXPECT_NEAR(px[0], 1.055f * std::pow(lin, 1.0f / 2.4f) - 0.055f, 1e-5f);
  // Warm temperature: red gain above blue gain, luminance of the gains 1.
  const Rgb warm = develop_gains(50, 0, 0);
  EXPECT_GT(warm[0], warm[2]);
  EXPECT_NEAR(develop_lum(warm[0], warm[1], warm[2]), 1.0f, 1e-6f);
}

TEST(DevelopDehaze, TransmissionFloorAndNegativeAmount) {
  const std::vector<float> grid{0.02f, 0.02f, 0.02f, 0.02f};
  DehazeRowInputs in{grid, 2, 2, 4, {0.8f, 0.7f, 0.6f}, 1.0f};
  Pixels px(8 * 8 * 4, 0.5f);
  develop_dehaze_rows(px, 8, in);
  EXPECT_NEAR(px[0], (0.5f - 0.8f) / 0.1f + 0.8f, 1e-5f);
  EXPECT_NEAR(px[2], (0.5f - 0.6f) / 0.1f + 0.6f, 1e-5f);
  EXPECT_EQ(px[3], 0.5f);

  const std::vector<float> half{0.5f};
  Pixels neg{0.2f, 0.2f, 0.2f, 1.0f};
  develop_dehaze_rows(neg, 1, {half, 1, 1, 1, {1.0f, 1.0f, 1.0f}, -1.0f});
  EXPECT_NEAR(neg[0], 0.2f + 0.75f * 0.5f * 0.8f, 1e-6f);
}

TEST(DevelopDehaze, BilinearGridAtPixelCentres) {
  // Cells of 2 pixels: pixel 1 lies at grid 0.25 between 0.2 and 0.6.
  const std::vector<float> grid{0.2f, 0.6f};
  Pixels px(4 * 4, 0.0f);
  develop_dehaze_rows(px, 4, {grid, 2, 1, 2, {1, 1, 1}, 1.0f});
  EXPECT_NEAR(px[0], 1.0f - 1.0f / 0.2f, 1e-5f);       // x=0 -> clamped to cell 0
  EXPECT_NEAR(px[4], 1.0f - 1.0f / 0.3f, 1e-5f);       // x=1 -> 0.25
  EXPECT_NEAR(px[12], 1.0f - 1.0f / 0.6f, 1e-5f);      // x=3 -> clamped to last
}

struct Tone {
  Pixels px;
  std::vector<float> raw, lum;
};
Tone tone_input(std::initializer_list<float> greys) {
  Tone t;
  for (float v : greys) {
    t.px.insert(t.px.end(), {v, v, v, 1.0f});
    t.raw.push_back(std::max(0.0f, develop_lum(v, v, v)));
    t.lum.push_back(std::min(t.raw.back(), 1.0f));
  }
  return t;
}

TEST(DevelopTone, ContrastFixesZeroHalfAndOneAndSteepensTheMiddle) {
  engine::CameraRaw s;
  s.contrast = 50;
  auto t = tone_input({0.0f, 0.5f, 1.0f, 0.49f, 0.51f, 3.0f});
  ToneRowInputs in;
  in.l_raw = t.raw;
  in.l = t.lum;
  in.contrast_k = 0.3f;
  develop_tone_rows(t.px, 3, s, in);
  EXPECT_NEAR(t.px[0], 0.0f, 1e-6f);
  EXPECT_NEAR(t.px[4], 0.5f, 1e-6f);
  EXPECT_NEAR(t.px[8], 1.0f, 1e-6f);
  EXPECT_NEAR((t.px[16] - t.px[12]) / 0.02f, 1.3f, 2e-3f);
  // Luminance 3: J = 1 stays 1 under contrast, so the pixel keeps 3.
  EXPECT_NEAR(t.px[20], 3.0f, 1e-5f);
}

TEST(DevelopTone, BlackPixelGetsAnOffsetAndBlacksLiftIt) {
  engine::CameraRaw s;
  s.blacks = 100;
  auto t = tone_input({0.0f});
  ToneRowInputs in;
  in.l_raw = t.raw;
  in.l = t.lum;
  develop_tone_rows(t.px, 1, s, in);
  EXPECT_NEAR(t.px[0], 0.15f, 1e-6f);
  EXPECT_EQ(t.px[3], 1.0f);
}

TEST(DevelopTone, ShadowsBrightenDarkMapAndTextureIsBounded) {
  engine::CameraRaw s;
  s.shadows = 100;
  s.texture = 100;
  auto t = tone_input({0.04f, 0.04f});
  const std::vector<float> m_hs{0.0f, 1.0f}, m_tx{-5.0f, 0.04f};
  ToneRowInputs in;
  in.l_raw = t.raw;
  in.l = t.lum;
  in.m_hs = m_hs;
  in.m_tx = m_tx;
  develop_tone_rows(t.px, 2, s, in);
  const float j = t.lum[0];
  EXPECT_NEAR(t.px[0] / 0.04f, (j * std::exp2(1.4f) + 0.1f * 0.9f) / j, 1e-4f);
  EXPECT_NEAR(t.px[4], 0.04f, 1e-6f);  // bright surroundings: no shadow weight
}

TEST(DevelopCurve, LookupInsideAndOutsideTheTable) {
  std::vector<float> t(1024);
  for (std::size_t i = 0; i < t.size(); ++i) t[i] = 0.1f + 0.5f * static_cast<float>(i) / 1023.0f;
  EXPECT_NEAR(develop_curve_lookup(t, 1.2f), 0.2f + t[1023], 1e-6f);
  EXPECT_NEAR(develop_curve_lookup(t, -0.1f), -0.1f + t[0], 1e-6f);
  EXPECT_NEAR(develop_curve_lookup(t, 0.5f), 0.35f, 1e-6f);
  EXPECT_NEAR(develop_curve_lookup(t, 1.0f), t[1023], 1e-6f);
  EXPECT_TRUE(std::isnan(develop_curve_lookup(t, std::nanf(""))));
}

TEST(DevelopColor, GreyPixelsKeepTheirValueUnderVibranceAndHsl) {
  engine::CameraRaw s;
  s.vibrance = 100;
  s.hsl_sat.fill(100);
  Pixels px{0.4f, 0.4f, 0.4f, 1.0f, 0.2f, 0.4f, 0.6f, 1.0f};
  ColorRowInputs in;
  in.hsl = true;
  develop_color_rows(px, 2, s, in);
  EXPECT_NEAR(px[0], 0.4f, 1e-6f);
  EXPECT_NEAR(px[2], 0.4f, 1e-6f);
  EXPECT_GT(std::fabs(px[6] - px[4]), 0.4f);  // a coloured pixel spreads
}

TEST(DevelopColor, HslBandsWeighByHue) {
  struct Case {
    Rgb pixel;
    std::size_t band;
    float expected_gain;  // of the luminance shift 100
  };
  // Pure red sits at red's centre; hue 15 is halfway between red and orange.
  const Case cases[] = {{{1, 0, 0}, 0, 2.0f},
                        {{1, 0, 0}, 1, 1.0f},
                        {{1, 0.25f, 0}, 0, std::exp2(0.5f)},
                        {{1, 0.25f, 0}, 1, std::exp2(0.5f)},
                        {{0, 0, 1}, 5, 2.0f}};
  for (const Case& c : cases) {
    engine::CameraRaw s;
    s.hsl_lum[c.band] = 100;
    Pixels px{c.pixel[0], c.pixel[1], c.pixel[2], 1.0f};
    ColorRowInputs in;
    in.hsl = true;
    develop_color_rows(px, 1, s, in);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(px[k], c.pixel[k] * c.expected_gain, 1e-5f) << "band " << c.band;
  }
}

TEST(DevelopColor, HueShiftKeepsLuminance) {
  engine::CameraRaw s;
  s.hsl_hue[0] = 100;  // red moves 30 degrees towards orange
  Pixels px{0.8f, 0.0f, 0.0f, 1.0f};
  ColorRowInputs in;
  in.hsl = true;
  develop_color_rows(px, 1, s, in);
  EXPECT_NEAR(develop_lum(px[0], px[1], px[2]), develop_lum(0.8f, 0, 0), 1e-6f);
  EXPECT_GT(px[1], 0.0f);
  EXPECT_NEAR(px[2], 0.0f, 1e-6f);
}

TEST(DevelopColor, GradingTintsAndGlobalLum) {
  engine::Wheel w{120.0f, 100.0f, 0.0f};
  const Rgb tint = develop_wheel_tint(w);
  const float l = develop_lum(0, 1, 0);
  EXPECT_NEAR(tint[0], -l * 0.3f, 1e-6f);
  EXPECT_NEAR(tint[1], (1 - l) * 0.3f, 1e-6f);
  EXPECT_NEAR(develop_wheel_tint({-240.0f, 100.0f, 0.0f})[1], tint[1], 1e-6f);

  engine::CameraRaw s;
  s.grade_global.lum = 100;
  Pixels px{0.25f, 0.25f, 0.25f, 1.0f};
  ColorRowInputs in;
  in.grading = true;
  develop_color_rows(px, 1, s, in);
  EXPECT_NEAR(px[0], 0.25f * std::exp2(0.6f), 1e-6f);
}

TEST(DevelopVignette, PaintOverlayBlackensCornersAndSparesTheCentre) {
  engine::CameraRaw s;
  s.vignette_amount = -100;
  s.vignette_style = "paintOverlay";
  s.vignette_feather = 0;
  const VignetteRowInputs in = develop_vignette_inputs(s, 16, 16);
  Pixels px(16 * 16 * 4, 0.6f);
  develop_vignette_rows(px, 16, in);
  EXPECT_EQ(px[0], 0.0f);
  EXPECT_EQ(px[3], 0.6f);
  const std::size_t centre = (8 * 16 + 8) * 4;
  EXPECT_EQ(px[centre], 0.6f);
}

TEST(DevelopVignette, StylesDifferOnACorner) {
  Pixels results;
  for (const char* style : {"highlightPriority", "colorPriority", "anything"}) {
    engine::CameraRaw s;
    s.vignette_amount = 50;
    s.vignette_style = style;
    const VignetteRowInputs in = develop_vignette_inputs(s, 8, 4);
    Pixels px(8 * 4 * 4, 0.2f);
    px[1] = 0.4f;
    develop_vignette_rows(px, 8, in);
    results.push_back(px[0]);
  }
  const float g = std::exp2(1.0f);  // F = 1 in the corner
  EXPECT_NEAR(results[0], 0.2f * g, 1e-5f);
  EXPECT_NEAR(results[2], results[0], 0.0f);
  const float l = develop_lum(0.2f, 0.4f, 0.2f);
  EXPECT_NEAR(results[1], 0.2f + g * l - l, 1e-5f);
}

TEST(DevelopVignette, RoundnessShortensTheLongerAxis) {
  engine::CameraRaw s;
  s.vignette_roundness = 100;
  auto in = develop_vignette_inputs(s, 40, 20);
  EXPECT_EQ(in.rx, 10.0f);
  EXPECT_EQ(in.ry, 10.0f);
  s.vignette_roundness = -50;
  in = develop_vignette_inputs(s, 40, 20);
  EXPECT_EQ(in.rx, 20.0f);
  EXPECT_EQ(in.p, 5.0f);
}

TEST(DevelopGrain, SameOnEveryThreadCountAndBounded) {
  engine::CameraRaw s;
  s.grain_amount = 100;
  s.seed = 42;
  const GrainRowInputs in = develop_grain_inputs(s);
  Pixels many = grey_ramp(64 * 40);
  const Pixels before = many;
  develop_grain_rows(many, 64, in);
  Pixels one = before;
  {
    core::PoolLimit limit(1);
    develop_grain_rows(one, 64, in);
  }
  EXPECT_EQ(many, one);
  bool changed = false;
  for (std::size_t i = 0; i < many.size(); ++i) {
    if (i % 4 == 3) {
      EXPECT_EQ(many[i], before[i]);
      continue;
    }
    EXPECT_LE(std::fabs(many[i] - before[i]), 1.0f * 0.12f + 1e-6f);
    changed |= many[i] != before[i];
  }
  EXPECT_TRUE(changed);
  Pixels other = before;
  GrainRowInputs reseeded = in;
  reseeded.seed = 43;
  develop_grain_rows(other, 64, reseeded);
  EXPECT_NE(other, many);
}

TEST(DevelopRows, ZeroWidthCountsAsOneAndShortLastRowIsKept) {
  // Width 0: every pixel is its own row, so the vignette's row term varies
  // per pixel; a short last chunk is processed too.
  Pixels px(5 * 4, 0.5f);
  develop_apply_gains(px, 0, develop_gains(0, 0, 2));
  for (std::size_t i = 0; i < 5; ++i) EXPECT_GT(px[i * 4], 0.5f);
  Pixels tail(5 * 4, 0.5f);
  develop_apply_gains(tail, 2, develop_gains(0, 0, 2));
  EXPECT_GT(tail[16], 0.5f);
  Pixels empty;
  develop_grain_rows(empty, 4, {});
}

}  // namespace
}  // namespace av::algo
